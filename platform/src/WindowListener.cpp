/*
 * Serves the process's window socket. EnsureStarted creates the listening socket under this
 * process's id and starts a detached accept thread; each accepted peer of the same effective user
 * gets its own detached thread that reads requests in a loop. A request is a fixed header, then
 * optional class and title texts, and is answered with one fixed reply carrying the result, the
 * process id and the last error. A process id recorded under a mutex tells whether this process
 * already listens, so a forked child starts its own listener.
 */
#include "WindowListener.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "MessageDelivery.h"
#include "MessageWindowRegistry.h"
#include "RuntimeFolder.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

void Log(const std::string& text) {
    // Goes through OutputDebugStringW, so nothing appears unless debug output is enabled.
    OutputDebugStringW(Utf8ToWide("nimbo: " + text + "\n").c_str());
}

HWND WindowOf(const WindowRequest& request) {
    // The wire carries the handle as an integer; it is widened through uintptr_t before becoming a
    // pointer.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(request.hwnd));
}

}  // namespace

WindowListener& WindowListener::Instance() {
    // Never deleted, so the instance stays usable by the exit handler and by detached threads
    // during shutdown.
    static auto* listener = new WindowListener;
    return *listener;
}

void WindowListener::EnsureStarted() {
    std::lock_guard lock(m_mutex);
    // Compared with the current pid rather than tested as a flag, because a forked child inherits
    // the parent's value and must not take the parent's socket as its own.
    if (m_listening == ::getpid()) {
        return;
    }
    // Without a socket path the listener stays off and nothing is logged.
    const auto path = RuntimeFolder::SocketOf(GetCurrentProcessId());
    if (!path) {
        return;
    }
    // A socket under this process's id can only be left over from an ended process.
    auto listener = WindowSocket::Listen(*path);
    if (!listener) {
        Log("cannot listen on " + *path);
        return;
    }
    // Registered only on the first start in this memory image; a forked child inherits the
    // registration, and its handler removes only a socket it made itself.
    if (m_listening == 0) {
        std::atexit(&WindowListener::RemoveSocketAtExit);
    }
    m_listening = ::getpid();
    m_path = *path;
    // The listening socket stays the listener's for the life of the process: a child forked later
    // finds it here (and replaces it with its own) rather than as memory no thread of its holds.
    m_listener = std::move(listener);
    // The accept thread gets a raw pointer; m_listener keeps the socket alive for the rest of this
    // process.
    std::thread(&WindowListener::AcceptLoop, m_listener.get()).detach();
}

void WindowListener::RemoveSocketAtExit() {
    WindowListener& listener = Instance();
    std::lock_guard lock(listener.m_mutex);
    // A process that does not own the recorded socket, such as a forked child that never started
    // its own, leaves the file alone.
    if (listener.m_listening == ::getpid()) {
        ::unlink(listener.m_path.c_str());
    }
}

void WindowListener::AcceptLoop(const WindowSocket* listener) {
    // The loop ends only when Accept gives up on an error it does not retry.
    while (auto connection = listener->Accept()) {
        const auto user = connection->PeerUser();
        // A refused connection is closed when it goes out of scope at the end of the iteration.
        if (!user || *user != ::geteuid()) {
            Log("refused a window message from user " +
                (user ? std::to_string(*user) : std::string("unknown")));
            continue;
        }
        // The serving thread owns the connection and closes it when Serve returns.
        std::thread(&WindowListener::Serve, std::move(connection)).detach();
    }
    Log("stopped accepting window messages");
}

void WindowListener::Serve(std::unique_ptr<WindowSocket> connection) {
    for (;;) {
        WindowRequest request;
        // No time-out: the thread waits as long as the peer keeps the connection open; a short
        // read or a wrong magic ends the connection without a reply.
        if (!connection->Read(&request, sizeof(request), -1) || request.magic != kWindowWireMagic) {
            return;
        }
        std::u16string className;
        std::u16string windowName;
        // Class name is read before title, the order they follow the header on the wire.
        if (!ReadText(*connection, request.classLength, className) ||
            !ReadText(*connection, request.titleLength, windowName)) {
            return;
        }
        // The no-text marker becomes a null pointer, while a length of 0 stays an empty string, so
        // the two remain distinct for FindTopLevel.
        const WindowReply reply =
            Answer(request, request.classLength != kWindowWireNoText ? &className : nullptr,
                   request.titleLength != kWindowWireNoText ? &windowName : nullptr);
        if (!connection->Write(&reply, sizeof(reply))) {
            return;
        }
    }
}

bool WindowListener::ReadText(const WindowSocket& connection, uint32_t length,
                              std::u16string& text) {
    // Both cases read no bytes and leave the text empty.
    if (length == kWindowWireNoText || length == 0) {
        return true;
    }
    // The cap bounds the allocation before any byte of the text has arrived.
    if (length > kWindowWireMaxText) {
        return false;
    }
    text.resize(length);
    // Length counts UTF-16 units, so 5 units read 10 bytes.
    return connection.Read(text.data(), length * sizeof(char16_t), -1);
}

WindowReply WindowListener::Answer(const WindowRequest& request, const std::u16string* className,
                                   const std::u16string* windowName) {
    WindowReply reply;
    reply.processId = GetCurrentProcessId();
    const HWND hwnd = WindowOf(request);
    // Only this process's own windows: a request is never passed on.
    if (request.kind != WindowRequestKind::FindWindow &&
        ProcessOfWindow(hwnd) != GetCurrentProcessId()) {
        reply.error = ERROR_INVALID_WINDOW_HANDLE;
        return reply;
    }
    // Cleared first so that the reply's error reports only what this request's call set.
    SetLastError(ERROR_SUCCESS);
    switch (request.kind) {
        case WindowRequestKind::Post:
            reply.result = PostToLocalWindow(hwnd, request.message, request.wParam, request.lParam);
            break;
        case WindowRequestKind::Send:
            reply.result = SendToLocalWindow(hwnd, request.message, request.wParam, request.lParam);
            break;
        case WindowRequestKind::IsWindow:
            reply.result = MessageWindowRegistry::Instance().Find(hwnd) != nullptr;
            break;
        case WindowRequestKind::ThreadProcessId:
            reply.result = GetWindowThreadProcessId(hwnd, nullptr);
            break;
        case WindowRequestKind::FindWindow:
            reply.result = static_cast<int64_t>(
                reinterpret_cast<uintptr_t>(MessageWindowRegistry::Instance().FindTopLevel(
                    className != nullptr ? className->c_str() : nullptr,
                    windowName != nullptr ? windowName->c_str() : nullptr)));
            break;
        default:
            // An unknown kind leaves the result at its default.
            SetLastError(ERROR_INVALID_PARAMETER);
            break;
    }
    // Last error is thread-local, so it is read on this serving thread right after the call.
    reply.error = GetLastError();
    return reply;
}

}  // namespace nimbo::detail
