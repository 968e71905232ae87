// The x11 back end against a real X server: Xvfb, started here on a free display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"

// Last: Xlib's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>

// Passed to posix_spawn so Xvfb inherits this process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// An Xvfb child on a display it picks itself; stopped with the object.
class XvfbServer {
public:
    // Xvfb is given the pipe's write end through -displayfd and writes the display number it
    // picks, ended by a newline; for example "1\n" becomes ":1". The parent closes its own write
    // end right after spawning, so the read loop reaches end-of-file if Xvfb exits without
    // writing. An empty number then fails.
    bool Start(std::string& error) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            error = "no pipe";
            return false;
        }
        const std::string fd = std::to_string(pipeFds[1]);
        const char* argv[] = {NIMBO_XVFB,    "-displayfd", fd.c_str(), "-screen", "0",
                              "1024x768x24", "-nolisten",  "tcp",      nullptr};
        const int spawned =
            posix_spawn(&m_pid, NIMBO_XVFB, nullptr, nullptr, const_cast<char**>(argv), environ);
        ::close(pipeFds[1]);
        if (spawned != 0) {
            ::close(pipeFds[0]);
            error = "cannot start Xvfb";
            return false;
        }
        std::string number;
        char c = 0;
        // One byte at a time, stopping at the newline, end-of-file or a read error.
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        ::close(pipeFds[0]);
        if (number.empty()) {
            error = "Xvfb gave no display number";
            return false;
        }
        m_display = ":" + number;
        return true;
    }
    // SIGTERM, then waitpid, so the child is stopped and reaped before the object goes away.
    ~XvfbServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// The X window at the rectangle: the back end's window for a toolkit window.
Window FindXWindow(::Display* display, const X::Rect& rect) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Scans the root's top-level children for one with the exact position and size, viewable and
    // 32 bits deep. A later match replaces an earlier one, and 0 means none. The child list from
    // XQueryTree is freed with XFree.
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, children[i], &attributes);
        if (attributes.x == rect.x && attributes.y == rect.y && attributes.width == rect.width &&
            attributes.height == rect.height && attributes.map_state == IsViewable &&
            attributes.depth == 32) {
            found = children[i];
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Fills a Button1 event with both window-relative and root coordinates and delivers it with
// XSendEvent, using the mask that matches press or release. XFlush sends it at once instead of
// leaving it in Xlib's buffer.
void SendButton(::Display* display, Window window, int type, int x, int y, int rootX, int rootY) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &event);
    XFlush(display);
}

TEST(X11SmokeTest, AWindowUnderXvfbTakesAClickThroughTheMessageLoop) {
    // Skips when NIMBO_XVFB is empty or not executable.
    if (std::string(NIMBO_XVFB).empty() || ::access(NIMBO_XVFB, X_OK) != 0) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    nimbo::test::Watchdog watchdog(60s, "x11 smoke test");
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    // DISPLAY was set just above, so the X11 back end connects to this Xvfb and not to any other
    // server.
    ASSERT_TRUE(nimbo::OpenDisplay(nimbo::DisplayKind::X11, &error)) << error;
    ASSERT_TRUE(X::gl::Init(nullptr));
    MONITORINFO monitor{sizeof(MONITORINFO), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, 0), &monitor));
    // The screen was started as 1024x768, so the monitor's right edge must be 1024.
    EXPECT_EQ(monitor.rcMonitor.right, 1024);

    X::Window window("Smoke");
    ASSERT_TRUE(window.Create(nullptr, {224, 124}));
    auto& button = window.Root().Add(
        std::make_unique<X::PictureButton>("ok", X::Pictures::kButtonPrimary, u"确定"));
    button.SetPlacement(X::Placement::LeftTop(20, 20, 100, 32));
    bool clicked = false;
    window.SetEventHandler([&](const X::Event& event) {
        clicked |= event.kind == X::EventKind::Click && event.source == &button;
    });
    window.MoveTo({200, 150});
    window.Show();

    ::Display* user = XOpenDisplay(server.Display().c_str());
    // A second connection of its own, used to find the window and send it events from outside the
    // toolkit.
    ASSERT_NE(user, nullptr);
    const X::Rect rect = window.ScreenRect();
    Window target = 0;
    // The window appears once the back end has flushed its requests.
    for (int attempt = 0; attempt < 100 && target == 0; ++attempt) {
        // Up to 100 tries with 20 ms of pumping between them, so the back end gets time to flush
        // its requests.
        target = FindXWindow(user, rect);
        if (target == 0) {
            nimbo::test::PumpFor(20ms);
        }
    }
    ASSERT_NE(target, 0u);
    // The button sits at (20, 20), so the press lands at (30, 30) in the window. The root
    // coordinates add the window rectangle's origin.
    const int x = button.Bounds().x + 10;
    const int y = button.Bounds().y + 10;
    SendButton(user, target, ButtonPress, x, y, rect.x + x, rect.y + y);
    SendButton(user, target, ButtonRelease, x, y, rect.x + x, rect.y + y);

    // The real message loop: it waits on the queue and the X connection together.
    SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    MSG msg{};
    // The 5-second timer posts a quit message, so GetMessageW returns 0 and the loop ends even if
    // no click arrives.
    while (!clicked && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(clicked);
    XCloseDisplay(user);
    // The window is destroyed before gl exits and the display closes. The test's own connection is
    // closed first.
    window.Destroy();
    X::gl::Exit();
    nimbo::CloseDisplay();
}

}  // namespace
