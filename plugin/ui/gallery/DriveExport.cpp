// The scripted-input exports: thin doors into the open windows of the toolkit.
#include "DovezIduve3/DriveExport.h"

#include <algorithm>
#include <cstring>

#include "nimbo/Display.h"
#include "ui/windows/LoginWnd.h"
#include "ui/windows/PictureCodeWnd.h"
#include "ui/windows/VerifyPasswordWnd.h"

namespace {

// The picture-code window wins only if it is shown. The verify window is chosen whenever one
// exists, even if hidden. The login window counts only if it is shown. With none of these, the
// result is null.
X::Window* TopWindow() {
    X::CPictureCodeWnd* pictureCode = X::CPictureCodeWnd::Current();
    if (pictureCode != nullptr && pictureCode->IsShown()) {
        return pictureCode;
    }
    if (X::CVerifyPasswordWnd* verify = X::CVerifyPasswordWnd::Current()) {
        return verify;
    }
    X::CLoginWnd* login = X::CLoginWnd::Current();
    return login != nullptr && login->IsShown() ? login : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) intptr_t NimboTopWindow(char* kind,
                                                                          int32_t kindSize) {
    X::Window* window = TopWindow();
    if (kind != nullptr && kindSize > 0) {
        const std::string name = window != nullptr ? window->Name() : std::string();
        // The name is cut to leave room for the terminator: kindSize 5 and name "LoginWnd" give
        // "Logi". With no window the buffer receives an empty string.
        const size_t length = std::min(name.size(), static_cast<size_t>(kindSize - 1));
        std::memcpy(kind, name.data(), length);
        kind[length] = '\0';
    }
    // The window's handle is returned as an integer, and 0 means no top window.
    return window != nullptr ? reinterpret_cast<intptr_t>(window->Handle()) : 0;
}

extern "C" __attribute__((visibility("default"))) int32_t NimboDriveControl(const char* name,
                                                                            int32_t action,
                                                                            int32_t rect[4]) {
    using namespace DovezIduve3;
    X::Window* window = TopWindow();
    if (window == nullptr || name == nullptr) {
        return kDriveNoWindow;
    }
    X::Control* control = window->FindShown(name);
    if (control == nullptr) {
        return kDriveNoControl;
    }
    // Focus needs a control that is both focusable and live. The native window is focused first,
    // then the control inside it.
    if (action == kDriveFocus) {
        if (!control->IsFocusable() || !control->IsLive()) {
            return kDriveNotFocusable;
        }
        SetFocus(window->Handle());
        window->SetFocusControl(control);
        return kDriveDone;
    }
    // Every other action paints first so the bounds are current, then reports them. rect must have
    // room for four values.
    window->PaintNow();
    const X::Rect screen = window->ScreenRect();
    const X::Rect bounds = control->Bounds();
    if (rect != nullptr) {
        // The bounds are relative to the window, so the window's screen origin is added to give
        // left, top, right and bottom on screen.
        rect[0] = screen.x + bounds.x;
        rect[1] = screen.y + bounds.y;
        rect[2] = screen.x + bounds.Right();
        rect[3] = screen.y + bounds.Bottom();
    }
    // A control that is not live still has its rect filled, but reports disabled.
    return control->IsLive() ? kDriveDone : kDriveDisabled;
}
