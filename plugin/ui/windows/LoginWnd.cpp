/*
 * Builds and runs the one login window. Open counts the request, builds a window on its own stack
 * and runs it modally. OnCreate lays out the background, the optional promotion, the two-page
 * container with the login and registration pages, and the close button, then registers with the
 * flow. Control events go to the page whose subtree holds their source, found by walking parents.
 * The flow's callbacks do nothing once m_closing is set, and Close sets it first, so a close runs
 * only once.
 */
#include "ui/windows/LoginWnd.h"

#include <string>

#include "nimbo/Display.h"
#include "nimbo/Strings.h"
#include "ui/toolkit/AnimateWnd.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Image.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Make.h"
#include "ui/toolkit/Panel.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/RichText.h"
#include "ui/toolkit/TwoPage.h"
#include "ui/windows/EnrolPage.h"
#include "ui/windows/LoginPage.h"
#include "ui/windows/PromotionTexts.h"
#include "ui/windows/UiCommands.h"

namespace X {

namespace {

// Set in OnCreate and cleared only by that same window's destructor. Open and Build check it,
// together with m_closing, to refuse a second window.
CLoginWnd* g_current = nullptr;

// The design places the window's parts in window coordinates; the tree's root leaves room for
// the shadow.
constexpr int kShadow = Pictures::kFrameShadow;

// Depth-first walk that appends every EditBox in the subtree, the control itself first. Shake uses
// it to disable all the boxes of the shown page.
void CollectBoxes(Control& control, std::vector<EditBox*>& boxes) {
    if (auto* box = dynamic_cast<EditBox*>(&control)) {
        boxes.push_back(box);
    }
    for (auto& child : control.Children()) {
        CollectBoxes(*child, boxes);
    }
}

}  // namespace

CLoginWnd::CLoginWnd(ILoginFlow& flow, ShowRequest request)
    : Window("LoginWnd"),
      m_flow(flow),
      m_request(std::move(request)),
      m_shake(*this),
      m_loginPage(std::make_unique<CLoginPage>(*this)),
      m_enrolPage(std::make_unique<CEnrolPage>(*this)) {}

CLoginWnd::~CLoginWnd() {
    // Cleared only while it still points here, so it never wipes the registration of a newer
    // window.
    if (g_current == this) {
        g_current = nullptr;
    }
    // Set in OnCreate right after AddListener. A window whose creation failed therefore never
    // removes a listener it never added.
    if (m_listening) {
        m_flow.RemoveListener(this);
    }
    Destroy();
}

CLoginWnd* CLoginWnd::Current() {
    return g_current;
}

// A window that is closing is no longer open: a request then opens a new one.
int CLoginWnd::Open(ILoginFlow& flow, const ShowRequest& request) {
    // An open window only switches page when it is shown and comes to the front. The call then
    // returns kResultCancel without starting a second modal loop.
    if (g_current != nullptr && !g_current->m_closing) {
        if (g_current->IsShown()) {
            g_current->ShowPageOf(request.type);
        }
        SetForegroundWindow(g_current->Handle());
        return kResultCancel;
    }
    // At most one opening counter per request. Switch-account takes precedence over the page type,
    // and other types count nothing.
    if (request.switchAccount) {
        flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kOpenedSwitch);
    } else if (request.type == ShowRequest::kEnrolPage) {
        flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kOpenedEnrol);
    } else if (request.type == ShowRequest::kLoginPage) {
        flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kOpenedLogin);
    }
    // The window lives in this stack frame for the whole modal run, so its destructor runs as soon
    // as DoModal returns.
    CLoginWnd window(flow, request);
    if (!window.Build()) {
        return kResultCancel;
    }
    return window.DoModal();
}

bool CLoginWnd::Build() {
    // Build is public, so the single-window check is repeated here. Creation is refused while
    // another window is open and not closing, or when Create fails.
    if ((g_current != nullptr && !g_current->m_closing) ||
        !Create(m_request.owner, {kWidth, kHeight})) {
        return false;
    }
    CentreOnOwner();
    return true;
}

void CLoginWnd::OnCreate() {
    // Set before any page is built, so Current() already finds this window while the pages build
    // and fill themselves.
    g_current = this;
    Control& root = Root();
    AddBackground(root);
    if (m_request.promotion) {
        AddPromotion(root);
    }
    // Placements in the tree are offset by the shadow. For example, the panel at window x 373 sits
    // at 373 - kShadow in the root.
    m_pages = &Make<TwoPage>(root,
                             Placement::LeftTop(kPagePanel.x - kShadow, kPagePanel.y - kShadow,
                                                kPagePanel.width, kPagePanel.height),
                             "pages");
    m_loginPage->Build(m_pages->Page(0));
    m_enrolPage->Build(m_pages->Page(1));
    PictureButton& close = Make<PictureButton>(
        root, Placement::RightTop(kCloseDistance - kShadow, kCloseDistance - kShadow, 24, 24),
        "close", Pictures::kCloseButton);
    close.SetNineGrid({});
    // Registered only after both pages exist. m_listening tells the destructor to unregister.
    m_flow.AddListener(this);
    m_listening = true;
    // Runs whatever page is shown, so the login page holds the saved accounts even when the window
    // opens on registration.
    m_loginPage->Fill();
    if (m_request.type == ShowRequest::kLoginPage) {
        // Its boxes take the keyboard when the window gets the focus.
        m_pages->ShowPage(0);
    } else {
        ShowPageOf(m_request.type);
    }
}

void CLoginWnd::AddBackground(Control& root) {
    PictureBox& background = Make<PictureBox>(root, Placement::LeftTop(0, 0, 0, 0), "background");
    // A picture from the request's path wins when it loads. An empty path, or a load that gives
    // null, falls back to the built-in background, which depends on the promotion flag.
    std::shared_ptr<const Image> picture;
    if (!m_request.picturePath.empty()) {
        picture = Image::FromFile(nimbo::WideToUtf8(m_request.picturePath));
    }
    if (picture) {
        background.SetImage(std::move(picture));
    } else {
        background.SetPicture(m_request.promotion ? Pictures::kLoginPromotionBackground
                                                  : Pictures::kLoginBackground);
    }
}

// The promotion: two lines over the picture and the first four backup categories with their
// local counts.
void CLoginWnd::AddPromotion(Control& root) {
    RichText& headline =
        Make<RichText>(root, Placement::LeftTop(48 - kShadow, 123 - kShadow, 300, 64), "promotion");
    headline.SetFontScale(CPromotionTexts::kCellHeightToPixels);
    headline.SetText(CPromotionTexts::kHeadline);
    const std::vector<PromotionItem> items = m_flow.PromotionItems();
    constexpr Point kColumns[] = {{46, 198}, {187, 198}};
    constexpr int kRowStep = 29;
    // At most four items, filled column by column: items 0 and 1 go in the left column, items 2
    // and 3 in the right, each second row 29 px lower. For example, item 3 lands at (187, 227)
    // before the shadow offset.
    for (size_t i = 0; i < items.size() && i < 4; ++i) {
        const Point at{kColumns[i / 2].x - kShadow,
                       kColumns[i / 2].y - kShadow + static_cast<int>(i % 2) * kRowStep};
        const std::string suffix = std::to_string(i);
        const int icon = CPromotionTexts::Icon(items[i].type);
        // An icon id of 0 means the type has no picture, but its name still follows.
        if (icon != 0) {
            Make<PictureBox>(root, Placement::LeftTop(at.x, at.y + 2, 20, 20),
                             "promotionIcon" + suffix, icon);
        }
        const std::u16string nameText = CPromotionTexts::Name(items[i].type);
        // A type without a name gets neither name nor badge, only its icon if it has one.
        if (nameText.empty()) {
            continue;
        }
        auto name = std::make_unique<RichText>("promotionName" + suffix);
        name->SetFontScale(CPromotionTexts::kCellHeightToPixels);
        name->SetText(nameText);
        // Measured before placing, so the text is centred on the row's middle (at.y + 12) and
        // keeps its own width.
        const Size nameSize = name->Measure();
        name->SetPlacement(Placement::LeftTop(at.x + 26, at.y + 12 - nameSize.height / 2,
                                              nameSize.width, nameSize.height));
        root.Add(std::move(name));
        // A count of zero or less shows no badge.
        if (items[i].count <= 0) {
            continue;
        }
        auto badge = std::make_unique<RichText>("promotionBadge" + suffix);
        badge->SetFontScale(CPromotionTexts::kCellHeightToPixels);
        badge->SetText(CPromotionTexts::Badge(items[i].count));
        const Size badgeSize = badge->Measure();
        // The badge is at least 16 px high and never narrower than it is high. For example, text
        // measuring 20 x 14 gives height 16 and width 20, placed 6 px after the name.
        const int height = std::max(16, badgeSize.height + 2);
        const int width = std::max(height, badgeSize.width);
        badge->SetPlacement(Placement::LeftTop(at.x + 26 + nameSize.width + 6,
                                               at.y + 12 - height / 2, width, height));
        badge->SetBackgroundColor(Colors::kOrange, height / 2);
        root.Add(std::move(badge));
    }
}

void CLoginWnd::ShowPageOf(int type) {
    // Any type other than the login type selects the registration page and focuses its email box.
    // On the login page, BoxForTyping picks the box.
    const int page = type == ShowRequest::kLoginPage ? 0 : 1;
    m_pages->ShowPage(page);
    if (page == 1) {
        SetFocusControl(&m_enrolPage->EmailBox());
        return;
    }
    SetFocusControl(&m_loginPage->BoxForTyping());
}

bool CLoginWnd::ShowsLoginPage() const {
    return m_pages->ShownPage() == 0;
}

bool CLoginWnd::IsOnPage(const Control* control, int page) const {
    const Control* target = &m_pages->Page(page);
    // Walks from the control up through its parents. A null source, or one outside the page, gives
    // false.
    for (; control != nullptr; control = control->Parent()) {
        if (control == target) {
            return true;
        }
    }
    return false;
}

void CLoginWnd::OnEvent(const Event& event) {
    // The close button is matched by name before any page routing. Events whose source is on
    // neither page are dropped.
    if (event.source != nullptr && event.source->Name() == "close" &&
        event.kind == EventKind::Click) {
        if (m_request.promotion) {
            m_flow.CountUsage(ILoginFlow::CounterFile::Second, UsageCounter::kPromotionClosed);
        }
        Close(true, true);
    } else if (IsOnPage(event.source, 0)) {
        m_loginPage->OnEvent(event);
    } else if (IsOnPage(event.source, 1)) {
        m_enrolPage->OnEvent(event);
    }
}

void CLoginWnd::OnCloseRequest() {
    // The system close is ignored while either page is busy or a close is already under way.
    if (!m_closing && !m_loginPage->IsBusy() && !m_enrolPage->IsBusy()) {
        Close(true, true);
    }
}

void CLoginWnd::OnActivate() {
    // m_pages stays null until OnCreate has built the tree, so earlier activations are ignored.
    if (m_pages != nullptr) {
        m_loginPage->OnWindowFocus(ShowsLoginPage());
    }
}

void CLoginWnd::OnDeactivate() {
    m_enrolPage->UpdateSuggestions();
}

bool CLoginWnd::OnDefaultKey() {
    // On the login page Enter always submits and is consumed. The registration page decides for
    // itself whether it handles the key.
    if (ShowsLoginPage()) {
        m_loginPage->Submit();
        return true;
    }
    return m_enrolPage->OnKey(VK_RETURN);
}

bool CLoginWnd::OnWindowKey(UINT key) {
    // Other keys reach only the registration page; on the login page they go unhandled here.
    return !ShowsLoginPage() && m_enrolPage->OnKey(key);
}

void CLoginWnd::SlideFrom(int page, int direction) {
    // While a slide is running, a request does nothing: no second counter command and no change of
    // focus.
    if (m_pages->IsSliding()) {
        return;
    }
    if (page == 0) {
        // Ownership of the string passes to the receiver only when the post succeeds. Otherwise
        // unique_ptr frees it here.
        auto path = std::make_unique<std::u16string>(m_request.picturePath);
        if (m_flow.PostCommand(UiCommand::kSlidToEnrol, 0, reinterpret_cast<LPARAM>(path.get()))) {
            path.release();  // the UI command window frees it
        }
    } else {
        auto path = std::make_unique<std::u16string>(m_request.picturePath);
        if (m_flow.PostCommand(UiCommand::kSlidToLogin, 0, reinterpret_cast<LPARAM>(path.get()))) {
            path.release();
        }
        m_enrolPage->HideSuggestions();
    }
    m_pages->SlideTo(direction);
    // Focus goes to the page being slid to. Leaving page 0 lands on the email box; leaving page 1
    // lands on the account box.
    SetFocusControl(page == 0 ? &m_enrolPage->EmailBox() : &m_loginPage->AccountBox());
}

void CLoginWnd::EnableClose(bool enabled) {
    if (Control* close = Root().Find("close")) {
        close->SetEnabled(enabled);
    }
}

void CLoginWnd::Shake(std::function<void()> ended) {
    std::vector<EditBox*> boxes;
    CollectBoxes(m_pages->Page(m_pages->ShownPage()), boxes);
    // Disabled boxes let go of the keyboard; the box that had it takes it back at the end.
    Control* focus = FocusControl();
    for (EditBox* box : boxes) {
        box->SetEnabled(false);
    }
    // The box list and focus pointer are captured by value. Focus is restored only if that control
    // is still live when the shake ends.
    m_shake.Start([this, boxes, focus, ended = std::move(ended)] {
        for (EditBox* box : boxes) {
            box->SetEnabled(true);
        }
        if (focus != nullptr && focus->IsLive()) {
            SetFocusControl(focus);
        }
        if (ended) {
            ended();
        }
    });
}

void CLoginWnd::ShowFailure(Label& errorLabel, int errorCode) {
    errorLabel.SetText(m_flow.ErrorText(errorCode));
    // For the picture-code-closed code the text is still set, but the shake is skipped.
    if (errorCode != kErrorPictureCodeClosed) {
        Shake(nullptr);
    }
}

void CLoginWnd::RefillLoginPage() {
    m_loginPage->Fill();
}

void CLoginWnd::Close(bool animate, bool counted) {
    // Re-entry guard: a Close during the animation or after the end does nothing.
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_enrolPage->HideSuggestions();
    if (counted) {
        // The request's switch flag decides first. Otherwise the page shown at closing time picks
        // the counter.
        const int counter = m_request.switchAccount ? UsageCounter::kClosedSwitch
                            : ShowsLoginPage()      ? UsageCounter::kClosedLogin
                                                    : UsageCounter::kClosedEnrol;
        m_flow.CountUsage(ILoginFlow::CounterFile::First, counter);
    }
    EnableClose(false);
    if (animate) {
        // An empty button rect, or an animation that fails to start, ends the window at once.
        // Otherwise the pages are disabled, the window hides, and EndWindow runs when the
        // animation finishes.
        const Rect button = m_flow.AccountButtonRect(m_request.owner);
        if (!button.IsEmpty()) {
            m_pages->SetEnabled(false);
            m_animation = std::make_unique<AnimateWnd>();
            if (m_animation->Run(*this, button, kCloseAlpha, kCloseMs, Easing::Linear,
                                 [this] { EndWindow(); })) {
                Hide();
                return;
            }
        }
    }
    EndWindow();
}

void CLoginWnd::EndWindow() {
    // Outside a modal loop the window is only hidden, not destroyed.
    if (IsModal()) {
        EndModal(m_result);
    } else {
        Hide();
    }
}

void CLoginWnd::OnLoginEnd(intptr_t) {
    if (m_closing) {
        return;
    }
    const int error = m_flow.LastErrorCode();
    const LoginResultInfo current = m_flow.CurrentAccount();
    // For loginType 3 the window closes whatever the outcome: the result is Ok on error 0 and
    // Cancel otherwise. The close is counted only on failure.
    if (current.loginType == 3) {
        m_result = error == 0 ? kResultOk : kResultCancel;
        Close(true, error != 0);
        if (m_request.fromAccountButton) {
            m_flow.PostCommand(UiCommand::kPendingLoginItem, 0, 0);
        }
        if (m_request.promotion) {
            m_flow.CountUsage(ILoginFlow::CounterFile::Second, UsageCounter::kPromotionEnrolLogin);
        }
        return;
    }
    // A failed ordinary login keeps the window open. The failure is counted and the code goes to
    // the login page.
    if (error != 0) {
        m_flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kFailed);
        m_loginPage->OnLoginFailed(error);
        return;
    }
    if (m_request.promotion) {
        m_flow.CountUsage(ILoginFlow::CounterFile::Second, UsageCounter::kPromotionLoggedIn);
    }
    m_flow.CountUsage(ILoginFlow::CounterFile::First,
                      m_request.switchAccount ? UsageCounter::kSwitched : UsageCounter::kLoggedIn);
    // Set before Close, so EndWindow ends the modal loop with Ok even when the animation calls it
    // later.
    m_result = kResultOk;
    Close(true, false);
    if (m_request.fromAccountButton) {
        m_flow.PostCommand(UiCommand::kPendingLoginItem, 0, 0);
        // The badge counter counts only for successful logins that came from the account button.
        if (m_request.withBadge) {
            m_flow.CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kLoggedInWithBadge);
        }
    }
}

void CLoginWnd::OnCancelLogining() {
    // Callbacks that arrive after closing began are dropped, so the pages stay unchanged during
    // the close animation.
    if (!m_closing) {
        m_loginPage->OnCancelled();
    }
}

void CLoginWnd::OnEnrolEnd(intptr_t result) {
    if (!m_closing) {
        m_enrolPage->OnEnrolEnd(result);
    }
}

}  // namespace X
