// A two-page container: holds two pages and shows one; SlideTo moves from the shown page to the
// other in a direction (2: the new page comes in from the right, 3: from the left) over 15 ms
// frames of the timer service with an ease-out, never blocking the message loop. UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/toolkit/Control.h"

namespace X {

class TwoPage : public Control {
public:
    static constexpr int kSlideLeft = 2;
    static constexpr int kSlideRight = 3;
    static constexpr uint32_t kSlideMs = 240;
    using Clock = std::function<uint64_t()>;

    explicit TwoPage(std::string name);
    ~TwoPage() override;

    // The two pages, made empty; add controls to them.
    Control& Page(int index) { return *m_pages[index]; }
    int ShownPage() const { return m_shown; }
    // Shows a page at once.
    void ShowPage(int index);
    void SlideTo(int direction);
    bool IsSliding() const { return m_timer != 0; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // One frame at the clock's time; the timer calls it.
    void Step();

protected:
    void OnLayout() override;

private:
    void PlacePages(int offset);

    Control* m_pages[2];
    int m_shown = 0;
    int m_direction = kSlideLeft;
    uint64_t m_start = 0;
    int m_timer = 0;
    Clock m_clock;
};

}  // namespace X
