// The toolkit's demonstration window: every control kind with sample content, in the plug-in's
// look, for the gallery, the window tests and the benchmark. UI thread.
#pragma once

#include "ui/toolkit/Window.h"

namespace X {

class DemoWindow final : public Window {
public:
    static constexpr int kWidth = 695;
    static constexpr int kHeight = 416;

    DemoWindow();

    bool Build(HWND owner);

protected:
    void OnCreate() override;
    void OnEvent(const Event& event) override;

private:
    void AddHeader(Control& root);
    void AddAccountColumn(Control& root);
    void AddStatusColumn(Control& root);
};

}  // namespace X
