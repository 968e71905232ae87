/*
 * Shows a snapshot of a source window in a layered popup and moves, stretches and fades it frame
 * by frame. Run paints the source into m_picture once and builds an Animation from the source's
 * screen rectangle at full alpha. The timer service then calls Step, which asks the Animation for
 * the rectangle and alpha at the clock's time, stretches the snapshot to that size and pushes it
 * to the popup. When a frame reports done, Finish kills the timer, drops the animation, hides the
 * popup and calls the done callback once.
 */
#include "ui/toolkit/AnimateWnd.h"

#include "nimbo/Display.h"
#include "nimbo/System.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/Image.h"
#include "ui/toolkit/TimerService.h"

namespace X {

// The clock defaults to the system tick count in milliseconds; SetClock replaces it.
AnimateWnd::AnimateWnd() : Window("AnimateWnd"), m_clock([] { return GetTickCount64(); }) {}

AnimateWnd::~AnimateWnd() {
    // The timer is killed only if one was set and the toolkit's globals are still initialised.
    if (m_timer != 0 && gl::IsInitialised()) {
        gl::Timers().KillTimer(m_timer);
    }
}

bool AnimateWnd::Run(Window& source, const Rect& to, int alphaTo, uint32_t durationMs,
                     Easing easing, std::function<void()> done) {
    const Rect from = source.ScreenRect();
    if (from.IsEmpty() || !gl::IsInitialised()) {
        return false;
    }
    // The popup is created once, on the first Run, at the source's size; later runs reuse it and
    // resize it only through SetWindowPos in Step.
    if (Handle() == nullptr && !Create(nullptr, {from.width, from.height},
                                       WS_EX_TOOLWINDOW | WS_EX_TOPMOST, gl::kAnimateClassName)) {
        return false;
    }
    // A new snapshot is taken on every Run; each frame stretches this same picture.
    m_picture = Image::Blank({from.width, from.height});
    {
        Canvas canvas(*m_picture);
        source.PaintInto(canvas);
    }
    m_animation =
        std::make_unique<Animation>(from, 255, to, alphaTo, durationMs, easing, m_clock());
    m_done = std::move(done);
    Step();
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    // With durationMs 0 the first Step already finishes and resets m_animation, so no timer is
    // set. A Run during a running transition keeps the existing timer, which then steps the new
    // animation.
    if (m_timer == 0 && m_animation) {
        m_timer = gl::Timers().SetTimer(Animation::kFrameMs, [this] { Step(); });
    }
    return true;
}

void AnimateWnd::Step() {
    if (!m_animation) {
        return;
    }
    const AnimationFrame frame = m_animation->At(m_clock());
    const Rect& rect = frame.rect;
    if (!rect.IsEmpty()) {
        Canvas canvas({rect.width, rect.height});
        canvas.DrawImage(*m_picture, {0, 0, rect.width, rect.height});
        SetWindowPos(Handle(), nullptr, rect.x, rect.y, rect.width, rect.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        nimbo::UpdateLayeredWindowPixels(Handle(), canvas.Pixels(), rect.width, rect.height,
                                         canvas.Stride(), static_cast<BYTE>(frame.alpha));
    }
    if (frame.done) {
        Finish();
    }
}

void AnimateWnd::Finish() {
    if (m_timer != 0) {
        gl::Timers().KillTimer(m_timer);
        m_timer = 0;
    }
    m_animation.reset();
    Hide();
    // The callback is moved to a local and the member cleared before the call, so a callback that
    // starts another Run keeps its new m_done.
    if (auto done = std::move(m_done)) {
        m_done = nullptr;
        done();
    }
}

}  // namespace X
