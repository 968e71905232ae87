/*
 * Builds the toolkit's demonstration window: a header, a left account column and a right status
 * column, all filled with fixed sample content. Build creates the window at its fixed size and
 * centres it. OnCreate then adds the controls in order and focuses the user box. OnEvent handles
 * clicks on the close button and on the link that switches pages. Controls are placed with
 * Placement offsets from the parent's edges and are found later by their names.
 */
#include "ui/gallery/DemoWindow.h"

#include "ui/toolkit/BusyAnimation.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/Colors.h"
#include "ui/toolkit/DropList.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Link.h"
#include "ui/toolkit/Make.h"
#include "ui/toolkit/Panel.h"
#include "ui/toolkit/PictureBox.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/RichText.h"
#include "ui/toolkit/Switch.h"
#include "ui/toolkit/TwoPage.h"

namespace X {

namespace {

// The body is the window width less a frame shadow on each side, and the header rule spans all of
// it.
constexpr int kBodyWidth = DemoWindow::kWidth - 2 * Pictures::kFrameShadow;
constexpr int kLeft = 24;
constexpr int kColumn = 300;
// The right column starts 24 pixels past the left column: 24 + 300 + 24 = 348. Its width leaves
// another 24-pixel margin at the right of the body.
constexpr int kRight = kLeft + kColumn + 24;
constexpr int kRightWidth = kBodyWidth - kRight - 24;

// Rich-text markup for the welcome card. The style tags a, b and c give fonts and colours, and
// each line mixes them, with margins to space the runs.
constexpr const char16_t* kWelcome =
    u"<richtext>\n"
    u"\t<style>\n"
    u"\t\t<a font=\"SimSun,WenQuanYi Micro Hei\" fontsize=\"9,12\" color=\"4281545523\"/>\n"
    u"\t\t<b font=\"SimSun,WenQuanYi Micro Hei\" fontsize=\"9,12\" bold=\"1\" "
    u"color=\"4281171961\"/>\n"
    u"\t\t<c font=\"SimSun,WenQuanYi Micro Hei\" fontsize=\"9,11\" color=\"4287137928\"/>\n"
    u"\t</style>\n"
    u"\t<text>\n"
    u"\t\t<line><a>欢迎回来，</a><b>云朵用户</b><a margin=\"4,0,0,0\">今天已签到</a></line>\n"
    u"\t\t<line><c margin=\"0,6,0,0\">连续签到 </c><b margin=\"0,6,0,0\">7</b>"
    u"<c margin=\"0,6,0,0\"> 天，经验 +5，再签 3 天升到 </c><b margin=\"0,6,0,0\">Lv 6</b></line>\n"
    u"\t</text>\n"
    u"</richtext>";

// Each small label is a 16-pixel-high label in the small font and the secondary colour. It is
// returned so the caller can change it further.
Label& SmallLabel(Control& parent, const std::string& name, std::u16string text, int x, int y,
                  int width) {
    Label& label = Make<Label>(parent, Placement::LeftTop(x, y, width, 16), name, std::move(text));
    label.SetFont(Font::Small());
    label.SetColor(Colors::kSecondaryText);
    return label;
}

}  // namespace

DemoWindow::DemoWindow() : Window("DemoWindow") {}

bool DemoWindow::Build(HWND owner) {
    // With a null owner the window is created at the fixed kWidth by kHeight size.
    if (!Create(owner, {kWidth, kHeight})) {
        return false;
    }
    CentreOnOwner();
    return true;
}

void DemoWindow::OnCreate() {
    Control& root = Root();
    AddHeader(root);
    AddAccountColumn(root);
    AddStatusColumn(root);
    // The focus lookup runs last because "user" exists only after AddAccountColumn.
    SetFocusControl(FindControl("user"));
}

void DemoWindow::AddHeader(Control& root) {
    Make<PictureBox>(root, Placement::LeftTop(kLeft, 16, 40, 40), "logo", Pictures::kLogo);
    Label& title = Make<Label>(root, Placement::LeftTop(kLeft + 52, 16, 300, 24), "title",
                               u"云朵帐号 · 控件一览");
    title.SetFont(Font::Title());
    SmallLabel(root, "subtitle", u"每种控件的样子与状态，由工具包自己绘制", kLeft + 52, 40, 320);
    PictureButton& close = Make<PictureButton>(root, Placement::RightTop(12, 12, 24, 24), "close",
                                               Pictures::kCloseButton);
    // An empty nine-grid is given to the close button.
    close.SetNineGrid({});
    close.SetTooltip(u"关闭");
    // A one-pixel hairline at y 68 separates the header from both columns.
    Make<Panel>(root, Placement::LeftTop(0, 68, kBodyWidth, 1), "rule")
        .SetBackgroundColor(Colors::kHairline);
}

void DemoWindow::AddAccountColumn(Control& root) {
    SmallLabel(root, "accountCaption", u"帐号", kLeft, 84, 100);
    EditBox& user = Make<EditBox>(root, Placement::LeftTop(kLeft, 104, kColumn, 36), "user");
    user.SetIcon(Pictures::kIconUser);
    user.SetCueText(u"邮箱 / 用户名");
    EditBox& password =
        Make<EditBox>(root, Placement::LeftTop(kLeft, 148, kColumn, 36), "password");
    password.SetIcon(Pictures::kIconLock);
    password.SetPassword(true);
    password.SetText(u"orbit2026");
    // The password box shows sample text in its error state, and the error label below matches it.
    password.SetError(true);
    // Each box names the other as next, so the two form a closed cycle.
    user.SetNext(&password);
    password.SetNext(&user);
    Make<Label>(root, Placement::LeftTop(kLeft + 2, 188, kColumn, 16), "error", u"帐号或密码错误")
        .SetColor(Colors::kError);

    DropList& accounts =
        Make<DropList>(root, Placement::LeftTop(kLeft, 210, kColumn, 36), "accounts");
    accounts.SetRows({{1, u"cloud@orb.example", Pictures::kIconMail, true},
                      {2, u"云朵用户", Pictures::kIconUser, true},
                      {3, u"使用其他帐号登录", 0, false}});
    accounts.Select(1);

    Make<CheckBox>(root, Placement::LeftTop(kLeft, 256, 96, 20), "auto", u"自动登录", true);
    Make<CheckBox>(root, Placement::LeftTop(kLeft + 104, 256, 96, 20), "remember", u"记住密码");
    // The offset is taken from the right edge. If the root is kBodyWidth wide, the link's right
    // edge lands at kLeft + kColumn = 324, level with the column.
    Make<Link>(root, Placement::RightTop(kBodyWidth - kLeft - kColumn, 256, 64, 20), "forgot",
               u"忘记密码？");

    PictureButton& login = Make<PictureButton>(root, Placement::LeftTop(kLeft, 288, kColumn, 36),
                                               "login", Pictures::kButtonPrimary, u"登  录");
    login.SetFont({Font::kDefaultFamily, 14, true});
    // The two half buttons are each (300 - 8) / 2 = 146 wide. Enrol spans x 24 to 170 and the busy
    // button starts at 24 + 154 = 178, which leaves an 8-pixel gap.
    PictureButton& enrol =
        Make<PictureButton>(root, Placement::LeftTop(kLeft, 332, (kColumn - 8) / 2, 32), "enrol",
                            Pictures::kButtonSecondary, u"注册新帐号");
    enrol.SetTextColor(Colors::kText, Colors::kSecondaryText);
    PictureButton& busy = Make<PictureButton>(
        root, Placement::LeftTop(kLeft + (kColumn + 8) / 2, 332, (kColumn - 8) / 2, 32), "waiting",
        Pictures::kButtonPrimary, u"正在登录");
    // The busy button is disabled to show that state next to the enabled ones.
    busy.SetEnabled(false);
    // The spinner sits 12 pixels into the busy button at x 190. At y 340 with a height of 16 it is
    // centred in the 32-high button that starts at y 332: (32 - 16) / 2 = 8.
    BusyAnimation& spinner = Make<BusyAnimation>(
        root, Placement::LeftTop(kLeft + (kColumn + 8) / 2 + 12, 340, 16, 16), "spinner");
    spinner.Start(Pictures::kBusyWhite, 4, 200, 0);
}

void DemoWindow::AddStatusColumn(Control& root) {
    // The card holds the avatar, nickname, level, sign-in link and welcome text. Its children are
    // placed relative to the card, not the root.
    Panel& card = Make<Panel>(root, Placement::LeftTop(kRight, 84, kRightWidth, 124), "card");
    card.SetBackground(Pictures::kPanelBackground, Pictures::kPanelGrid);
    PictureBox& head = Make<PictureBox>(card, Placement::LeftTop(16, 16, 48, 48), "head",
                                        Pictures::kAccountLoggedOut);
    head.SetRound(true);
    head.SetClickable(true);
    head.SetTooltip(u"更换头像");
    Label& nick = Make<Label>(card, Placement::LeftTop(76, 18, 160, 20), "nick", u"云朵用户");
    nick.SetFont({Font::kDefaultFamily, 14, true});
    SmallLabel(card, "level", u"Lv 5 · 经验 1,280 / 1,500", 76, 42, 180);
    Make<Link>(card, Placement::RightTop(16, 18, 56, 20), "signin", u"签到 +5")
        .SetTooltip(u"每天签到一次，经验 +5");
    RichText& welcome =
        Make<RichText>(card, Placement::LeftTop(16, 76, kRightWidth - 32, 40), "welcome");
    welcome.SetText(kWelcome);

    Label& backup = Make<Label>(root, Placement::LeftTop(kRight, 224, 160, 20), "backupTitle",
                                u"自动备份浏览器数据");
    backup.SetFont({Font::kDefaultFamily, 13, true});
    Make<Switch>(root, Placement::RightTop(24, 226, 28, 16), "autoBackup", true)
        .SetTooltip(u"收藏夹、浏览器设置、保存的密码和消息提醒帐号有改动时自动备份到云朵帐号");

    TwoPage& pages = Make<TwoPage>(root, Placement::LeftTop(kRight, 252, kRightWidth, 72), "pages");
    // rows[page][row] holds a category name and the time of its last backup, two per page.
    const std::pair<const char16_t*, const char16_t*> rows[2][2] = {
        {{u"收藏夹", u"10:32 已备份"}, {u"浏览器设置", u"3分钟之前"}},
        {{u"保存的密码", u"暂无"}, {u"消息提醒帐号", u"不到1分钟"}}};
    for (int page = 0; page < 2; ++page) {
        for (int row = 0; row < 2; ++row) {
            Control& target = pages.Page(page);
            const int y = row * 36;
            // Names use page * 2 + row, so they run 0 to 3 and stay unique across both pages: page
            // 1, row 0 gives "category2" and "when2".
            Make<Label>(target, Placement::LeftTop(0, y + 4, 140, 28),
                        "category" + std::to_string(page * 2 + row), rows[page][row].first);
            Label& when =
                Make<Label>(target, Placement::RightTop(0, y + 4, 120, 28),
                            "when" + std::to_string(page * 2 + row), rows[page][row].second);
            when.SetFont(Font::Small());
            when.SetColor(Colors::kSecondaryText);
            when.SetAlign(TextAlign::Right);
            // The divider goes only under the first row, at y 35. That is the last pixel of the
            // 36-high first row.
            if (row == 0) {
                Make<Panel>(target, Placement::LeftTop(0, 35, kRightWidth, 1),
                            "divider" + std::to_string(page))
                    .SetBackgroundColor(Colors::kHairline);
            }
        }
    }
    // These two buttons and the link are anchored to the bottom of the window, not to the columns
    // above.
    Make<PictureButton>(root, Placement::RightBottom(24, 28, 96, 32), "backupNow",
                        Pictures::kButtonPrimary, u"手动备份");
    PictureButton& restore =
        Make<PictureButton>(root, Placement::RightBottom(128, 28, 96, 32), "restore",
                            Pictures::kButtonSecondary, u"恢复数据");
    restore.SetTextColor(Colors::kText, Colors::kSecondaryText);
    Make<Link>(root, Placement::LeftBottom(kRight, 34, 80, 20), "nextPage", u"更多分类 ›");
}

void DemoWindow::OnEvent(const Event& event) {
    // Only clicks with a known source are handled, and every other event is ignored.
    if (event.kind != EventKind::Click || event.source == nullptr) {
        return;
    }
    const std::string& name = event.source->Name();
    if (name == "close") {
        OnCloseRequest();
    } else if (name == "nextPage") {
        if (auto* pages = Get<TwoPage>("pages")) {
            // The page link toggles: from page 0 it slides left, from any other page it slides
            // right. A missing pages control does nothing.
            pages->SlideTo(pages->ShownPage() == 0 ? TwoPage::kSlideLeft : TwoPage::kSlideRight);
        }
    }
}

}  // namespace X
