// The shake of a window after a failed check or login: for 600 ms, every 10 ms, the window moves
// to its remembered place offset by (trunc(3 cos phi), trunc(3 sin phi)), the phase starting at
// 270 degrees and turning linearly with the time; then it goes back to its place. The window is
// disabled meanwhile; the owner is called at the end to give the inputs back. Runs on the timer
// service with a clock a test can set. UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/toolkit/Geometry.h"

namespace X {

class Window;

class CShake {
public:
    static constexpr uint32_t kDurationMs = 600;
    static constexpr unsigned kFrameMs = 10;
    static constexpr int kRadius = 3;
    static constexpr double kStartDegrees = 270;
    // Five turns in 600 ms.
    static constexpr double kDegreesPerMs = 3.0;
    using Clock = std::function<uint64_t()>;

    explicit CShake(Window& window);
    ~CShake();
    CShake(const CShake&) = delete;
    CShake& operator=(const CShake&) = delete;

    // The window's offset from its place after elapsed milliseconds.
    static Point Offset(uint64_t elapsedMs);

    // ended runs when the window is back in place (not when the shake is stopped).
    void Start(std::function<void()> ended);
    // Puts the window back at once, without calling ended.
    void Stop();
    bool IsRunning() const { return m_running; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // One frame at the clock's time; the timer calls it.
    void Step();

private:
    void Finish();

    Window& m_window;
    Clock m_clock;
    Point m_place;
    uint64_t m_start = 0;
    int m_timer = 0;
    bool m_running = false;
    std::function<void()> m_ended;
};

}  // namespace X
