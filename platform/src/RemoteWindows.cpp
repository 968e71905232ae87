/*
 * Carries Win32 window calls for windows of other processes over per-process Unix sockets that
 * live in the runtime folder. Each call builds a fixed WindowRequest header, for FindWindow
 * followed by UTF-16 class and title text, and Exchange writes it and reads back one fixed-size
 * WindowReply. Connections come from a mutex-guarded pool of idle sockets per process through Take
 * and return through GiveBack only after a complete exchange. Send from a message thread runs the
 * blocking exchange on a worker while the caller keeps serving the messages sent to it.
 */
#include "RemoteWindows.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "MessageDelivery.h"
#include "MessageThreads.h"
#include "RuntimeFolder.h"
#include "WorkerThreads.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

// A live peer answers everything but a send at once; these bound the wait for one that hangs.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 2000;
constexpr int kFindTimeoutMs = 500;
// When a connection is given back and the process already has this many idle ones, the extra
// connection is closed instead of kept.
constexpr size_t kMaxIdlePerProcess = 4;

void Log(const std::string& text) {
    OutputDebugStringW(Utf8ToWide("nimbo: " + text + "\n").c_str());
}

// Each length counts UTF-16 units, not bytes, and the class text is placed before the title. A
// null argument leaves the header's length as the request had it.
std::string Frame(const WindowRequest& request, LPCWSTR className = nullptr,
                  LPCWSTR windowName = nullptr) {
    WindowRequest header = request;
    std::u16string texts;
    if (className != nullptr) {
        header.classLength = static_cast<uint32_t>(std::char_traits<char16_t>::length(className));
        texts += className;
    }
    if (windowName != nullptr) {
        header.titleLength = static_cast<uint32_t>(std::char_traits<char16_t>::length(windowName));
        texts += windowName;
    }
    // The header goes out as its raw in-memory bytes, so both ends must share the struct's layout
    // and byte order.
    std::string frame(reinterpret_cast<const char*>(&header), sizeof(header));
    frame.append(reinterpret_cast<const char*>(texts.data()), texts.size() * sizeof(char16_t));
    return frame;
}

WindowRequest RequestFor(HWND hwnd, WindowRequestKind kind, UINT message, WPARAM wParam,
                         LPARAM lParam) {
    WindowRequest request;
    request.kind = kind;
    request.hwnd = reinterpret_cast<uintptr_t>(hwnd);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    return request;
}

// A socket left by a process that ended without removing it.
void RemoveIfStale(DWORD processId, const std::string& path) {
    // Signal 0 only probes the pid. ESRCH means no such process; any other failure, such as EPERM,
    // leaves the file in place.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) {
        ::unlink(path.c_str());
    }
}

}  // namespace

RemoteWindows& RemoteWindows::Instance() {
    // Allocated and never deleted, so the instance stays usable while static objects are destroyed
    // at exit.
    static auto* remote = new RemoteWindows;
    return *remote;
}

bool RemoteWindows::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // False both when the peer cannot be reached and when it reports that the post failed.
    const auto reply = Ask(hwnd, WindowRequestKind::Post, message, wParam, lParam, kReplyTimeoutMs);
    return reply && reply->result != FALSE;
}

LRESULT RemoteWindows::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto self = MessageThreads::Instance().Current(true);
    // The caller has no message thread, so the send blocks right here with no timeout.
    if (!self) {
        const auto reply = Ask(hwnd, WindowRequestKind::Send, message, wParam, lParam, -1);
        return reply ? reply->result : 0;
    }
    // The exchange waits on a worker, so that this thread can serve what is sent to it.
    SentMessage awaited;
    awaited.sender = self;
    DWORD error = ERROR_SUCCESS;
    // awaited and error are captured by reference; the worker must not touch either one after
    // Complete.
    WorkerThreads::Instance().Run([&, self] {
        const auto reply = Ask(hwnd, WindowRequestKind::Send, message, wParam, lParam, -1);
        error = reply ? static_cast<DWORD>(reply->error) : GetLastError();
        // The last touch: once complete, this frame may be gone.
        self->Complete(awaited, reply ? reply->result : 0);
    });
    // Returns once the worker has called Complete, serving incoming sent messages until then.
    ServeSentUntilDone(*self, awaited);
    // The worker's last error belongs to the worker thread, so it is carried over to this thread
    // explicitly.
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
    }
    return awaited.result;
}

bool RemoteWindows::IsWindow(HWND hwnd) {
    const auto reply = Ask(hwnd, WindowRequestKind::IsWindow, 0, 0, 0, kReplyTimeoutMs);
    return reply && reply->result != FALSE;
}

DWORD RemoteWindows::ThreadProcessId(HWND hwnd, DWORD* processId) {
    const auto reply = Ask(hwnd, WindowRequestKind::ThreadProcessId, 0, 0, 0, kReplyTimeoutMs);
    if (!reply || reply->result == 0) {
        return 0;
    }
    if (processId != nullptr) {
        *processId = reply->processId;
    }
    return static_cast<DWORD>(reply->result);
}

HWND RemoteWindows::FindWindow(LPCWSTR className, LPCWSTR windowName) {
    // An atom names a class of this process only.
    if (className != nullptr && reinterpret_cast<uintptr_t>(className) <= 0xFFFF) {
        return nullptr;
    }
    WindowRequest request;
    request.kind = WindowRequestKind::FindWindow;
    const std::string frame = Frame(request, className, windowName);
    // Asks each listening process in turn, each with the short find timeout, and stops at the
    // first nonzero handle. The order is the folder's listing order.
    for (const DWORD processId : RuntimeFolder::ListeningProcesses()) {
        const auto reply = Exchange(processId, frame, kFindTimeoutMs);
        if (reply && reply->result != 0) {
            return reinterpret_cast<HWND>(static_cast<uintptr_t>(reply->result));
        }
    }
    return nullptr;
}

std::optional<WindowReply> RemoteWindows::Ask(HWND hwnd, WindowRequestKind kind, UINT message,
                                              WPARAM wParam, LPARAM lParam, int timeoutMs) {
    // The window handle chooses which process is asked.
    const auto reply = Exchange(ProcessOfWindow(hwnd),
                                Frame(RequestFor(hwnd, kind, message, wParam, lParam)), timeoutMs);
    // The peer's Win32 error becomes this thread's last error. A successful reply leaves the last
    // error unchanged.
    if (reply && reply->error != ERROR_SUCCESS) {
        SetLastError(reply->error);
    }
    return reply;
}

std::optional<WindowReply> RemoteWindows::Exchange(DWORD processId, const std::string& request,
                                                   int timeoutMs) {
    bool reused = false;
    auto reply = ExchangeOnce(processId, request, timeoutMs, &reused);
    // An idle connection may have outlived its process; a new one tells for sure.
    if (!reply && reused) {
        reply = ExchangeOnce(processId, request, timeoutMs, &reused);
    }
    if (!reply) {
        // The window's process is gone, or does not answer: to the caller, no such window.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return reply;
}

std::optional<WindowReply> RemoteWindows::ExchangeOnce(DWORD processId, const std::string& request,
                                                       int timeoutMs, bool* reused) {
    auto connection = Take(processId, reused);
    WindowReply reply;
    // On any failure the connection is destroyed here rather than pooled, since a half-done
    // exchange would leave stray bytes for the next request.
    if (!connection || !connection->Write(request.data(), request.size()) ||
        !connection->Read(&reply, sizeof(reply), timeoutMs)) {
        return std::nullopt;
    }
    GiveBack(processId, std::move(connection));
    return reply;
}

std::unique_ptr<WindowSocket> RemoteWindows::Take(DWORD processId, bool* reused) {
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_idle.find(processId);
        if (found != m_idle.end() && !found->second.empty()) {
            // Takes the most recently returned connection.
            auto connection = std::move(found->second.back());
            found->second.pop_back();
            *reused = true;
            return connection;
        }
    }
    *reused = false;
    // Connects outside the lock, so a slow connect does not hold up other threads' use of the
    // pool.
    return Connect(processId);
}

std::unique_ptr<WindowSocket> RemoteWindows::Connect(DWORD processId) {
    const auto path = RuntimeFolder::SocketOf(processId);
    if (!path) {
        return nullptr;
    }
    auto connection = WindowSocket::Connect(*path, kConnectTimeoutMs);
    if (!connection) {
        // A refused connection means no one listens on the path; the file is removed only when its
        // process is gone.
        if (errno == ECONNREFUSED) {
            RemoveIfStale(processId, *path);
        }
        return nullptr;
    }
    // Only a process of this user may hear what this user's windows say.
    const auto user = connection->PeerUser();
    // A peer whose user cannot be read, or differs from this effective uid, is logged and dropped.
    if (!user || *user != ::geteuid()) {
        Log("refused to talk to process " + std::to_string(processId) + " of another user");
        return nullptr;
    }
    return connection;
}

void RemoteWindows::GiveBack(DWORD processId, std::unique_ptr<WindowSocket> connection) {
    std::lock_guard lock(m_mutex);
    auto& idle = m_idle[processId];
    // Past the limit, the connection is destroyed when this function returns.
    if (idle.size() < kMaxIdlePerProcess) {
        idle.push_back(std::move(connection));
    }
}

}  // namespace nimbo::detail
