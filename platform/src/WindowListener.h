// The process's window socket: once the process has a window, other processes of the same user
// reach its windows through it. A thread accepts connections and checks each peer's user
// (connections from other users are refused and logged); each connection is served by a thread
// of its own, which posts to the target window's queue or sends to it as another thread would
// and answers with the result. Lives for the whole process; the socket is removed at exit.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "WindowSocket.h"
#include "WindowWire.h"

namespace nimbo::detail {

class WindowListener {
public:
    static WindowListener& Instance();

    // Starts listening in this process unless it does already; failures are logged, and the
    // process's windows are then reachable from this process only.
    void EnsureStarted();

private:
    WindowListener() = default;

    static void AcceptLoop(const WindowSocket* listener);
    static void Serve(std::unique_ptr<WindowSocket> connection);
    static bool ReadText(const WindowSocket& connection, uint32_t length, std::u16string& text);
    static WindowReply Answer(const WindowRequest& request, const std::u16string* className,
                              const std::u16string* windowName);
    static void RemoveSocketAtExit();

    std::mutex m_mutex;
    // The process that listens: a forked child must start its own listener.
    pid_t m_listening = 0;
    std::string m_path;
    std::unique_ptr<WindowSocket> m_listener;
};

}  // namespace nimbo::detail
