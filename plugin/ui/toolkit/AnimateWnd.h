// The animation window ("AnimateWnd", a layered tool-window popup): shows a picture of another
// window and moves, scales and fades it along an Animation in 15 ms frames of the timer service,
// then hides and calls back. Never blocks the message loop. User-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "ui/toolkit/Animation.h"
#include "ui/toolkit/Window.h"

namespace X {

class Image;

class AnimateWnd final : public Window {
public:
    using Clock = std::function<uint64_t()>;

    AnimateWnd();
    ~AnimateWnd() override;

    // Takes a picture of source as it is now and runs the transition from its rectangle; false
    // without a display or a picture.
    bool Run(Window& source, const Rect& to, int alphaTo, uint32_t durationMs, Easing easing,
             std::function<void()> done);
    bool IsRunning() const { return m_timer != 0; }
    // The clock in milliseconds (the tick count unless a test sets its own).
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // One frame at the clock's time; the timer calls it.
    void Step();

private:
    void Finish();

    Clock m_clock;
    std::shared_ptr<class Image> m_picture;
    std::unique_ptr<Animation> m_animation;
    std::function<void()> m_done;
    int m_timer = 0;
};

}  // namespace X
