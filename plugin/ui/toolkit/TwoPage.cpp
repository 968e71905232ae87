/*
 * A clipping container with two panel pages, of which m_shown is visible. SlideTo makes the other
 * page visible and starts a frame timer. Each Step places the two pages side by side, with the
 * shown one moved out by an eased fraction of the content width. When the time is up, ShowPage
 * makes the other page the shown one. The nonzero timer id is also the sliding flag, which keeps
 * OnLayout from overwriting positions mid-slide.
 */
#include "ui/toolkit/TwoPage.h"

#include "nimbo/System.h"
#include "ui/toolkit/Animation.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/Panel.h"
#include "ui/toolkit/TimerService.h"

namespace X {

TwoPage::TwoPage(std::string name)
    : Control(std::move(name)), m_clock([] { return GetTickCount64(); }) {
    // Both pages are children of this control; the second starts hidden so page 0 is shown.
    m_pages[0] = &Add(std::make_unique<Panel>(Name() + ".page0"));
    m_pages[1] = &Add(std::make_unique<Panel>(Name() + ".page1"));
    m_pages[1]->SetVisible(false);
    SetClipChildren(true);
}

TwoPage::~TwoPage() {
    if (m_timer != 0 && gl::IsInitialised()) {
        gl::Timers().KillTimer(m_timer);
    }
}

void TwoPage::ShowPage(int index) {
    // Any index other than 0 means page 1.
    m_shown = index == 0 ? 0 : 1;
    m_pages[m_shown]->SetVisible(true);
    m_pages[1 - m_shown]->SetVisible(false);
    PlacePages(0);
}

void TwoPage::SlideTo(int direction) {
    // A slide already under way ignores further requests rather than queueing them.
    if (IsSliding()) {
        return;
    }
    m_direction = direction;
    m_start = m_clock();
    m_pages[1 - m_shown]->SetVisible(true);
    if (gl::IsInitialised()) {
        m_timer = gl::Timers().SetTimer(Animation::kFrameMs, [this] { Step(); });
    }
    // Without the timer service, or with no timer returned, the page switches at once.
    if (m_timer == 0) {
        ShowPage(1 - m_shown);
        return;
    }
    // Places the first frame now instead of waiting one timer period.
    Step();
}

void TwoPage::Step() {
    const double progress =
        std::min(1.0, static_cast<double>(m_clock() - m_start) / static_cast<double>(kSlideMs));
    const double eased = Animation::Ease(Easing::EaseOut, progress);
    const int width = ContentBounds().width;
    const int travelled = static_cast<int>(eased * width + 0.5);
    PlacePages(m_direction == kSlideLeft ? -travelled : travelled);
    if (progress >= 1.0 - Animation::kEndTolerance) {
        if (m_timer != 0) {
            gl::Timers().KillTimer(m_timer);
            m_timer = 0;
        }
        ShowPage(1 - m_shown);
    }
}

// offset: how far the shown page has moved; the other page follows beside it.
void TwoPage::PlacePages(int offset) {
    const Rect content = ContentBounds();
    const int width = content.width;
    // Example: sliding left with width 300 and offset -100, the other page sits at 200, right
    // beside the shown one.
    const int other = m_direction == kSlideLeft ? offset + width : offset - width;
    m_pages[m_shown]->SetPlacement(Placement::LeftTop(offset, 0, width, content.height));
    m_pages[1 - m_shown]->SetPlacement(Placement::LeftTop(other, 0, width, content.height));
}

void TwoPage::OnLayout() {
    if (!IsSliding()) {
        const Rect content = ContentBounds();
        for (Control* page : m_pages) {
            // Placements are kept during a slide so the frame positions from Step are not
            // overwritten.
            AssignPlacement(*page, Placement::LeftTop(0, 0, content.width, content.height));
        }
    }
}

}  // namespace X
