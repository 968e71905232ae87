/*
 * A modal dialog that asks for the current account's password and passes it to the login flow to
 * be checked again. Run keeps to one dialog at a time through the file-level g_open pointer. Build
 * claims that pointer and registers the dialog as a flow listener; the destructor undoes both.
 * Confirm locks the controls and starts the check. The flow's OnLoginEnd callback records the
 * outcome and ends the modal loop, and Run then reports a failure in a message box.
 */
#include "ui/windows/VerifyPasswordWnd.h"

#include "common/SecretText.h"
#include "nimbo/Display.h"
#include "nimbo/MessageBox.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Make.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/windows/AccountDisplayName.h"

namespace X {

namespace {

// The frame shadow's size, subtracted from the right-bottom offsets of the OK and Cancel buttons
// so their visible edges line up with the layout.
constexpr int kShadow = Pictures::kFrameShadow;
// The one built dialog. Build sets it, and only that dialog's destructor clears it; Run and Build
// check it to refuse a second instance.
CVerifyPasswordWnd* g_open = nullptr;

}  // namespace

CVerifyPasswordWnd::CVerifyPasswordWnd(ILoginFlow& flow, HWND owner, LoginResultInfo account)
    : Window("VerifyPasswordWnd"),
      m_flow(flow),
      m_requestOwner(owner),
      m_account(std::move(account)) {}

CVerifyPasswordWnd::~CVerifyPasswordWnd() {
    // Only the dialog that registered in Build unregisters, so a dialog whose Build was refused
    // leaves the open one's slot and listener alone.
    if (g_open == this) {
        g_open = nullptr;
        m_flow.RemoveListener(this);
    }
    Destroy();
}

CVerifyPasswordWnd* CVerifyPasswordWnd::Current() {
    return g_open;
}

int CVerifyPasswordWnd::Run(ILoginFlow& flow, HWND owner, const LoginResultInfo& account) {
    if (g_open != nullptr) {
        // A second request brings the open dialog forward instead of stacking another.
        SetForegroundWindow(g_open->Handle());
        return kAlreadyOpen;
    }
    // The dialog lives on this stack frame, so returning destroys it and frees g_open for the next
    // request.
    CVerifyPasswordWnd dialog(flow, owner, account);
    if (!dialog.Build()) {
        return 0;
    }
    // OnLoginEnd always ends with kResultOk, so a failed check also returns 1; the message box is
    // what tells the user.
    const bool ok = dialog.DoModal() == kResultOk;
    if (ok && dialog.Failed()) {
        MessageBoxW(owner, dialog.FailureText().c_str(), u"验证失败", MB_OK | MB_ICONWARNING);
    }
    return ok ? 1 : 0;
}

bool CVerifyPasswordWnd::Build() {
    if (g_open != nullptr || !Create(m_requestOwner, {kWidth, kHeight})) {
        return false;
    }
    CentreOnOwner();
    // Claimed only after Create succeeded, so the destructor's cleanup matches a real
    // registration.
    g_open = this;
    m_flow.AddListener(this);
    return true;
}

void CVerifyPasswordWnd::OnCreate() {
    Control& root = Root();
    Make<Label>(root, InWindow(22, 18, 200, 24), "title", u"验证登录信息").SetFont(Font::Title());
    Make<PictureButton>(root, Placement::RightTop(10, 10, 24, 24), "close", Pictures::kCloseButton)
        .SetNineGrid({});
    Make<Label>(root, InWindow(28, 53, 64, 18), "accountCaption", u"当前帐号为")
        .SetColor(Colors::kSecondaryText);
    Label& name = Make<Label>(root, InWindow(91, 53, 210, 18), "accountName",
                              CAccountDisplayName::Name(m_account.userName));
    name.SetFont({Font::kDefaultFamily, Font::kDefaultSize, true});
    name.SetTooltip(CAccountDisplayName::WithPartner(m_account.userName, m_account.accountType));
    Make<Label>(root, InWindow(28, 71, 280, 18), "hint", u"要继续操作，请输入密码进行验证。")
        .SetColor(Colors::kSecondaryText);
    EditBox& password = Make<EditBox>(root, InWindow(28, 93, 274, 33), "password");
    password.SetPadding({8, 4, 4, 4});
    password.SetPassword(true);
    password.SetCueText(u"密码");
    PictureButton& ok =
        Make<PictureButton>(root, Placement::RightBottom(108 - kShadow, 17 - kShadow, 72, 32), "ok",
                            Pictures::kButtonPrimary, u"确定");
    ok.SetNineGrid(Pictures::kButtonGrid);
    // OnEvent enables it once the password box holds text.
    ok.SetEnabled(false);
    PictureButton& cancel =
        Make<PictureButton>(root, Placement::RightBottom(28 - kShadow, 17 - kShadow, 72, 32),
                            "cancel", Pictures::kButtonSecondary, u"取消");
    cancel.SetNineGrid(Pictures::kButtonGrid);
    cancel.SetTextColor(Colors::kText, Colors::kSecondaryText);
    SetFocusControl(&password);
}

void CVerifyPasswordWnd::OnEvent(const Event& event) {
    if (event.source == nullptr) {
        return;
    }
    const std::string& name = event.source->Name();
    if (event.kind == EventKind::TextChanged && name == "password") {
        // Follows the box's emptiness: typing enables OK and clearing the box disables it again.
        Get<PictureButton>("ok")->SetEnabled(!Get<EditBox>("password")->Text().empty());
    } else if (event.kind == EventKind::Click && name == "ok") {
        Confirm();
    } else if (event.kind == EventKind::Click && (name == "cancel" || name == "close")) {
        OnCloseRequest();
    }
}

bool CVerifyPasswordWnd::OnDefaultKey() {
    // Enter goes through Confirm, which itself ignores an empty box or a check already running.
    Confirm();
    return true;
}

void CVerifyPasswordWnd::OnCloseRequest() {
    // While a check runs the dialog cannot be closed, so it stays open until OnLoginEnd ends it.
    if (!m_verifying) {
        Window::OnCloseRequest();
    }
}

void CVerifyPasswordWnd::Confirm() {
    const std::u16string& password = Get<EditBox>("password")->Text();
    if (m_verifying || password.empty()) {
        return;
    }
    // The flow's current account supplies the record, not m_account; only its password is
    // replaced.
    LoginResultInfo record = m_flow.CurrentAccount();
    record.password = password;
    m_verifying = true;
    // Every input stays locked until the answer comes; a repeated Confirm is already stopped by
    // m_verifying.
    for (const char* name : {"password", "ok", "cancel", "close"}) {
        FindControl(name)->SetEnabled(false);
    }
    // The window handle travels as the request's tag; OnLoginEnd ignores its argument.
    m_flow.Verify(record, reinterpret_cast<intptr_t>(Handle()));
    // The local copy of the password is wiped right after the call; the edit box still holds its
    // text.
    CSecretText::WipeString(record.password);
}

std::u16string CVerifyPasswordWnd::FailureText() const {
    return u"由于验证失败，" + CAccountDisplayName::Name(m_account.userName) +
           u"\r\n将会退出。您可以点击头像再次登录。";
}

void CVerifyPasswordWnd::OnLoginEnd(intptr_t) {
    // Login endings that this dialog did not start are ignored.
    if (!m_verifying) {
        return;
    }
    m_verifying = false;
    // Any nonzero error code from the flow counts as a failed check.
    m_failed = m_flow.LastErrorCode() != 0;
    EndModal(kResultOk);
}

}  // namespace X
