/*
 * Saves PNG screenshots of every plug-in window that has sample content, and returns the paths
 * written in order. Save sets up the toolkit only if no one else has, and skips all windows when
 * there is no display. It then shoots the demo window, its account menu and a tooltip, the login
 * windows backed by a sample flow, and a message box. Each window is painted before capture. A
 * failed write is logged and left out of the list.
 */
#include "ui/gallery/Gallery.h"

#include "nimbo/Display.h"
#include "nimbo/MessageBox.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"
#include "tasks/LoginTaskRecord.h"
#include "ui/gallery/DemoWindow.h"
#include "ui/gallery/SampleLoginFlow.h"
#include "ui/toolkit/DropList.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/MessageBoxWnd.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/PopupMenu.h"
#include "ui/toolkit/TooltipWnd.h"
#include "ui/windows/EnrolPage.h"
#include "ui/windows/LoginPage.h"
#include "ui/windows/LoginWnd.h"
#include "ui/windows/PictureCodeWnd.h"
#include "ui/windows/VerifyPasswordWnd.h"

namespace X {

namespace {

void SaveShot(Window& window, const std::string& folder, std::vector<std::string>& saved,
              const std::string& stem = {}) {
    window.PaintNow();
    // A non-empty stem replaces the window name in the file name, so one window can be saved in
    // several states without overwriting itself.
    const std::string path = folder + "/" + (stem.empty() ? window.Name() : stem) + ".png";
    if (nimbo::SaveWindowPng(window.Handle(), path)) {
        saved.push_back(path);
    } else {
        DIAG_LOG(2, u"X::Gallery::Save失败，无法写入%s！", nimbo::Utf8ToWide(path).c_str());
    }
}

// The login window on both pages (the registration page with its completion list and a failed
// check), with the promotion, and its two dialogs.
void SaveLoginWindows(const std::string& folder, std::vector<std::string>& saved) {
    // One sample flow serves every window below. Each window sits in its own block and is
    // destroyed before the next one opens.
    CSampleLoginFlow flow;
    {
        CLoginWnd login(flow, ShowRequest{});
        if (login.Build()) {
            login.Show();
            SaveShot(login, folder, saved);
            login.ShowPageOf(ShowRequest::kEnrolPage);
            // The partial address ends at "@", so UpdateSuggestions can offer completions. The
            // list exists only then, which is why it is null-checked.
            login.EnrolPage().EmailBox().SetText(u"lin.wei@");
            login.EnrolPage().UpdateSuggestions();
            if (PopupMenu* list = login.EnrolPage().SuggestionList()) {
                SaveShot(*list, folder, saved, "EmailSuggestions");
                list->Close();
            }
            // A full address is typed and submitted so the enrol page is shot after its check has
            // run.
            login.EnrolPage().EmailBox().SetText(u"lin.wei@163");
            login.EnrolPage().Submit();
            // The shake is stopped before capture, so the saved picture does not depend on how far
            // it had run.
            login.GetShake().Stop();
            SaveShot(login, folder, saved, "LoginWnd-enrol");
        }
    }
    {
        // A second login window is opened with the promotion type and flag, and saved under its
        // own stem.
        ShowRequest request;
        request.type = ShowRequest::kEnrolPromotion;
        request.promotion = true;
        CLoginWnd promotion(flow, request);
        if (promotion.Build()) {
            promotion.Show();
            SaveShot(promotion, folder, saved, "LoginWnd-promotion");
        }
    }
    {
        LoginTaskRecord record;
        const std::string_view picture = FindPictureResource(Pictures::kSamplePictureCode);
        // The sample picture is copied from the resources into a task record, and the picture-code
        // window adopts it after Build.
        record.SetPicture(picture.data(), static_cast<int>(picture.size()));
        CPictureCodeWnd code(flow, nullptr);
        if (code.Build()) {
            code.Adopt(record);
            code.Show();
            SaveShot(code, folder, saved);
        }
    }
    {
        // The verify dialog is filled with the flow's current account.
        CVerifyPasswordWnd verify(flow, nullptr, flow.CurrentAccount());
        if (verify.Build()) {
            verify.Show();
            SaveShot(verify, folder, saved);
        }
    }
}

// The hint of a control as it pops up when the pointer rests on the control's middle.
void SaveHint(Window& window, const std::string& control, const std::string& folder,
              std::vector<std::string>& saved) {
    // A missing control saves nothing.
    Control* target = window.FindControl(control);
    if (target == nullptr) {
        return;
    }
    const Rect screen = window.ScreenRect();
    const Rect& bounds = target->Bounds();
    TooltipWnd hint;
    // The tooltip is placed at the control's centre in screen coordinates: a window at x 100 with
    // a control at x 20, width 28, gives x 100 + 20 + 14 = 134.
    if (hint.ShowAt(
            window.Handle(), target->Tooltip(),
            {screen.x + bounds.x + bounds.width / 2, screen.y + bounds.y + bounds.height / 2})) {
        SaveShot(hint, folder, saved);
    }
}

}  // namespace

std::vector<std::string> Gallery::Save(const std::string& folder, HMODULE module) {
    std::vector<std::string> saved;
    // A toolkit that is already running is reused and left running afterwards.
    const bool ownState = !gl::IsInitialised();
    if (ownState && !gl::Init(module)) {
        return saved;
    }
    if (gl::HasDisplay()) {
        DemoWindow demo;
        if (demo.Build(nullptr)) {
            demo.Show();
            SaveShot(demo, folder, saved);
            if (auto* accounts = demo.Get<DropList>("accounts")) {
                accounts->Open();
                if (PopupMenu* menu = accounts->Menu()) {
                    SaveShot(*menu, folder, saved);
                    menu->Close();
                }
            }
            // The hint is shot after the menu is closed, so the two popups do not overlap.
            SaveHint(demo, "autoBackup", folder, saved);
        }
        // The login windows are saved even if the demo window failed to build.
        SaveLoginWindows(folder, saved);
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
