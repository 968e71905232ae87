// A picture control: shows a resource picture or a picture of its own, stretched with optional
// nine-grid margins; a clickable picture raises Click and shows the hand cursor. UI thread.
#pragma once

#include <memory>

#include "ui/toolkit/Control.h"

namespace X {

class Image;

class PictureBox : public Control {
public:
    explicit PictureBox(std::string name, int pictureId = 0);

    void SetPicture(int pictureId);
    void SetImage(std::shared_ptr<const Image> image);
    // Rounded to a circle (account pictures).
    void SetRound(bool round);
    void SetClickable(bool clickable);

    bool TakesPointer() const override { return m_clickable; }
    void OnRelease(Point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    std::shared_ptr<const Image> m_image;
    bool m_round = false;
    bool m_clickable = false;
};

}  // namespace X
