// Reaching the windows of other processes of the same user through their window sockets. Keeps
// idle connections per process open for the next request; a connection is used by one request
// at a time. Any thread; a send keeps serving messages sent to the calling thread meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "WindowSocket.h"
#include "WindowWire.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

class RemoteWindows {
public:
    static RemoteWindows& Instance();

    // The Win32 calls for a window of another process, with their results and errors.
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool IsWindow(HWND hwnd);
    DWORD ThreadProcessId(HWND hwnd, DWORD* processId);
    // The first top-level window that matches in another process; null when none does.
    HWND FindWindow(LPCWSTR className, LPCWSTR windowName);

private:
    RemoteWindows() = default;

    // One request and its reply; nothing (with the Win32 error set) when the process cannot be
    // reached or does not answer within timeoutMs (-1: as long as it lives).
    std::optional<WindowReply> Exchange(DWORD processId, const std::string& request, int timeoutMs);
    std::optional<WindowReply> ExchangeOnce(DWORD processId, const std::string& request,
                                            int timeoutMs, bool* reused);
    std::optional<WindowReply> Ask(HWND hwnd, WindowRequestKind kind, UINT message, WPARAM wParam,
                                   LPARAM lParam, int timeoutMs);
    // An idle connection (reused set) or a new one.
    std::unique_ptr<WindowSocket> Take(DWORD processId, bool* reused);
    std::unique_ptr<WindowSocket> Connect(DWORD processId);
    void GiveBack(DWORD processId, std::unique_ptr<WindowSocket> connection);

    std::mutex m_mutex;
    std::unordered_map<DWORD, std::vector<std::unique_ptr<WindowSocket>>> m_idle;
};

}  // namespace nimbo::detail
