// The picture-code and password-verify dialogs with a fake flow on the headless display.
#include <gtest/gtest.h>

#include "FakeLoginFlow.h"
#include "UiTestSupport.h"
#include "tasks/LoginTaskRecord.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/windows/PictureCodeWnd.h"
#include "ui/windows/VerifyPasswordWnd.h"

namespace {

using nimbo::test::FakeLoginFlow;
using nimbo::test::HeadlessUiTest;
using X::CPictureCodeWnd;

// Each test gets its own fake flow. The dialogs keep it by reference, so it must outlive them.
class LoginDialogsTest : public HeadlessUiTest {
protected:
    FakeLoginFlow m_flow;
};

TEST_F(LoginDialogsTest, OkEndsThePictureCodeDialogAlsoWithAnEmptyCode) {
    struct Case {
        std::u16string typed;
        int mode;
        std::u16string line;
    };
    // The record's mode chooses the prompt line. An empty code still ends the dialog.
    for (const Case& c :
         {Case{u"", LoginTaskRecord::kModeLogin, u"要继续登录，请输入下方验证码。"},
          Case{u"k7Pq", LoginTaskRecord::kModeRegister, u"要进行注册，请输入下方验证码。"}}) {
        LoginTaskRecord record;
        record.mode = c.mode;
        // Confirm overwrites the stale code even with an empty one.
        record.typedCode = u"stale";
        const std::string_view picture = X::FindPictureResource(X::Pictures::kSamplePictureCode);
        record.SetPicture(picture.data(), static_cast<int>(picture.size()));
        CPictureCodeWnd dialog(m_flow, nullptr);
        ASSERT_TRUE(dialog.Build());
        // Adopt takes the mode and picture from the record, so it runs before Show.
        dialog.Adopt(record);
        dialog.Show();
        EXPECT_EQ(dialog.Get<X::Label>("line")->Text(), c.line);
        dialog.Get<X::EditBox>("code")->SetText(c.typed);
        dialog.Confirm();
        EXPECT_EQ(dialog.Answer(), CPictureCodeWnd::kCodeTyped);
        EXPECT_EQ(record.typedCode, c.typed);
    }
}

TEST_F(LoginDialogsTest, ThePasswordVerifyDialogLogsInAgainAndReportsAFailure) {
    m_flow.current.userName = u"OrbU991";
    m_flow.current.orbZid = u"991";
    X::CVerifyPasswordWnd dialog(m_flow, nullptr, m_flow.current);
    ASSERT_TRUE(dialog.Build());
    dialog.Show();
    EXPECT_EQ(dialog.Get<X::Label>("accountName")->Text(), u"未设置用户名");
    EXPECT_FALSE(dialog.Get<X::PictureButton>("ok")->IsEnabled());
    // With the OK button disabled, Confirm sends no verification.
    dialog.Confirm();
    EXPECT_TRUE(m_flow.verified.empty());
    dialog.Get<X::EditBox>("password")->SetText(u"secret7");
    EXPECT_TRUE(dialog.Get<X::PictureButton>("ok")->IsEnabled());
    dialog.Confirm();
    ASSERT_EQ(m_flow.verified.size(), 1u);
    EXPECT_EQ(m_flow.verified[0].password, u"secret7");
    EXPECT_EQ(m_flow.verified[0].orbZid, u"991");
    // The password box stays disabled while the verification is pending.
    EXPECT_FALSE(dialog.Get<X::EditBox>("password")->IsEnabled());
    // A nonzero error reaches the dialog as a failed login (OnLoginEnd(0)).
    m_flow.RaiseLoginEnd(5009);
    EXPECT_TRUE(dialog.Failed());
    EXPECT_EQ(dialog.FailureText(),
              u"由于验证失败，未设置用户名\r\n将会退出。您可以点击头像再次登录。");
}

}  // namespace
