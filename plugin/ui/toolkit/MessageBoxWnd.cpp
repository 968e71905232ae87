/*
 * A modal message box built from a platform message-box type. ButtonsOf maps the button bits to
 * button ids, IconOf maps the icon bits to a picture, and Height measures the wrapped text to size
 * the window. Present, which gl::Init installs as the presenter, makes a box on the stack; Build
 * creates it and centres it on its owner; DoModal then runs until EndModal gives the chosen id.
 * OnCreate names each button "button" plus its id, and OnEvent matches clicks back through that
 * name.
 */
#include "ui/toolkit/MessageBoxWnd.h"

#include "nimbo/Display.h"
#include "nimbo/MessageBox.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"

namespace X {

namespace {

// Layout offsets in pixels, measured inside the root's content, which starts inside the frame
// shadow.
constexpr int kShadow = Pictures::kFrameShadow;
constexpr int kTextLeft = 68;
constexpr int kTextTop = 56;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 32;

// Any type not listed, including MB_OK, yields OK alone, so the list is never empty. The first id
// is the primary button and the one Enter chooses.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

// Any id not listed, including IDOK, gets the OK label.
const char16_t* ButtonText(int button) {
    switch (button) {
        case IDCANCEL:
            return u"取消";
        case IDABORT:
            return u"中止";
        case IDRETRY:
            return u"重试";
        case IDIGNORE:
            return u"忽略";
        case IDYES:
            return u"是";
        case IDNO:
            return u"否";
        default:
            return u"确定";
    }
}

// Any icon bits other than error, question or warning, including none, give the information icon.
int IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return Pictures::kIconError;
        case MB_ICONQUESTION:
            return Pictures::kIconQuestion;
        case MB_ICONWARNING:
            return Pictures::kIconWarning;
        default:
            return Pictures::kIconInformation;
    }
}

// The width left for the text: 380 - 24 - 68 - 24 = 264.
int TextWidth() {
    return MessageBoxWnd::kWidth - 2 * kShadow - kTextLeft - 24;
}

}  // namespace

MessageBoxWnd::MessageBoxWnd(std::u16string text, std::u16string caption, UINT type)
    : Window("MessageBox"),
      m_text(std::move(text)),
      m_caption(std::move(caption)),
      m_type(type),
      m_buttons(ButtonsOf(type)) {}

int MessageBoxWnd::Height() const {
    const int text = Canvas::MeasureWrapped(m_text, Font::Body(), TextWidth()).height;
    // The text height counts as at least 32 so that the icon fits. For text 20 high: 56 + 32 + 24
    // + 32 + 16 = 160, plus the 24 of shadow, gives 184.
    const int body = kTextTop + std::max(text, 32) + 24 + kButtonHeight + 16;
    return body + 2 * kShadow;
}

bool MessageBoxWnd::Build(HWND owner) {
    if (!Create(owner, {kWidth, Height()}, WS_EX_TOPMOST)) {
        return false;
    }
    CentreOnOwner();
    return true;
}

void MessageBoxWnd::OnCreate() {
    Control& root = Root();
    auto caption = std::make_unique<Label>("caption", m_caption);
    caption->SetFont({Font::kDefaultFamily, 14, true});
    caption->SetPlacement(Placement::LeftTop(20, 12, kWidth - 2 * kShadow - 72, 24));
    root.Add(std::move(caption));

    auto close = std::make_unique<PictureButton>("close", Pictures::kCloseButton);
    // The close button is drawn without the default button margins.
    close->SetNineGrid({});
    close->SetPlacement(Placement::RightTop(12, 12, 24, 24));
    root.Add(std::move(close));

    auto icon = std::make_unique<PictureBox>("icon", IconOf(m_type));
    icon->SetPlacement(Placement::LeftTop(20, kTextTop - 4, 32, 32));
    root.Add(std::move(icon));

    auto text = std::make_unique<Label>("text", m_text);
    text->SetWrap(true);
    // The label's height is fixed at 200; the window's own height comes from Height's measurement.
    text->SetPlacement(Placement::LeftTop(kTextLeft, kTextTop + 2, TextWidth(), 200));
    root.Add(std::move(text));

    int right = 20;
    // The ids are placed in reverse, working leftward from the right edge, so the first id ends up
    // leftmost and primary. For yes/no/cancel, cancel sits at right 20, no at 112, and yes at 204.
    for (auto button = m_buttons.rbegin(); button != m_buttons.rend(); ++button) {
        const bool primary = button + 1 == m_buttons.rend();
        auto control = std::make_unique<PictureButton>(
            "button" + std::to_string(*button),
            primary ? Pictures::kButtonPrimary : Pictures::kButtonSecondary, ButtonText(*button));
        if (!primary) {
            control->SetTextColor(Colors::kText, Colors::kSecondaryText);
        }
        control->SetPlacement(Placement::RightBottom(right, 16, kButtonWidth, kButtonHeight));
        right += kButtonWidth + 8;
        root.Add(std::move(control));
    }
}

void MessageBoxWnd::OnEvent(const Event& event) {
    // Only clicks with a known source control end the box.
    if (event.kind != EventKind::Click || event.source == nullptr) {
        return;
    }
    if (event.source->Name() == "close") {
        OnCloseRequest();
        return;
    }
    for (int button : m_buttons) {
        if (event.source->Name() == "button" + std::to_string(button)) {
            EndModal(button);
            return;
        }
    }
}

void MessageBoxWnd::OnCloseRequest() {
    // Escape and the close button both end with the button that nimbo's policy gives for declining
    // this type.
    EndModal(nimbo::MessageBoxPolicyButton(m_type, nimbo::MessageBoxAnswer::Decline));
}

bool MessageBoxWnd::OnDefaultKey() {
    // front() is always valid, since ButtonsOf never returns an empty list.
    EndModal(m_buttons.front());
    return true;
}

bool MessageBoxWnd::IsDragArea(Point point) const {
    // The point arrives in window coordinates; subtracting the shadow gives content coordinates.
    // Dragging works in the top 35 rows left of x 276 (380 - 24 - 80).
    const int x = point.x - kShadow;
    const int y = point.y - kShadow;
    return y >= 0 && y < kDragHeight && x < kWidth - 2 * kShadow - kNoDragRight;
}

int MessageBoxWnd::Present(HWND owner, std::u16string_view text, std::u16string_view caption,
                           UINT type) {
    // Only a display with a user to answer gets the box; headless runs keep the answer policy.
    if (nimbo::GetDisplayKind() != nimbo::DisplayKind::X11) {
        // A return of 0 matches no button id; Build failing returns 0 the same way.
        return 0;
    }
    MessageBoxWnd box{std::u16string(text), std::u16string(caption), type};
    if (!box.Build(owner)) {
        return 0;
    }
    return box.DoModal();
}

}  // namespace X
