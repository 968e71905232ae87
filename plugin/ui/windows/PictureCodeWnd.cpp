/*
 * Keeps one picture-code dialog in g_dialog across calls. Run adopts a login task's record, shows
 * its PNG picture and runs a modal loop that answers kCodeTyped, kAnotherPicture or kClosed. After
 * kAnotherPicture the dialog survives, disabled and showing the loading label, and posts itself a
 * message. Once Run has returned, that message hands the record to the flow's NewPictureCode, and
 * the next Run reuses the waiting dialog. Closing it while it waits sets m_dismissed, so the next
 * Run answers kClosed and discards it.
 */
#include "ui/windows/PictureCodeWnd.h"

#include <memory>

#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "tasks/LoginTaskRecord.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Image.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Link.h"
#include "ui/toolkit/Make.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"

namespace X {

namespace {

constexpr int kShadow = Pictures::kFrameShadow;
constexpr UINT kMsgFetchPicture = WM_APP + 1;
constexpr Size kPictureSize{120, 44};

// The single dialog. Run, DestroyAll and Current reach it only through this.
std::unique_ptr<CPictureCodeWnd> g_dialog;

}  // namespace

CPictureCodeWnd::CPictureCodeWnd(ILoginFlow& flow, HWND owner)
    : Window("PictureCodeWnd"), m_flow(flow), m_requestOwner(owner) {}

CPictureCodeWnd::~CPictureCodeWnd() {
    // The handle exists only after Create succeeded in Build, which is also where the listener was
    // added.
    if (Handle() != nullptr) {
        m_flow.RemoveListener(this);
    }
    Destroy();
}

CPictureCodeWnd* CPictureCodeWnd::Current() {
    return g_dialog.get();
}

void CPictureCodeWnd::DestroyAll() {
    // A dialog inside its modal loop is left alone to finish.
    if (g_dialog && !g_dialog->IsModal()) {
        g_dialog.reset();
    }
}

int CPictureCodeWnd::Run(ILoginFlow& flow, intptr_t requester, LoginTaskRecord& record) {
    // A request that arrives while the dialog is modal only brings it forward and answers closed.
    if (g_dialog && g_dialog->IsModal()) {
        SetForegroundWindow(g_dialog->Handle());
        return kClosed;
    }
    // The user closed the dialog while the next picture was loading. This request ends as closed,
    // and the dialog goes.
    if (g_dialog && g_dialog->m_dismissed) {
        g_dialog.reset();
        return kClosed;
    }
    // Only a dialog that is waiting for its next picture is reused. Any other leftover is replaced
    // by a fresh one owned by the requester's window.
    if (!g_dialog || !g_dialog->m_waiting) {
        g_dialog.reset();
        g_dialog = std::make_unique<CPictureCodeWnd>(flow, reinterpret_cast<HWND>(requester));
        if (!g_dialog->Build()) {
            g_dialog.reset();
            return kClosed;
        }
    }
    g_dialog->Adopt(record);
    const int answer = g_dialog->RunModal();
    // Kept only after kAnotherPicture, so the next Run can reuse it.
    if (answer != kAnotherPicture) {
        g_dialog.reset();
    }
    return answer;
}

bool CPictureCodeWnd::Build() {
    if (!Create(m_requestOwner, {kWidth, kHeight})) {
        return false;
    }
    CentreOnOwner();
    m_flow.AddListener(this);
    return true;
}

void CPictureCodeWnd::OnCreate() {
    Control& root = Root();
    Label& title = Make<Label>(root, InWindow(22, 20, 200, 24), "title", u"验证码");
    title.SetFont(Font::Title());
    title.SetColor(Colors::kSecondaryText);
    Make<PictureButton>(root, Placement::RightTop(10, 10, 24, 24), "close", Pictures::kCloseButton)
        .SetNineGrid({});
    Make<Label>(root, InWindow(26, 49, 250, 18), "line");
    EditBox& code = Make<EditBox>(root, InWindow(26, 71, 247, 33), "code");
    code.SetPadding({8, 4, 4, 4});
    code.SetCueText(u"请输入图中的字符");
    PictureBox& picture = Make<PictureBox>(
        root, InWindow(29, 115, kPictureSize.width, kPictureSize.height), "picture");
    picture.SetBackgroundColor(Colors::kPanel, 4);
    Make<Label>(root, InWindow(29, 115, kPictureSize.width, kPictureSize.height), "loading",
                u"正在获取…")
        .SetAlign(TextAlign::Center);
    Make<Link>(root, Placement::RightTop(32 - kShadow, 143 - kShadow, 92, 20), "another",
               u"看不清，换一个");
    Make<PictureButton>(root, InWindow(69, 192, 72, 32), "ok", Pictures::kButtonPrimary, u"确定")
        .SetNineGrid(Pictures::kButtonGrid);
    PictureButton& cancel = Make<PictureButton>(root, InWindow(150, 192, 72, 32), "cancel",
                                                Pictures::kButtonSecondary, u"取消");
    cancel.SetNineGrid(Pictures::kButtonGrid);
    cancel.SetTextColor(Colors::kText, Colors::kSecondaryText);
    SetFocusControl(&code);
}

void CPictureCodeWnd::Adopt(LoginTaskRecord& record) {
    m_record = &record;
    m_dismissed = false;
    // The prompt line is chosen by the record's mode: the login mode gets one text, every other
    // mode the other.
    Get<Label>("line")->SetText(record.mode == LoginTaskRecord::kModeLogin
                                    ? u"要继续登录，请输入下方验证码。"
                                    : u"要进行注册，请输入下方验证码。");
    std::shared_ptr<const Image> picture;
    // A missing or empty picture clears the picture box instead of leaving the previous one.
    if (record.picture && record.pictureLength > 0) {
        picture = Image::FromPng(
            std::string_view(record.picture.get(), static_cast<size_t>(record.pictureLength)));
    }
    Get<PictureBox>("picture")->SetImage(std::move(picture));
    Get<Label>("loading")->SetVisible(false);
    Get<EditBox>("code")->SetText({});
}

int CPictureCodeWnd::RunModal() {
    // Reset for each run, so a loop ended by any means other than a button answers kClosed.
    m_answer = kClosed;
    m_waiting = false;
    SetInputsEnabled(true);
    SetFocusControl(Get<EditBox>("code"));
    DoModal();
    if (m_answer == kAnotherPicture) {
        // The window stays, without input, until the next picture arrives; the request goes to
        // the login manager once the caller has let go of it.
        m_waiting = true;
        SetInputsEnabled(false);
        Get<PictureBox>("picture")->SetImage(nullptr);
        Get<Label>("loading")->SetVisible(true);
        Show(true);
        PostMessageW(Handle(), kMsgFetchPicture, 0, 0);
    }
    return m_answer;
}

void CPictureCodeWnd::SetInputsEnabled(bool enabled) {
    for (const char* name : {"code", "ok", "another"}) {
        if (Control* control = FindControl(name)) {
            control->SetEnabled(enabled);
        }
    }
}

void CPictureCodeWnd::Confirm() {
    // While waiting outside a modal loop, Enter must not store a code or end a loop that is not
    // running.
    if (!IsModal() && m_waiting) {
        return;
    }
    const std::u16string& code = Get<EditBox>("code")->Text();
    // m_record is null once the record has gone to the flow; the code is then not stored anywhere.
    if (m_record != nullptr) {
        m_record->typedCode = code;
    }
    m_answer = kCodeTyped;
    // Run returns m_answer, not this modal result.
    EndModal(kResultOk);
}

void CPictureCodeWnd::AskForAnotherPicture() {
    m_answer = kAnotherPicture;
    EndModal(kResultCancel);
}

void CPictureCodeWnd::OnEvent(const Event& event) {
    if (event.kind != EventKind::Click || event.source == nullptr) {
        return;
    }
    const std::string& name = event.source->Name();
    if (name == "ok") {
        Confirm();
    } else if (name == "another") {
        AskForAnotherPicture();
    } else if (name == "cancel" || name == "close") {
        OnCloseRequest();
    }
}

void CPictureCodeWnd::OnCloseRequest() {
    m_answer = kClosed;
    if (IsModal()) {
        EndModal(kResultCancel);
        return;
    }
    // Closed while the next picture is on its way: that request ends as closed.
    m_dismissed = true;
    Hide();
}

bool CPictureCodeWnd::OnDefaultKey() {
    Confirm();
    return true;
}

LRESULT CPictureCodeWnd::OnAppMessage(UINT message, WPARAM, LPARAM) {
    // The record is detached before it is handed over. A later message or Confirm then finds
    // m_record null and leaves the record alone.
    if (message == kMsgFetchPicture && m_waiting && m_record != nullptr) {
        LoginTaskRecord* record = m_record;
        m_record = nullptr;
        m_flow.NewPictureCode(record);
    }
    return 0;
}

void CPictureCodeWnd::OnLoginEnd(intptr_t) {
    // A login or registration end while not modal clears both flags and hides the dialog, so the
    // next Run builds a fresh one.
    if (!IsModal()) {
        m_waiting = false;
        m_dismissed = false;
        Hide();
    }
}

void CPictureCodeWnd::OnEnrolEnd(intptr_t) {
    // A registration end is treated exactly like a login end.
    OnLoginEnd(0);
}

}  // namespace X
