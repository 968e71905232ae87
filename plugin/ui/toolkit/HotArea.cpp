/*
 * A hot area keeps a pressed flag from press to release and repaints on each change. A release
 * inside it raises Click with the x offset from its left edge; for example, bounds at x 100 and a
 * release at 130 give 30. Paint may draw one strip frame centred in its content bounds.
 */
#include "ui/toolkit/HotArea.h"

#include "nimbo/Display.h"
#include "ui/toolkit/StripPicture.h"

namespace X {

HotArea::HotArea(std::string name, int stripPicture, int frames)
    : Control(std::move(name)), m_strip(stripPicture), m_frames(frames) {
    SetCursor(IDC_HAND);
}

void HotArea::OnPress(Point) {
    m_pressed = true;
    Invalidate();
}

void HotArea::OnRelease(Point point, bool inside) {
    m_pressed = false;
    Invalidate();
    if (inside) {
        Raise(EventKind::Click, point.x - Bounds().x);
    }
}

void HotArea::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    if (m_strip == 0) {
        return;
    }
    const Size frame = StripFrameSize(m_strip, m_frames);
    const Rect box = ContentBounds();
    // The state picks frame 0 for normal, 1 for hover and 2 for pressed, capped at the last frame;
    // with two frames, pressed gives min(2, 1) = 1.
    const int state = m_pressed ? 2 : IsHovered() ? 1 : 0;
    DrawStripFrame(canvas, m_strip, m_frames, std::min(state, m_frames - 1),
                   {box.x + (box.width - frame.width) / 2, box.y + (box.height - frame.height) / 2,
                    frame.width, frame.height});
}

}  // namespace X
