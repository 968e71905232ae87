// The cross-process window transport as another process speaks it: each input is turned into
// request frames sent over a real connection to this process's window listener, which owns one
// window served by a message loop of its own. The listener must answer every whole frame with one
// reply, close the connection on the first frame it cannot read, and never hang or crash.
//
// An input is a list of records: kind (1 byte), flags (1), message (4), wParam (8), lParam (8),
// class and title lengths (2 each, UTF-16 units) and then the texts' bytes as far as the input
// reaches. Flag 1 aims the frame at the window (otherwise at a handle taken from the input), flag
// 2 spoils the magic number, flag 4 announces the lengths without sending all of the texts.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "FuzzInput.h"
#include "WindowWire.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"
#include "nimbo/UniqueFd.h"

namespace {

using nimbo::detail::kWindowWireMagic;
using nimbo::detail::kWindowWireNoText;
using nimbo::detail::WindowReply;
using nimbo::detail::WindowRequest;
using nimbo::detail::WindowRequestKind;

// Generous, since a fuzzer running at low priority beside other work can be starved for
// seconds; below the run script's time-out per input, so that a hang is reported here.
constexpr int kReplyTimeoutMs = 30000;

HWND g_window = nullptr;
std::string g_socket;

// Lets the window be made, then takes every message and does nothing, so no frame can close or
// destroy the window.
LRESULT QuietProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_NCCREATE ? TRUE : 0;
}

// The window's own thread: a loop that outlives WM_QUIT, since a frame may post one.
void ServeWindow(std::promise<HWND>* made) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = QuietProc;
    windowClass.lpszClassName = u"FuzzFramesWindow";
    RegisterClassExW(&windowClass);
    made->set_value(CreateWindowExW(0, u"FuzzFramesWindow", u"fuzz frames", 0, 0, 0, 0, 0, nullptr,
                                    nullptr, nullptr, nullptr));
    MSG message{};
    for (;;) {
        if (GetMessageW(&message, nullptr, 0, 0) == -1) {
            return;
        }
        DispatchMessageW(&message);
    }
}

template <typename T>
T Take(std::string_view& bytes) {
    T value{};
    const size_t size = std::min(sizeof(T), bytes.size());
    std::memcpy(&value, bytes.data(), size);
    bytes.remove_prefix(size);
    return value;
}

// The frames the input describes, as bytes on the wire.
std::string FramesOf(std::string_view input) {
    std::string wire;
    while (!input.empty()) {
        WindowRequest request;
        request.kind = static_cast<WindowRequestKind>(Take<uint8_t>(input) % 7);
        const uint8_t flags = Take<uint8_t>(input);
        request.message = Take<uint32_t>(input);
        request.wParam = Take<uint64_t>(input);
        request.lParam = Take<int64_t>(input);
        const uint16_t classLength = Take<uint16_t>(input);
        const uint16_t titleLength = Take<uint16_t>(input);
        request.hwnd = (flags & 1) != 0 ? reinterpret_cast<uintptr_t>(g_window) : request.wParam;
        request.magic = (flags & 2) != 0 ? ~kWindowWireMagic : kWindowWireMagic;
        request.classLength = classLength == 0xFFFF ? kWindowWireNoText : classLength;
        request.titleLength = titleLength == 0xFFFF ? kWindowWireNoText : titleLength;
        wire.append(reinterpret_cast<const char*>(&request), sizeof(request));
        size_t textBytes = 0;
        for (const uint32_t length : {request.classLength, request.titleLength}) {
            textBytes += length == kWindowWireNoText ? 0 : length * sizeof(char16_t);
        }
        if ((flags & 4) != 0) {
            textBytes = std::min(textBytes, input.size());
        }
        const std::string_view texts = input.substr(0, std::min(textBytes, input.size()));
        wire.append(texts);
        wire.append(textBytes - texts.size(), '\0');
        input.remove_prefix(texts.size());
    }
    return wire;
}

nimbo::UniqueFd Connect() {
    nimbo::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, g_socket.c_str(), sizeof(address.sun_path) - 1);
    fuzz::Check(fd.Valid() &&
                ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    return fd;
}

// The listener reads while it answers, and its replies are far smaller than the frames, so the
// whole input can be sent before the replies are read. The listener may close the connection
// first (a frame it cannot read): the rest is then not sent.
void SendUntilClosed(int fd, std::string_view wire) {
    while (!wire.empty()) {
        const ssize_t sent = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        wire.remove_prefix(static_cast<size_t>(sent));
    }
}

// Every reply the listener sends before it closes the connection; no close within the time-out
// is a hang. libFuzzer's own timer signal interrupts the waits now and then: they go on.
size_t CountReplies(int fd) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    size_t bytes = 0;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled != 1) {
            std::fprintf(stderr, "the listener neither answered nor closed within %d ms\n",
                         kReplyTimeoutMs);
            fuzz::Fail();
        }
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            if (bytes % sizeof(WindowReply) != 0) {
                std::fprintf(stderr, "a reply was cut: %zu bytes in all\n", bytes);
                fuzz::Fail();
            }
            return bytes / sizeof(WindowReply);
        }
        bytes += static_cast<size_t>(count);
    }
}

size_t ThreadCount() {
    size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         !error && task != end; task.increment(error)) {
        ++count;
    }
    return count;
}

// The listener closes a connection a moment before its serving thread has freed what it held for
// it, and libFuzzer's leak check right after an input can catch that moment; so an input ends only
// once the thread is gone. A serving thread that outlives its connection is a finding too.
void WaitForServingThreadToEnd(size_t threadsBefore) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    while (ThreadCount() > threadsBefore) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the serving thread outlived its connection by %d ms\n",
                         kReplyTimeoutMs);
            fuzz::Fail();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string runtime = "/tmp/nimbo-fuzz-frames-" + std::to_string(::getpid());
    ::mkdir(runtime.c_str(), 0700);
    // The listener removes its socket at exit; the folders go after it.
    std::atexit([] {
        ::rmdir((runtime + "/nimbo").c_str());
        ::rmdir(runtime.c_str());
    });
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    g_socket = runtime + "/nimbo/" + std::to_string(::getpid()) + ".sock";
    std::promise<HWND> made;
    std::thread(ServeWindow, &made).detach();
    g_window = made.get_future().get();
    fuzz::Check(g_window != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string wire = FramesOf(std::string_view(reinterpret_cast<const char*>(data), size));
    const size_t threadsBefore = ThreadCount();
    nimbo::UniqueFd connection = Connect();
    SendUntilClosed(connection.Get(), wire);
    ::shutdown(connection.Get(), SHUT_WR);
    const size_t frames = wire.size() / sizeof(WindowRequest);
    fuzz::Check(CountReplies(connection.Get()) <= frames);
    WaitForServingThreadToEnd(threadsBefore);
    fuzz::Check(IsWindow(g_window));
    return 0;
}
