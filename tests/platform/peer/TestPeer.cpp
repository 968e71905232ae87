// A small program that the platform tests start as another process.
//   --exit CODE MS           sleeps MS milliseconds, then exits with CODE
//   --report FILE ARGS...    writes its folder, $NIMBO_PEER_VALUE and its arguments to FILE,
//                            each ending in a zero byte
//   --window TITLE           runs a top-level window of class "NimboTestPeer" with that title
//                            until it is closed; PeerMessages.h lists what it answers
//   --answer-block NAME      opens the shared-memory block NAME, writes the number at its start
//                            plus one after it and closes it; exits with 0 when it could
//   --make-blocks NAME...    creates the blocks and ends through exit(), holding them; exits
//                            with 0 when all were made
//   --send-as USER SOCKET HEX  sends the frame HEX to the window socket as USER (see SendAsUser)
//
// The tests start it rather than fork themselves: a child forked from a test process whose
// watchdog or message threads run may only call async-signal-safe functions.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "../../platform/src/WindowWire.h"
#include "PeerMessages.h"
#include "nimbo/Message.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

int Exit(char** argv) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return std::atoi(argv[2]);
}

int Report(int argc, char** argv) {
    std::ofstream file(argv[2], std::ios::binary);
    char folder[4096] = {};
    if (::getcwd(folder, sizeof(folder)) == nullptr) {
        return 2;
    }
    const char* value = std::getenv("NIMBO_PEER_VALUE");
    file << folder << '\0' << (value != nullptr ? value : "(unset)") << '\0';
    for (int index = 0; index < argc; ++index) {
        file << argv[index] << '\0';
    }
    return file.good() ? 0 : 2;
}

std::u16string BlockName(WPARAM id) {
    return nimbo::Utf8ToWide(nimbo::test::kPeerBlockPrefix + std::to_string(id));
}

// Adds one to the number at the start of the block and writes the sum after it.
LRESULT AnswerInBlock(WPARAM id) {
    const HANDLE block = OpenFileMappingW(FILE_MAP_WRITE, FALSE, BlockName(id).c_str());
    auto* words = static_cast<uint32_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 8));
    if (words == nullptr) {
        return 0;
    }
    words[1] = words[0] + 1;
    UnmapViewOfFile(words);
    return CloseHandle(block);
}

// A block holding value; its handle stays open until closed by message or exit.
LRESULT MakeBlock(WPARAM id, LPARAM value) {
    const HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                            BlockName(id).c_str());
    auto* words = static_cast<uint32_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
    if (words == nullptr) {
        return 0;
    }
    words[0] = static_cast<uint32_t>(value);
    UnmapViewOfFile(words);
    return reinterpret_cast<LRESULT>(block);
}

LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace nimbo::test;
    switch (message) {
        case kPeerEcho:
            return static_cast<LRESULT>(wParam) * 2 + lParam;
        case kPeerCallBack:
            return SendMessageW(reinterpret_cast<HWND>(lParam), kPeerAsk, wParam, 0) + 1;
        case kPeerPostBack:
            return PostMessageW(reinterpret_cast<HWND>(lParam), kPeerPosted, wParam,
                                GetCurrentProcessId());
        case kPeerAnswerInBlock:
            return AnswerInBlock(wParam);
        case kPeerMakeBlock:
            return MakeBlock(wParam, lParam);
        case kPeerCloseHandle:
            return CloseHandle(reinterpret_cast<HANDLE>(wParam));
        case kPeerExitNow:
            std::_Exit(static_cast<int>(wParam));
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

int AnswerBlock(const char* name) {
    const HANDLE opened =
        OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, nimbo::Utf8ToWide(name).c_str());
    auto* seen = static_cast<uint32_t*>(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 8));
    if (seen == nullptr) {
        return 1;
    }
    seen[1] = seen[0] + 1;
    return UnmapViewOfFile(seen) && CloseHandle(opened) ? 0 : 2;
}

// The blocks stay open: the clean-up at a normal exit is what removes them.
int MakeBlocks(int argc, char** argv) {
    for (int index = 2; index < argc; ++index) {
        if (CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                               nimbo::Utf8ToWide(argv[index]).c_str()) == nullptr) {
            std::exit(1);
        }
    }
    std::exit(0);
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(index, 2), nullptr, 16));
    }
    return bytes;
}

// Connects to the socket as the given user (keeping the right to pass folder permissions, so
// that only the peer check can stop it) and sends; 0 when the listener hung up unanswered, 1
// when it answered, 2 and up when the attempt could not be staged.
int SendAsUser(uid_t user, const std::string& socketPath, const std::string& frame) {
    if (user != ::geteuid()) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0 ||
            ::syscall(SYS_capget, &header, data) != 0) {
            return 2;
        }
        data[0].effective = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (::syscall(SYS_capset, &header, data) != 0) {
            return 2;
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return 3;
    }
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(frame.size())) {
        return 0;
    }
    nimbo::detail::WindowReply reply;
    return ::recv(fd, &reply, sizeof(reply), MSG_WAITALL) == sizeof(reply) ? 1 : 0;
}

int RunWindow(const char* title) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = PeerProc;
    windowClass.lpszClassName = nimbo::test::kPeerClass;
    const std::u16string text = nimbo::Utf8ToWide(title);
    if (RegisterClassExW(&windowClass) == 0 ||
        CreateWindowExW(0, nimbo::test::kPeerClass, text.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                        nullptr, nullptr) == nullptr) {
        return 3;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--exit") == 0) {
        return Exit(argv);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--report") == 0) {
        return Report(argc, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0) {
        return RunWindow(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--answer-block") == 0) {
        return AnswerBlock(argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--make-blocks") == 0) {
        return MakeBlocks(argc, argv);
    }
    if (argc == 5 && std::strcmp(argv[1], "--send-as") == 0) {
        return SendAsUser(static_cast<uid_t>(std::stoul(argv[2])), argv[3], FromHex(argv[4]));
    }
    return 64;
}
