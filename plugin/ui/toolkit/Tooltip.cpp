/*
 * Decides when a window's hint appears. Window forwards pointer moves, presses and resets here,
 * and OnPointerMove picks the hint owner and starts a rest. While a rest runs, a repeating timer
 * from the toolkit's timer service calls Step until kRestMs have passed, then shows the text in a
 * TooltipWnd made on first use. m_control, m_shown and m_heldOff together decide whether Step
 * keeps going. A nonzero m_timer is also the only sign that a timer is running.
 */
#include "ui/toolkit/Tooltip.h"

#include "nimbo/System.h"
#include "ui/toolkit/Control.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/TimerService.h"
#include "ui/toolkit/TooltipWnd.h"
#include "ui/toolkit/Window.h"

namespace X {

// The default clock reads the system tick count in milliseconds; SetClock swaps it so Step can be
// driven at chosen times.
Tooltip::Tooltip(Window& owner) : m_owner(owner), m_clock([] { return GetTickCount64(); }) {}

Tooltip::~Tooltip() {
    // The timer's callback captures this, so it is killed before the object goes.
    StopTimer();
}

Control* Tooltip::HintOwner(Control* control) {
    for (; control != nullptr; control = control->Parent()) {
        if (!control->Tooltip().empty()) {
            return control;
        }
    }
    return nullptr;
}

void Tooltip::OnPointerMove(Control* control, Point screen) {
    Control* owner = HintOwner(control);
    m_pointer = screen;
    // Moving to a new hint owner, including to none, hides any shown hint and ends the press
    // hold-off.
    if (owner != m_control) {
        HidePopup();
        m_control = owner;
        m_heldOff = false;
        if (m_control != nullptr) {
            StartRest(m_clock());
        } else {
            StopTimer();
        }
        return;
    }
    // Moving over the same control: a shown hint stays, a coming one waits for a new rest.
    if (m_control != nullptr && !m_shown && !m_heldOff) {
        StartRest(m_clock());
    }
}

void Tooltip::OnPress() {
    HidePopup();
    StopTimer();
    // Holds off only when there is a control; with none, the next move onto a hinted control
    // starts a rest normally.
    m_heldOff = m_control != nullptr;
}

void Tooltip::Reset() {
    HidePopup();
    StopTimer();
    m_control = nullptr;
    m_heldOff = false;
}

void Tooltip::Forget(const Control& control) {
    // Walks up from the hinted control, so forgetting any ancestor of it also resets.
    for (const Control* c = m_control; c != nullptr; c = c->Parent()) {
        if (c == &control) {
            Reset();
            return;
        }
    }
}

void Tooltip::StartRest(uint64_t now) {
    m_restSince = now;
    // A new rest only moves m_restSince; a running timer keeps going and sees the new start on its
    // next check.
    if (m_timer == 0 && gl::IsInitialised()) {
        m_timer = gl::Timers().SetTimer(kCheckMs, [this] { Step(); });
    }
}

void Tooltip::StopTimer() {
    if (m_timer != 0 && gl::IsInitialised()) {
        gl::Timers().KillTimer(m_timer);
    }
    m_timer = 0;
}

void Tooltip::HidePopup() {
    if (m_shown && m_popup) {
        m_popup->Hide();
    }
    m_shown = false;
}

void Tooltip::Step() {
    if (m_control == nullptr || m_shown || m_heldOff) {
        StopTimer();
        return;
    }
    // Example: a rest started at 1000 ms returns early at the check at 1450 and goes on at 1500 or
    // later.
    if (m_clock() < m_restSince + kRestMs) {
        return;
    }
    StopTimer();
    if (!m_control->IsLive() || !m_owner.IsShown()) {
        return;
    }
    if (!m_popup) {
        m_popup = std::make_unique<TooltipWnd>();
    }
    // m_shown takes ShowAt's result, so if the popup could not be created no hint counts as shown,
    // and the next move over the control starts another rest.
    m_shown = m_popup->ShowAt(m_owner.Handle(), m_control->Tooltip(), m_pointer);
}

bool Tooltip::IsShown() const {
    return m_shown && m_popup && m_popup->IsShown();
}

}  // namespace X
