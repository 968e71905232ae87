// The plug-in's start state (not started, starting, running, stopping, stopped), the closing
// flag the host's stop sets, and the command-line marker that keeps the plug-in inert. One per
// module, kept by the entry; readable from any thread (the state carries its own lock).
#pragma once

#include <atomic>
#include <mutex>

class CPluginState {
public:
    enum State : int {
        kNotStarted = 0,
        kStarting = 1,
        kRunning = 2,
        kStopping = 3,
        kStopped = 4,
    };

    // Moves from `from` to `to`; false, changing nothing, when the state is not `from`.
    bool Advance(int from, int to);
    void Set(int state);
    int Get() const;
    // True while running or stopping: the callbacks and the login API serve only then.
    bool IsReady() const;

    void SetClosing() { m_closing = true; }
    bool IsClosing() const { return m_closing; }

    // True when the process command line carries the marker that keeps the plug-in inert.
    static bool HasSessionMarker();

private:
    mutable std::mutex m_mutex;
    int m_state = kNotStarted;
    std::atomic<bool> m_closing{false};
};
