// The browser frame's top-level window, hidden: the owner of the plug-in's dialogs and the
// window whose closing ends the host's message loop. A close request (WM_CLOSE, posted from any
// thread) and the stop timer both post WM_QUIT to the owner thread; the window itself lives
// until the object is destroyed. Create, use and destroy it on the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace nimbo::host {

class FrameWindow {
public:
    // Null with a reason in error when the class or the window cannot be made.
    static std::unique_ptr<FrameWindow> Create(std::string& error);
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    HWND Handle() const { return m_window; }
    // Ends the message loop after the given time.
    bool StopAfter(UINT milliseconds);

private:
    static constexpr UINT_PTR kStopTimer = 1;

    explicit FrameWindow(HWND window) : m_window(window) {}
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window;
};

}  // namespace nimbo::host
