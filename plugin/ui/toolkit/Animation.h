// An animated transition of a rectangle and an alpha over a duration with an easing: 0 linear,
// 1 ease-in (progress squared), 2 ease-out (1 - (1 - progress)^2). Pure: the caller gives the
// time, so a test can drive it with its own clock. Any thread.
#pragma once

#include <cstdint>

#include "ui/toolkit/Geometry.h"

namespace X {

enum class Easing { Linear = 0, EaseIn = 1, EaseOut = 2 };

struct AnimationFrame {
    Rect rect;
    int alpha = 255;
    double progress = 0;
    bool done = false;
};

class Animation {
public:
    static constexpr unsigned kFrameMs = 15;
    static constexpr double kEndTolerance = 0.0001;

    Animation(const Rect& from, int alphaFrom, const Rect& to, int alphaTo, uint32_t durationMs,
              Easing easing, uint64_t startMs);

    static double Ease(Easing easing, double progress);
    AnimationFrame At(uint64_t nowMs) const;

private:
    Rect m_from;
    int m_alphaFrom;
    Rect m_to;
    int m_alphaTo;
    uint32_t m_duration;
    Easing m_easing;
    uint64_t m_start;
};

}  // namespace X
