/*
 * Computes the rectangle and alpha of a transition at a given time. The time elapsed since the
 * start becomes a progress clamped to 0..1, which is then eased. Each edge and the alpha are
 * interpolated with the eased value and rounded to whole numbers. The object never changes after
 * construction.
 */
#include "ui/toolkit/Animation.h"

#include <algorithm>
#include <cmath>

namespace X {

namespace {

// Interpolates and rounds to the nearest integer; for example, Mix(0, 255, 0.5) is lround(127.5),
// which gives 128.
int Mix(int from, int to, double t) {
    return static_cast<int>(std::lround(from + (to - from) * t));
}

}  // namespace

Animation::Animation(const Rect& from, int alphaFrom, const Rect& to, int alphaTo,
                     uint32_t durationMs, Easing easing, uint64_t startMs)
    : m_from(from),
      m_alphaFrom(alphaFrom),
      m_to(to),
      m_alphaTo(alphaTo),
      m_duration(durationMs),
      m_easing(easing),
      m_start(startMs) {}

double Animation::Ease(Easing easing, double progress) {
    switch (easing) {
        case Easing::EaseIn:
            return progress * progress;
        case Easing::EaseOut:
            return 1 - (1 - progress) * (1 - progress);
        default:
            return progress;
    }
}

AnimationFrame Animation::At(uint64_t nowMs) const {
    // A clock reading before the start counts as no time elapsed, so the unsigned difference
    // cannot wrap.
    const double elapsed = nowMs > m_start ? static_cast<double>(nowMs - m_start) : 0.0;
    // A duration of 0 jumps straight to the end. For example, 150 ms into 300 ms gives progress
    // 0.5, which EaseOut turns into 0.75.
    const double progress = m_duration == 0 ? 1.0 : std::clamp(elapsed / m_duration, 0.0, 1.0);
    const double t = Ease(m_easing, progress);
    AnimationFrame frame;
    // Edges move, not the size: a rectangle that shrinks towards a corner keeps its edges exact.
    const int left = Mix(m_from.x, m_to.x, t);
    const int top = Mix(m_from.y, m_to.y, t);
    const int right = Mix(m_from.Right(), m_to.Right(), t);
    const int bottom = Mix(m_from.Bottom(), m_to.Bottom(), t);
    // For example, going from {0,0,100,100} to {50,50,0,0} at t 0.5 gives left 25 and right 75, so
    // the width is 50.
    frame.rect = {left, top, right - left, bottom - top};
    frame.alpha = Mix(m_alphaFrom, m_alphaTo, t);
    frame.progress = progress;
    // Progress is clamped, so done becomes true once the elapsed time reaches the duration.
    frame.done = std::abs(1.0 - progress) < kEndTolerance;
    return frame;
}

}  // namespace X
