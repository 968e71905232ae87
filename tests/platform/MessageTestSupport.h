// Helpers for the window and message tests: windows whose procedure is a closure, threads with a
// message loop, and running a test body on a thread of its own so that its queue starts empty.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nimbo/Message.h"

namespace nimbo::test {

// Gives a result to handle the message, or nothing to pass it on to DefWindowProcW.
using MessageHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// A window whose procedure calls *handler, which must outlive the window. The handler travels as
// the creation parameter and then sits in the user-data slot.
HWND CreateHandlerWindow(const MessageHandler* handler, HWND parent = HWND_MESSAGE,
                         LPCWSTR title = nullptr);

// A thread that runs setup, then a message loop until WM_QUIT. The constructor returns once setup
// has run and the thread has its queue; Stop (or the destructor) makes it quit and joins it.
class LoopThread {
public:
    explicit LoopThread(std::function<void()> setup = [] {});
    ~LoopThread();
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    DWORD Id() const { return m_id; }
    void Stop();

private:
    DWORD m_id = 0;
    std::thread m_thread;
};

void RunOnFreshThread(const std::function<void()>& body);

// Polls fd for reading; true when readable within the time.
bool IsReadable(int fd, int timeoutMs);

// Starts the test peer program with arguments (never a fork of the test process, whose other
// threads make anything but async-signal-safe calls unsafe in a forked child): its process id,
// or -1.
pid_t SpawnPeer(const std::vector<std::string>& arguments);
// Waits for a process SpawnPeer started: its exit status, or -1 when it did not exit normally.
int WaitForPeer(pid_t peer);

}  // namespace nimbo::test
