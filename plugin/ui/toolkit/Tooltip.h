// When a window's hint pops up: after the pointer has rested on a control with a tooltip for
// kRestMs, the hint is shown in a TooltipWnd below the pointer; leaving the control, a press, a
// key, the wheel or the window losing the focus hides it, and after a press it stays hidden until
// the pointer moves on to another control. Each move over the control before the hint shows starts
// the rest again. The rest is measured on a clock that tests can set; a timer of the toolkit's
// timer service checks it while a rest is under way. Lives on the user-interface thread with its
// window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/toolkit/Geometry.h"

namespace X {

class Control;
class TooltipWnd;
class Window;

class Tooltip {
public:
    using Clock = std::function<uint64_t()>;
    static constexpr uint64_t kRestMs = 500;
    static constexpr unsigned kCheckMs = 50;

    explicit Tooltip(Window& owner);
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // The control whose hint applies at a control: itself or its nearest ancestor with a tooltip
    // (null when none has one).
    static Control* HintOwner(Control* control);

    // The pointer moved to a screen point over control (null: over none of the window's controls).
    void OnPointerMove(Control* control, Point screen);
    // A press, a key or the wheel: the hint hides and waits for another control.
    void OnPress();
    // Hides the hint (the pointer left the window, which hid or lost the focus); the pointer's
    // control must be entered again.
    void Reset();
    // The control is going away or can no longer be pointed at.
    void Forget(const Control& control);

    // One check at the clock's time; the timer calls it.
    void Step();
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    bool IsShown() const;
    // The popup, once made (null before the first hint).
    TooltipWnd* Popup() const { return m_popup.get(); }

private:
    void StartRest(uint64_t now);
    void StopTimer();
    void HidePopup();

    Window& m_owner;
    Clock m_clock;
    Control* m_control = nullptr;
    Point m_pointer;
    uint64_t m_restSince = 0;
    bool m_shown = false;
    bool m_heldOff = false;
    int m_timer = 0;
    std::unique_ptr<TooltipWnd> m_popup;
};

}  // namespace X
