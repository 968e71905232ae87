// A small program that the platform tests start as another process.
//   --exit CODE MS           sleeps MS milliseconds, then exits with CODE
//   --report FILE ARGS...    writes its folder, $NIMBO_PEER_VALUE and its arguments to FILE,
//                            each ending in a zero byte
//   --window TITLE           runs a top-level window of class "NimboTestPeer" with that title
//                            until it is closed; PeerMessages.h lists what it answers
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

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
    return 64;
}
