// A hot area: a transparent control with the hand cursor that raises Click (id: the release's x
// within the area) on a release over it; it may show one frame of a strip picture centred in
// it by its state (normal, hover, pressed). UI thread.
#pragma once

#include "ui/toolkit/Control.h"

namespace X {

class HotArea : public Control {
public:
    explicit HotArea(std::string name, int stripPicture = 0, int frames = 3);

    bool TakesPointer() const override { return true; }
    void OnPress(Point) override;
    void OnRelease(Point point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    int m_strip;
    int m_frames;
    bool m_pressed = false;
};

}  // namespace X
