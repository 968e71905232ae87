// A check box: a box picture with off and on states (hover and disabled too) and a text; a click
// toggles it and raises Click. UI thread.
#pragma once

#include "ui/toolkit/Control.h"
#include "ui/toolkit/Font.h"

namespace X {

class CheckBox : public Control {
public:
    CheckBox(std::string name, std::u16string text, bool checked = false);

    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    void SetText(std::u16string text);

    bool TakesPointer() const override { return true; }
    void OnRelease(Point, bool inside) override;
    void Paint(Canvas& canvas) override;

private:
    std::u16string m_text;
    bool m_checked;
};

}  // namespace X
