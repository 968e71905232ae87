/*
 * Builds and runs the login page of the login window. Fill loads the saved accounts into m_saved
 * and presets the account box. When that box names an account with a remembered password, its
 * edits put the placeholder into the password box, and RecordToSubmit turns the placeholder back
 * into an empty password. Submit checks the input, makes the page busy and calls the flow's Login.
 * The window later calls OnLoginFailed or OnCancelled, which clear the busy state and re-arm
 * Cancel. The account and partner popups pass row choices to OnAccountRow and OnPartnerRow, which
 * edit the boxes or post commands to the UI command window.
 */
#include "ui/windows/LoginPage.h"

#include "common/SecretText.h"
#include "nimbo/Display.h"
#include "nimbo/System.h"
#include "ui/toolkit/BusyAnimation.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/HotArea.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Link.h"
#include "ui/toolkit/Make.h"
#include "ui/toolkit/Panel.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PopupMenu.h"
#include "ui/windows/AccountDisplayName.h"
#include "ui/windows/InputCheck.h"
#include "ui/windows/LoginWnd.h"
#include "ui/windows/SavedAccountList.h"
#include "ui/windows/UiCommands.h"

namespace X {

namespace {

constexpr int kBoxLeft = 86;
constexpr int kBoxWidth = 194;
constexpr int kBoxHeight = 33;
// The drop arrow sits over the account box's right end; the box's right padding of 22 keeps text
// from running under it.
constexpr int kArrowWidth = 25;
constexpr int kSubmitWidth = 120;
constexpr int kMenuWidth = 188;

Label& GreyLabel(Control& page, const std::string& name, std::u16string text, int x, int y) {
    Label& label = Make<Label>(page, Placement::LeftTop(x, y, 60, 16), name, std::move(text));
    label.SetColor(Colors::kSecondaryText);
    return label;
}

}  // namespace

// Shown in the password box for a remembered password; RecordToSubmit clears it before sending
// when the account has one.
const std::u16string CLoginPage::kPlaceholder(8, u'\u25CF');

CLoginPage::CLoginPage(CLoginWnd& window)
    : m_window(window), m_clock([] { return GetTickCount64(); }) {}

CLoginPage::~CLoginPage() = default;

void CLoginPage::Build(Control& page) {
    Panel& logo = Make<Panel>(page, Placement::LeftTop(92, 43, 96, 22), "logo");
    Make<PictureBox>(logo, Placement::LeftTop(0, 1, 20, 20), "logoMark", Pictures::kLogo);
    Make<Label>(logo, Placement::LeftTop(26, 0, 70, 22), "logoText", u"云朵帐号")
        .SetFont({Font::kDefaultFamily, 15, true});
    m_partner = &Make<PictureButton>(page, Placement::LeftTop(194, 39, 86, 26), "partner",
                                     Pictures::kButtonSecondary, u"合作帐号");
    m_partner->SetTextColor(Colors::kText, Colors::kSecondaryText);
    m_partner->SetFont(Font::Small());
    m_partner->SetNineGrid(Pictures::kButtonGrid);
    Label& marker =
        Make<Label>(page, Placement::LeftTop(146, 11, 100, 20), "newMarker", u"新：合作帐号登录");
    marker.SetFont(Font::Small());
    marker.SetColor(Colors::kWhite);
    marker.SetAlign(TextAlign::Center);
    marker.SetBackgroundColor(Colors::kOrange, 10);
    // The partner marker shows only when the flow asks for it.
    marker.SetVisible(m_window.Flow().ShowsPartnerMarker());

    m_error = &Make<Label>(page, Placement::LeftTop(91, 65, 190, 18), "error");
    m_error->SetColor(Colors::kError);

    GreyLabel(page, "accountLabel", u"帐号", 45, 96);
    m_account =
        &Make<EditBox>(page, Placement::LeftTop(kBoxLeft, 87, kBoxWidth, kBoxHeight), "account");
    m_account->SetPadding({8, 4, 22, 4});
    m_account->SetCueText(u"邮箱 / 用户名");
    m_arrow = &Make<HotArea>(
        page, Placement::LeftTop(kBoxLeft + kBoxWidth - kArrowWidth, 87, kArrowWidth, kBoxHeight),
        "accountArrow", Pictures::kDropArrow);
    GreyLabel(page, "passwordLabel", u"密码", 45, 140);
    m_password =
        &Make<EditBox>(page, Placement::LeftTop(kBoxLeft, 132, kBoxWidth, kBoxHeight), "password");
    m_password->SetPadding({8, 4, 4, 4});
    m_password->SetPassword(true);
    m_account->SetNext(m_password);
    m_password->SetNext(m_account);

    m_remember =
        &Make<CheckBox>(page, Placement::LeftTop(kBoxLeft, 177, 16, 16), "remember", u"", true);
    m_rememberLabel =
        &Make<Label>(page, Placement::LeftTop(102, 173, 60, 20), "rememberLabel", u"记住密码");
    // The label starts where the box ends; its text keeps a gap from the box.
    m_rememberLabel->SetPadding({4, 0, 0, 0});
    // Clicking the label toggles the checkbox in OnEvent.
    m_rememberLabel->SetClickable(true);

    m_submit =
        &Make<PictureButton>(page, Placement::LeftTop(kBoxLeft, 205, kSubmitWidth, kBoxHeight),
                             "submit", Pictures::kButtonPrimary, u"登  录");
    m_submit->SetFont({Font::kDefaultFamily, 14, true});
    m_submit->SetNineGrid(Pictures::kButtonGrid);
    m_spinner = &Make<BusyAnimation>(page, Placement::LeftTop(kBoxLeft + 14, 213, 16, 16), "busy");
    m_spinner->SetVisible(false);
    m_findPassword =
        &Make<Link>(page, Placement::RightTop(30, 212, 52, 20), "findPassword", u"找回密码");
    // Cancel takes the same spot as find-password; SetBusy shows exactly one of them.
    m_cancel = &Make<Link>(page, Placement::RightTop(30, 212, 52, 20), "cancel", u"取消");
    m_cancel->SetVisible(false);

    Make<Panel>(page, Placement::LeftTop(32, 296, 245, 1), "stripRule")
        .SetBackgroundColor(Colors::kHairline);
    Label& question =
        Make<Label>(page, Placement::LeftBottom(48, 36, 120, 24), "footLogo", u"还没有云朵帐号？");
    question.SetColor(Colors::kSecondaryText);
    Label& toEnrol =
        Make<Label>(page, Placement::RightBottom(50, 36, 80, 24), "toEnrol", u"免费注册 ›");
    toEnrol.SetColor(Colors::kAccent);
    toEnrol.SetAlign(TextAlign::Right);
    toEnrol.SetCursor(IDC_HAND);
    m_strip = &Make<HotArea>(page, Placement::LeftTop(32, 296, 245, 50), "switchStrip");
}

void CLoginPage::Fill() {
    ILoginFlow& flow = m_window.Flow();
    const bool loggedIn = flow.IsLoggedIn();
    const LoginResultInfo current = flow.CurrentAccount();
    // When logged out, the text "0" is passed in place of the current zid.
    m_saved = CSavedAccountList::Build(flow.SavedAccounts(), loggedIn ? current.orbZid : u"0");
    m_password->SetText({});
    m_account->SetText({});
    ShowError({});
    ShowRequest& request = m_window.PresetRequest();
    if (!request.presetAccount.empty()) {
        // The account goes in before the password because the account's change handler rewrites
        // the password box; in the other order the preset password would be overwritten.
        m_account->SetText(request.presetAccount);
        if (!request.presetPassword.empty()) {
            m_password->SetText(request.presetPassword);
        }
        // A preset is used once; clearing it keeps the next Fill from reusing it.
        request.presetAccount.clear();
        request.presetPassword.clear();
        return;
    }
    // Without a preset, Choose picks the entry to show; when it picks none, both boxes stay empty.
    if (const auto chosen = CSavedAccountList::Choose(m_saved, loggedIn, current.userName)) {
        // The account box's change puts the placeholder in for a remembered password.
        m_account->SetText(m_saved[*chosen].userName);
    }
}

EditBox& CLoginPage::BoxForTyping() {
    // Typing goes to the password box only when an account is filled in and the password is empty;
    // otherwise it goes to the account box.
    return !m_account->Text().empty() && m_password->Text().empty() ? *m_password : *m_account;
}

// A pointer over the window means the user is about to click into it: the keyboard is left
// where it is.
void CLoginPage::OnWindowFocus(bool pageShown) {
    // The first call marks the start; focus is moved only within kFirstFocusMs of it and only
    // while the page is shown.
    const uint64_t now = m_clock();
    if (!m_firstFocus) {
        m_firstFocus = now;
    }
    if (!pageShown || now - *m_firstFocus >= kFirstFocusMs) {
        return;
    }
    POINT pointer{};
    GetCursorPos(&pointer);
    if (m_window.ScreenRect().Contains({pointer.x, pointer.y})) {
        return;
    }
    m_window.SetFocusControl(&BoxForTyping());
}

const LoginInfoRecord* CLoginPage::SavedWithPassword(const std::u16string& name) const {
    const LoginInfoRecord* entry = CSavedAccountList::Find(m_saved, name);
    // Saved entries whose isSavePass is 0 count as having no password.
    return entry != nullptr && entry->isSavePass != 0 ? entry : nullptr;
}

void CLoginPage::OnEvent(const Event& event) {
    Control* source = event.source;
    if (event.kind == EventKind::TextChanged) {
        if (source == m_account) {
            OnAccountChanged();
        } else if (source == m_password) {
            OnPasswordChanged();
        }
        return;
    }
    if (event.kind != EventKind::Click) {
        return;
    }
    if (source == m_submit) {
        Submit();
    } else if (source == m_arrow) {
        OpenAccountMenu();
    } else if (source == m_rememberLabel) {
        m_remember->SetChecked(!m_remember->IsChecked());
    } else if (source == m_cancel) {
        Cancel();
    } else if (source == m_findPassword) {
        m_window.Flow().PostCommand(UiCommand::kFindPassword, 0,
                                    reinterpret_cast<LPARAM>(m_window.Handle()));
    } else if (source == m_partner) {
        OpenPartnerMenu();
    } else if (source == m_strip && !m_busy) {
        // The strip does nothing while a login runs.
        m_window.SlideFrom(0, event.id + 32 <= 153 ? 2 : 3);
    }
}

void CLoginPage::OnAccountChanged() {
    // A saved account with a remembered password gets the placeholder; any other text, including a
    // partial name, empties the password box.
    m_password->SetText(SavedWithPassword(m_account->Text()) != nullptr ? kPlaceholder
                                                                        : std::u16string());
}

void CLoginPage::OnPasswordChanged() {
    // The placeholder gets its own colour; any other text, typed or empty, uses the edit box's
    // normal colour.
    m_password->SetTextColor(m_password->Text() == kPlaceholder ? kPlaceholderColor
                                                                : EditBox::kTextColor);
}

void CLoginPage::OpenAccountMenu() {
    // No menu opens without saved accounts or while a login runs.
    if (m_saved.empty() || m_busy) {
        return;
    }
    std::vector<MenuRow> rows;
    // Stays 0 when the typed name matches no saved entry, so no row is preselected; with duplicate
    // names the last match wins.
    int selected = 0;
    for (size_t i = 0; i < m_saved.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        rows.push_back(
            {id, CAccountDisplayName::Name(m_saved[i].userName), Pictures::kIconUser, true});
        if (m_saved[i].userName == m_account->Text()) {
            selected = id;
        }
    }
    if (!m_accountMenu) {
        m_accountMenu = std::make_unique<PopupMenu>();
    }
    const Rect window = m_window.ScreenRect();
    const Rect box = m_account->Bounds().Offset(window.x + 1, window.y - 4);
    m_accountMenu->Open(m_window.Handle(), box, kBoxWidth - 2, std::move(rows), selected,
                        [this](const Event& event) { OnAccountRow(event); });
}

void CLoginPage::OnAccountRow(const Event& event) {
    // Row ids are 1-based; an id of 0 wraps to a huge size_t and fails both bounds checks.
    const size_t index = static_cast<size_t>(event.id - 1);
    if (event.kind == EventKind::RowChosen && index < m_saved.size()) {
        m_account->SetText(m_saved[index].userName);
        m_password->SetText({});
        ShowError({});
        // Clearing the password after setting the account removes any placeholder the change
        // handler put in, so a menu choice always asks for the password.
        m_window.SetFocusControl(m_password);
    } else if (event.kind == EventKind::RowButton && index < m_saved.size()) {
        const LoginInfoRecord& entry = m_saved[index];
        auto request = std::make_unique<DeleteAccountRequest>();
        request->userName = entry.userName;
        request->displayName = CAccountDisplayName::WithPartner(entry.userName, entry.accountType);
        request->accountType = entry.accountType;
        request->zid = entry.orbZid;
        request->page = m_window.Handle();
        // Ownership passes to the UI command window only when the post succeeds; otherwise the
        // unique_ptr frees the request here.
        if (m_window.Flow().PostCommand(UiCommand::kDeleteAccount, 0,
                                        reinterpret_cast<LPARAM>(request.get()))) {
            request.release();  // the UI command window frees it
        }
        if (m_accountMenu) {
            m_accountMenu->Close();
        }
    }
}

void CLoginPage::OpenPartnerMenu() {
    if (!m_partnerMenu) {
        m_partnerMenu = std::make_unique<PopupMenu>();
    }
    const Rect window = m_window.ScreenRect();
    const Rect button = m_partner->Bounds().Offset(window.x, window.y);
    m_partnerMenu->Open(
        m_window.Handle(), button, 120,
        {{kWeibo, u"微博", 0, false}, {kRenRen, u"人人", 0, false}, {kFetion, u"飞信", 0, false}},
        0, [this](const Event& event) { OnPartnerRow(event); });
}

void CLoginPage::OnPartnerRow(const Event& event) {
    if (event.kind != EventKind::RowChosen) {
        return;
    }
    m_window.Flow().PostCommand(UiCommand::kPartnerLogin, static_cast<WPARAM>(event.id), 0);
    // The login window closes once partner login is handed to the UI command window.
    m_window.Close(false, true);
}

LoginInfoRecord CLoginPage::RecordToSubmit() const {
    const std::u16string& account = m_account->Text();
    const LoginInfoRecord* entry = CSavedAccountList::Find(m_saved, account);
    // Starting from the saved entry keeps its other stored fields; an unknown name starts from a
    // default record.
    LoginInfoRecord record = entry != nullptr ? *entry : LoginInfoRecord();
    record.userName = account;
    record.password = m_password->Text();
    // The placeholder stands for the remembered password: the saved cookies log in instead.
    if (record.password == kPlaceholder && SavedWithPassword(account) != nullptr) {
        record.password.clear();
    }
    // Typed logins always go out as account type 1, whatever the saved entry held.
    record.accountType = 1;
    record.isSavePass = m_remember->IsChecked() ? 1 : 0;
    return record;
}

void CLoginPage::Submit() {
    // Ignored while busy or while the shake plays.
    if (m_busy || m_window.GetShake().IsRunning()) {
        return;
    }
    const std::u16string failure = CInputCheck::Login(
        m_account->Text(), m_password->Text(), SavedWithPassword(m_account->Text()) != nullptr);
    if (!failure.empty()) {
        ShowError(failure);
        m_window.Shake(nullptr);
        return;
    }
    ShowError({});
    LoginResultInfo record(RecordToSubmit());
    // Arms Cancel for this attempt; Cancel disarms it after one post until an outcome re-arms it.
    m_cancelArmed = true;
    SetBusy(true);
    m_window.Flow().Login(record, reinterpret_cast<intptr_t>(m_window.Handle()));
    // Wipes the password in the local record after Login returns; the boxes keep their text.
    CSecretText::WipeString(record.password);
}

void CLoginPage::SetBusy(bool busy) {
    m_busy = busy;
    if (busy) {
        m_spinner->SetVisible(true);
        m_spinner->Start(Pictures::kBusyWhite, 4, 200, 0);
    } else {
        m_spinner->Stop();
        m_spinner->SetVisible(false);
    }
    m_submit->SetText(busy ? u"登录中" : u"登  录");
    SetInputsEnabled(!busy);
    m_window.EnableClose(!busy);
    // Find-password and cancel share one spot; a busy page shows cancel.
    m_findPassword->SetVisible(!busy);
    m_cancel->SetVisible(busy);
}

void CLoginPage::SetInputsEnabled(bool enabled) {
    for (Control* control : {static_cast<Control*>(m_submit), static_cast<Control*>(m_account),
                             static_cast<Control*>(m_password), static_cast<Control*>(m_remember),
                             static_cast<Control*>(m_rememberLabel), m_arrow, m_strip,
                             static_cast<Control*>(m_partner)}) {
        control->SetEnabled(enabled);
    }
}

void CLoginPage::Cancel() {
    if (!m_cancelArmed) {
        return;
    }
    m_cancelArmed = false;
    m_window.Flow().PostCommand(UiCommand::kCancelLogin, 0, 0);
}

void CLoginPage::OnCancelled() {
    m_cancelArmed = true;
    SetBusy(false);
}

void CLoginPage::OnLoginFailed(int errorCode) {
    m_cancelArmed = true;
    SetBusy(false);
    // Codes 1 and 4 also move focus to the password box; every failure shows its text in the error
    // label.
    if (errorCode == 1 || errorCode == 4) {
        m_window.SetFocusControl(m_password);
    }
    m_window.ShowFailure(*m_error, errorCode);
}

void CLoginPage::ShowError(const std::u16string& text) {
    m_error->SetText(text);
}

const std::u16string& CLoginPage::ErrorText() const {
    return m_error->Text();
}

}  // namespace X
