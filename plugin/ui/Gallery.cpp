/*
 * Opens the demo window, its account drop-list menu and a message box, and saves each one as a PNG
 * in a folder. The paths that were written are returned in order. The toolkit's process state is
 * set up only if it was not already running, and only that case tears it down afterwards.
 */
#include "ui/Gallery.h"

#include "nimbo/Display.h"
#include "nimbo/MessageBox.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"
#include "ui/DemoWindow.h"
#include "ui/DropList.h"
#include "ui/Gl.h"
#include "ui/MessageBoxWnd.h"
#include "ui/PopupMenu.h"

namespace X {

namespace {

// The window is painted before capture so the file shows its current look. A failed write is
// logged and skipped, so saved lists only files that exist.
void SaveShot(Window& window, const std::string& folder, std::vector<std::string>& saved) {
    window.PaintNow();
    const std::string path = folder + "/" + window.Name() + ".png";
    if (nimbo::SaveWindowPng(window.Handle(), path)) {
        saved.push_back(path);
    } else {
        DIAG_LOG(2, u"X::Gallery::Save失败，无法写入%s！", nimbo::Utf8ToWide(path).c_str());
    }
}

}  // namespace

std::vector<std::string> Gallery::Save(const std::string& folder, HMODULE module) {
    std::vector<std::string> saved;
    // An already running toolkit is neither set up again nor shut down here.
    const bool ownState = !gl::IsInitialised();
    if (ownState && !gl::Init(module)) {
        return saved;
    }
    if (gl::HasDisplay()) {
        DemoWindow demo;
        if (demo.Build(nullptr)) {
            demo.Show();
            SaveShot(demo, folder, saved);
            // The menu is asked for only after Open, and each step is null-checked, so a missing
            // control or menu just skips that shot.
            if (auto* accounts = demo.Get<DropList>("accounts")) {
                accounts->Open();
                if (PopupMenu* menu = accounts->Menu()) {
                    SaveShot(*menu, folder, saved);
                    menu->Close();
                }
            }
        }
        MessageBoxWnd box(
            u"备份已完成。收藏夹、浏览器设置和保存的密码都已上传到你的云朵帐号，"
            u"可以在其他电脑上恢复。",
            u"手动备份", MB_OKCANCEL | MB_ICONINFORMATION);
        if (box.Build(nullptr)) {
            box.Show();
            SaveShot(box, folder, saved);
        }
    }
    if (ownState) {
        gl::Exit();
    }
    return saved;
}

}  // namespace X
