// The toolkit's test fixture: the headless display and the toolkit's state on the test's thread,
// with helpers that pump the thread's messages until something happens (under a watchdog).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "Watchdog.h"
#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/Window.h"

namespace nimbo::test {

// Serves the thread's messages until done() or the time runs out; done()'s last answer.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    MSG msg{};
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        if (WaitForQueueInput(static_cast<DWORD>(left.count()))) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&msg);
            }
        }
    }
    return true;
}

inline void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

// A click of the left button at a screen point.
inline void Click(POINT screen) {
    InjectPointer(WM_MOUSEMOVE, screen);
    InjectPointer(WM_LBUTTONDOWN, screen);
    InjectPointer(WM_LBUTTONUP, screen);
}

// The screen point of a control's centre.
inline POINT CentreOf(X::Window& window, const X::Control& control) {
    window.PaintNow();
    const X::Rect screen = window.ScreenRect();
    const X::Rect& bounds = control.Bounds();
    return {screen.x + bounds.x + bounds.width / 2, screen.y + bounds.y + bounds.height / 2};
}

class HeadlessUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(OpenDisplay(DisplayKind::Headless, &error)) << error;
        ASSERT_TRUE(X::gl::Init(nullptr));
    }
    void TearDown() override {
        X::gl::Exit();
        CloseDisplay();
    }

    Watchdog m_watchdog{std::chrono::seconds(30), "toolkit test"};
};

}  // namespace nimbo::test
