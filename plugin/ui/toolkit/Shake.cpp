/*
 * Start remembers the window's screen place and start time, disables the window and asks the timer
 * service for 10 ms ticks. Each Step moves the window to that place plus Offset of the elapsed
 * time. Once the duration has passed, Finish puts the window back, enables and focuses it, and
 * calls ended once. If no timer can be had, Start finishes at once.
 */
#include "ui/toolkit/Shake.h"

#include <cmath>
#include <numbers>

#include "nimbo/Display.h"
#include "nimbo/System.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/TimerService.h"
#include "ui/toolkit/Window.h"

namespace X {

CShake::CShake(Window& window) : m_window(window), m_clock([] { return GetTickCount64(); }) {}

// The timer's lambda captures this, so it is killed before the object goes away.
CShake::~CShake() {
    if (m_timer != 0 && gl::IsInitialised()) {
        gl::Timers().KillTimer(m_timer);
    }
}

// For example, elapsed 0 gives 270 degrees and (0, -3), and elapsed 30 gives 360 degrees and (3,
// 0); truncation turns the tiny cosine and sine rounding values into 0.
Point CShake::Offset(uint64_t elapsedMs) {
    const double degrees = kStartDegrees + kDegreesPerMs * static_cast<double>(elapsedMs);
    const double phase = degrees * std::numbers::pi / 180.0;
    return {static_cast<int>(std::trunc(kRadius * std::cos(phase))),
            static_cast<int>(std::trunc(kRadius * std::sin(phase)))};
}

void CShake::Start(std::function<void()> ended) {
    if (m_running) {
        return;
    }
    const Rect rect = m_window.ScreenRect();
    m_place = {rect.x, rect.y};
    m_start = m_clock();
    m_ended = std::move(ended);
    m_running = true;
    EnableWindow(m_window.Handle(), FALSE);
    if (gl::IsInitialised()) {
        m_timer = gl::Timers().SetTimer(kFrameMs, [this] { Step(); });
    }
    // Without a timer the shake would never end, so the window is re-enabled straight away.
    if (m_timer == 0) {
        Finish();
    }
}

void CShake::Step() {
    if (!m_running) {
        return;
    }
    const uint64_t elapsed = m_clock() - m_start;
    if (elapsed >= kDurationMs) {
        Finish();
        return;
    }
    const Point offset = Offset(elapsed);
    m_window.MoveTo({m_place.x + offset.x, m_place.y + offset.y});
}

void CShake::Stop() {
    if (m_running) {
        // ended is cleared first, so Finish does not call it.
        m_ended = nullptr;
        Finish();
    }
}

void CShake::Finish() {
    if (m_timer != 0) {
        gl::Timers().KillTimer(m_timer);
        m_timer = 0;
    }
    m_running = false;
    m_window.MoveTo(m_place);
    EnableWindow(m_window.Handle(), TRUE);
    SetFocus(m_window.Handle());
    // The callback is taken out and cleared before the call, so ended may start a new shake.
    if (auto ended = std::move(m_ended)) {
        m_ended = nullptr;
        ended();
    }
}

}  // namespace X
