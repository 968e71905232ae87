/*
 * Shows a shared Image, either loaded from a resource id with LoadPicture or handed in directly.
 * Paint draws the control background, then stretches the image over the content bounds, optionally
 * clipped to a round shape. A clickable picture raises Click on a release inside it.
 */
#include "ui/toolkit/PictureBox.h"

#include "nimbo/Display.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/PictureResources.h"

namespace X {

PictureBox::PictureBox(std::string name, int pictureId) : Control(std::move(name)) {
    // Id 0 leaves no image, so Paint draws only the background.
    if (pictureId != 0) {
        SetPicture(pictureId);
    }
}

void PictureBox::SetPicture(int pictureId) {
    m_image = LoadPicture(pictureId);
    Invalidate();
}

void PictureBox::SetImage(std::shared_ptr<const Image> image) {
    m_image = std::move(image);
    Invalidate();
}

void PictureBox::SetRound(bool round) {
    m_round = round;
    Invalidate();
}

void PictureBox::SetClickable(bool clickable) {
    m_clickable = clickable;
    SetCursor(clickable ? IDC_HAND : IDC_ARROW);
}

void PictureBox::OnRelease(Point, bool inside) {
    if (inside && m_clickable) {
        Raise(EventKind::Click);
    }
}

void PictureBox::Paint(Canvas& canvas) {
    Control::Paint(canvas);
    if (!m_image) {
        return;
    }
    const Rect box = ContentBounds();
    if (m_round) {
        // Save and Restore keep the clip to this one image and away from later drawing.
        canvas.Save();
        // The radius is half the smaller side: a 40 by 30 box gets 15, which makes a circle only
        // when the box is square and a pill otherwise.
        canvas.ClipToRoundRect(box, std::min(box.width, box.height) / 2.0);
        canvas.DrawImage(*m_image, box);
        canvas.Restore();
        return;
    }
    canvas.DrawImage(*m_image, box);
}

}  // namespace X
