/*
 * Keeps one on/off flag, flips it on a release inside the control and raises Click, and paints one
 * of four frames of the switch strip centred vertically in a 28 by 16 box.
 */
#include "ui/toolkit/Switch.h"

#include "nimbo/Display.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/StripPicture.h"

namespace X {

Switch::Switch(std::string name, bool on) : Control(std::move(name)), m_on(on) {
    SetCursor(IDC_HAND);
}

void Switch::SetOn(bool on) {
    m_on = on;
    Invalidate();
}

// The flag flips before Raise, so Click handlers read the new IsOn().
void Switch::OnRelease(Point, bool inside) {
    if (inside) {
        m_on = !m_on;
        Invalidate();
        Raise(EventKind::Click);
    }
}

void Switch::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    const Rect box = ContentBounds();
    // Frames: 0 is off and live, 1 on and live, 2 off and not live, 3 on and not live.
    const int frame = (m_on ? 1 : 0) + (IsLive() ? 0 : 2);
    DrawStripFrame(canvas, Pictures::kSwitch, 4, frame,
                   {box.x, box.y + (box.height - 16) / 2, 28, 16});
}

}  // namespace X
