/*
 * Builds and runs the registration page inside the login window. Build creates the controls and
 * keeps pointers to those it later reads or toggles; OnEvent and OnKey route input to Submit, the
 * completion popup or the slide back to the login page. The first edit of the e-mail box starts a
 * repeating timer whose ticks refresh the popup from CEmailSuggestions, with m_lastSeen stopping
 * repeats for unchanged text. Submit checks the input, disables the page and calls the flow's
 * Enrol; OnEnrolEnd counts usage and, on failure, re-enables the page and shows the error.
 */
#include "ui/windows/EnrolPage.h"

#include "nimbo/Display.h"
#include "ui/toolkit/BusyAnimation.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/HotArea.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Make.h"
#include "ui/toolkit/Panel.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PopupMenu.h"
#include "ui/toolkit/TimerService.h"
#include "ui/windows/EmailSuggestions.h"
#include "ui/windows/InputCheck.h"
#include "ui/windows/LoginWnd.h"
#include "ui/windows/UiCommands.h"

namespace X {

namespace {

constexpr int kBoxLeft = 86;
constexpr int kBoxWidth = 194;
constexpr int kBoxHeight = 33;

// Every box uses the same left, width and height, so the three boxes line up with the register
// button; only the top varies.
EditBox& Box(Control& page, const std::string& name, int top, std::u16string cue) {
    EditBox& box =
        Make<EditBox>(page, Placement::LeftTop(kBoxLeft, top, kBoxWidth, kBoxHeight), name);
    box.SetPadding({8, 4, 8, 4});
    box.SetCueText(std::move(cue));
    return box;
}

void GreyLabel(Control& page, const std::string& name, std::u16string text, int x, int y) {
    Make<Label>(page, Placement::LeftTop(x, y, 60, 16), name, std::move(text))
        .SetColor(Colors::kSecondaryText);
}

}  // namespace

CEnrolPage::CEnrolPage(CLoginWnd& window) : m_window(window) {}

// A zero id means the timer was never started; it is killed only while the timer service is still
// initialised.
CEnrolPage::~CEnrolPage() {
    if (m_timer != 0 && gl::IsInitialised()) {
        gl::Timers().KillTimer(m_timer);
    }
}

void CEnrolPage::Build(Control& page) {
    Panel& logo = Make<Panel>(page, Placement::LeftTop(92, 43, 120, 22), "logo");
    Make<PictureBox>(logo, Placement::LeftTop(0, 1, 20, 20), "logoMark", Pictures::kLogo);
    Make<Label>(logo, Placement::LeftTop(26, 0, 94, 22), "logoText", u"注册云朵帐号")
        .SetFont({Font::kDefaultFamily, 15, true});
    m_error = &Make<Label>(page, Placement::LeftTop(91, 65, 190, 18), "error");
    m_error->SetColor(Colors::kError);

    GreyLabel(page, "emailLabel", u"电子邮箱", 25, 96);
    m_email = &Box(page, "email", 87, u"此邮箱可用于找回密码");
    GreyLabel(page, "passwordLabel", u"密码", 45, 140);
    m_password = &Box(page, "password", 132, u"长度为6~20字符");
    m_password->SetPassword(true);
    GreyLabel(page, "confirmLabel", u"确认密码", 25, 184);
    m_confirm = &Box(page, "confirm", 177, u"再输入一次密码");
    m_confirm->SetPassword(true);
    // Tab order cycles e-mail, password, confirmation and back to e-mail.
    m_email->SetNext(m_password);
    m_password->SetNext(m_confirm);
    m_confirm->SetNext(m_email);

    m_submit = &Make<PictureButton>(page, Placement::LeftTop(kBoxLeft, 222, kBoxWidth, kBoxHeight),
                                    "submit", Pictures::kButtonPrimary, u"注  册");
    m_submit->SetFont({Font::kDefaultFamily, 14, true});
    m_submit->SetNineGrid(Pictures::kButtonGrid);
    m_spinner = &Make<BusyAnimation>(page, Placement::LeftTop(kBoxLeft + 52, 230, 16, 16), "busy");
    m_spinner->SetVisible(false);

    Make<Panel>(page, Placement::LeftTop(32, 296, 245, 1), "stripRule")
        .SetBackgroundColor(Colors::kHairline);
    Make<Label>(page, Placement::LeftBottom(48, 36, 120, 24), "footLogo", u"已有云朵帐号？")
        .SetColor(Colors::kSecondaryText);
    Label& toLogin =
        Make<Label>(page, Placement::RightBottom(50, 36, 80, 24), "toLogin", u"直接登录 ›");
    toLogin.SetColor(Colors::kAccent);
    toLogin.SetAlign(TextAlign::Right);
    m_strip = &Make<HotArea>(page, Placement::LeftTop(32, 296, 245, 50), "switchStrip");
}

void CEnrolPage::OnEvent(const Event& event) {
    // An edit only starts the timer; the popup is refreshed on the next tick, not on each
    // keystroke.
    if (event.kind == EventKind::TextChanged && event.source == m_email) {
        StartTimer();
    } else if (event.kind == EventKind::Click && event.source == m_submit) {
        Submit();
    } else if (event.kind == EventKind::Click && event.source == m_strip && !m_busy) {
        m_window.SlideFrom(1, event.id + 32 <= 153 ? 2 : 3);
    }
}

bool CEnrolPage::OnKey(UINT key) {
    const bool inEmail = m_window.FocusControl() == m_email;
    // Enter is always consumed: it takes the selected completion while the popup shows for the
    // e-mail box, and otherwise submits from any box.
    if (key == VK_RETURN) {
        if (inEmail && ShowsSuggestions()) {
            TakeSuggestion(SelectedSuggestion());
        } else {
            Submit();
        }
        return true;
    }
    if ((key == VK_UP || key == VK_DOWN) && inEmail && ShowsSuggestions()) {
        MoveSelection(key == VK_UP ? -1 : 1);
        return true;
    }
    return false;
}

void CEnrolPage::StartTimer() {
    // Started once and never killed before the destructor; later edits find m_timer set and do
    // nothing.
    if (m_timer == 0 && gl::IsInitialised()) {
        m_timer = gl::Timers().SetTimer(kSuggestionTickMs, [this] { UpdateSuggestions(); });
    }
}

void CEnrolPage::UpdateSuggestions() {
    const HWND focus = GetFocus();
    // The user counts as typing only while the page's focus control is the e-mail box and the OS
    // focus is on the window or the popup; anything else closes the popup.
    const bool typing = m_window.FocusControl() == m_email &&
                        (focus == m_window.Handle() || (m_list && focus == m_list->Handle()));
    if (!typing) {
        HideSuggestions();
    }
    const std::u16string& text = m_email->Text();
    // Unchanged text returns early, so a popup hidden because focus left stays hidden until the
    // text changes.
    if (text == m_lastSeen) {
        return;
    }
    m_lastSeen = text;
    m_suggestions = CEmailSuggestions::For(text);
    if (m_suggestions.empty()) {
        HideSuggestions();
        return;
    }
    ShowSuggestions();
}

void CEnrolPage::ShowSuggestions() {
    std::vector<MenuRow> rows;
    for (size_t i = 0; i < m_suggestions.size(); ++i) {
        // Row ids are 1-based: suggestion i gets id i + 1, and the callbacks subtract one.
        rows.push_back({static_cast<int>(i) + 1, m_suggestions[i], 0, false});
    }
    if (!m_list) {
        m_list = std::make_unique<PopupMenu>();
    }
    const Rect window = m_window.ScreenRect();
    const Rect box = m_email->Bounds().Offset(window.x + 1, window.y - 4);
    // Row 1 starts selected, so Enter right after the popup opens takes the first suggestion.
    m_list->Open(
        m_window.Handle(), box, kSuggestionWidth, std::move(rows), 1,
        [this](const Event& event) {
            if (event.kind == EventKind::RowChosen) {
                TakeSuggestion(event.id - 1);
            }
        },
        false);
}

bool CEnrolPage::ShowsSuggestions() const {
    return m_list != nullptr && m_list->IsShown();
}

int CEnrolPage::SelectedSuggestion() const {
    // With no popup the result is -1; a Selected value of 0 also maps to -1.
    return m_list != nullptr ? m_list->Selected() - 1 : -1;
}

void CEnrolPage::HideSuggestions() {
    if (ShowsSuggestions()) {
        m_list->Close();
    }
}

void CEnrolPage::MoveSelection(int step) {
    const int count = static_cast<int>(m_suggestions.size());
    const int selected = SelectedSuggestion();
    // Nothing moves without rows or a current selection.
    if (count == 0 || selected < 0) {
        return;
    }
    // Wraps around: with 3 rows and index 0 selected, Up gives (0 - 1 + 3) % 3 + 1 = 3, the id of
    // the last row.
    m_list->Select((selected + step + count) % count + 1);
}

void CEnrolPage::TakeSuggestion(int index) {
    // An index outside the suggestions puts an empty text into the box.
    const std::u16string text = index >= 0 && index < static_cast<int>(m_suggestions.size())
                                    ? m_suggestions[index]
                                    : std::u16string();
    HideSuggestions();
    m_email->SetText(text);
    // The list's own change is not offered again.
    m_lastSeen = text;
    // Focus returns to the e-mail box with the caret at the end, so typing continues after the
    // chosen domain.
    m_window.SetFocusControl(m_email);
    m_email->MoveCaretToEnd();
}

void CEnrolPage::Submit() {
    // Ignored while a request runs or the window's shake plays, so repeated presses send nothing
    // twice.
    if (m_busy || m_window.GetShake().IsRunning()) {
        return;
    }
    HideSuggestions();
    const std::u16string failure =
        CInputCheck::Enrol(m_email->Text(), m_password->Text(), m_confirm->Text());
    if (!failure.empty()) {
        ShowError(failure);
        m_window.Shake(nullptr);
        return;
    }
    ShowError({});
    SetBusy(true);
    // The window handle goes along as the requester value; OnEnrolEnd does not use the value it
    // gets back.
    m_window.Flow().Enrol(m_email->Text(), m_password->Text(),
                          reinterpret_cast<intptr_t>(m_window.Handle()));
}

void CEnrolPage::SetBusy(bool busy) {
    m_busy = busy;
    if (busy) {
        m_spinner->SetVisible(true);
        m_spinner->Start(Pictures::kBusyWhite, 4, 200, 0);
    } else {
        m_spinner->Stop();
        m_spinner->SetVisible(false);
    }
    m_submit->SetText(busy ? u"注册中" : u"注  册");
    // The casts give the initializer list the single element type Control*.
    for (Control* control :
         {static_cast<Control*>(m_submit), static_cast<Control*>(m_email),
          static_cast<Control*>(m_password), static_cast<Control*>(m_confirm), m_strip}) {
        control->SetEnabled(!busy);
    }
    // The window cannot be closed while a registration runs.
    m_window.EnableClose(!busy);
}

void CEnrolPage::OnEnrolEnd(intptr_t) {
    ILoginFlow& flow = m_window.Flow();
    const int error = flow.LastErrorCode();
    const ShowRequest& request = m_window.Request();
    // On success the page stays busy; only the usage counters change here.
    if (error == 0) {
        flow.CountUsage(ILoginFlow::CounterFile::First,
                        request.switchAccount ? UsageCounter::kSwitched : UsageCounter::kEnrolled);
        if (request.fromAccountButton && request.withBadge) {
            flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kEnrolledWithBadge);
        }
        return;
    }
    flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kFailed);
    // The page is re-enabled before the window writes the failure text into the error label.
    SetBusy(false);
    m_window.ShowFailure(*m_error, error);
}

void CEnrolPage::ShowError(const std::u16string& text) {
    m_error->SetText(text);
}

const std::u16string& CEnrolPage::ErrorText() const {
    return m_error->Text();
}

}  // namespace X
