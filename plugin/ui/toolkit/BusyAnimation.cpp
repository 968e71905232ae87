/*
 * Cycles through the frames of a strip picture on a timer and paints the current frame centred in
 * the control. Start resets the counters and sets the timer, and Advance moves one frame on each
 * tick. Advance counts wraps back to frame 0 and stops after the requested number of rounds.
 */
#include "ui/toolkit/BusyAnimation.h"

#include "ui/toolkit/Gl.h"
#include "ui/toolkit/StripPicture.h"
#include "ui/toolkit/TimerService.h"

namespace X {

BusyAnimation::BusyAnimation(std::string name) : Control(std::move(name)) {}

BusyAnimation::~BusyAnimation() {
    Stop();
}

void BusyAnimation::Start(int stripPicture, int frames, unsigned intervalMs, int repeats) {
    // Stopping first keeps an earlier timer from running alongside the new one.
    Stop();
    m_picture = stripPicture;
    // At least one frame, so the modulo in Advance never divides by zero.
    m_frames = std::max(1, frames);
    m_repeats = repeats;
    m_frame = 0;
    m_rounds = 0;
    SetVisible(true);
    // Without the toolkit no timer is set: frame 0 stays shown and IsRunning stays false.
    if (gl::IsInitialised()) {
        m_timer = gl::Timers().SetTimer(intervalMs, [this] { Advance(); });
    }
    Invalidate();
}

void BusyAnimation::Stop() {
    if (m_timer != 0 && gl::IsInitialised()) {
        gl::Timers().KillTimer(m_timer);
    }
    m_timer = 0;
}

void BusyAnimation::Advance() {
    m_frame = (m_frame + 1) % m_frames;
    // A round is counted each time the frame wraps to 0, and only when repeats is positive. For
    // example, 4 frames with 2 repeats stop on the eighth Advance, showing frame 0.
    if (m_frame == 0 && m_repeats > 0 && ++m_rounds >= m_repeats) {
        Stop();
    }
    Invalidate();
}

void BusyAnimation::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    // Picture 0 means nothing has been started, so only the background is painted.
    if (m_picture == 0) {
        return;
    }
    const Size frame = StripFrameSize(m_picture, m_frames);
    const Rect box = ContentBounds();
    // The frame is centred with integer halves; for example, a box 40 wide and a frame 16 wide
    // give an x offset of 12.
    DrawStripFrame(canvas, m_picture, m_frames, m_frame,
                   {box.x + (box.width - frame.width) / 2, box.y + (box.height - frame.height) / 2,
                    frame.width, frame.height});
}

}  // namespace X
