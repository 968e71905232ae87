// A switch: a two-position picture button; a click moves it to the other position and raises
// Click. UI thread.
#pragma once

#include "ui/toolkit/Control.h"

namespace X {

class Switch : public Control {
public:
    Switch(std::string name, bool on = false);

    void SetOn(bool on);
    bool IsOn() const { return m_on; }

    bool TakesPointer() const override { return true; }
    void OnRelease(Point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    bool m_on;
};

}  // namespace X
