// Reading drive scripts: each line a step, and the number and reason of the first line that is
// not one.
#include <gtest/gtest.h>

#include "DriveScript.h"
#include "nimbo/Display.h"

namespace nimbo::host {
namespace {

TEST(DriveScript, ReadsEachKindOfStep) {
    const DriveScript::Result result = DriveScript::Parse(
        "# register, then log in\n"
        "show enrol\n"
        "\n"
        "type email  new@example.test \n"
        "type password two words\n"
        "key Enter\n"
        "click submit\n"
        "wait OnEnrol_End\n"
        "wait OnLogin_End 90\r\n"
        "shot shots/login.png\n");
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.steps.size(), 8u);
    EXPECT_EQ(result.steps[0].kind, DriveStep::Kind::Show);
    EXPECT_EQ(result.steps[0].target, "enrol");
    EXPECT_EQ(result.steps[0].line, 2u);
    EXPECT_EQ(result.steps[1].target, "email");
    EXPECT_EQ(result.steps[1].text, "new@example.test");
    EXPECT_EQ(result.steps[2].text, "two words");
    EXPECT_EQ(result.steps[3].key, VK_RETURN);
    EXPECT_EQ(result.steps[4].kind, DriveStep::Kind::Click);
    EXPECT_EQ(result.steps[5].seconds, DriveScript::kDefaultWaitSeconds);
    EXPECT_EQ(result.steps[6].seconds, 90u);
    EXPECT_EQ(result.steps[7].target, "shots/login.png");
    EXPECT_EQ(result.steps[7].line, 10u);
}

// After the page name, the rest of the line is the account. It is trimmed of surrounding blanks
// and tabs and may hold inner spaces; without one, text is empty.
TEST(DriveScript, ShowTakesAnAccountForTheCallerObject) {
    const struct {
        const char* line;
        const char* page;
        const char* account;
    } cases[] = {
        {"show login", "login", ""},
        {"show login reader@example.test", "login", "reader@example.test"},
        {"show enrol \t 其他 帐号 ", "enrol", "其他 帐号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const DriveScript::Result result = DriveScript::Parse(c.line);
        ASSERT_EQ(result.error, "");
        ASSERT_EQ(result.steps.size(), 1u);
        EXPECT_EQ(result.steps[0].kind, DriveStep::Kind::Show);
        EXPECT_EQ(result.steps[0].target, c.page);
        EXPECT_EQ(result.steps[0].text, c.account);
    }
}

TEST(DriveScript, StopsAtTheFirstLineThatIsNoStep) {
    const std::pair<const char*, const char*> cases[] = {
        {"show menu", "line 1: show needs login or enrol"},
        {"show reader@example.test", "line 1: show needs login or enrol"},
        {"show login\nfly away", "line 2: unknown step 'fly'"},
        {"type", "line 1: type needs a control"},
        {"key Space", "line 1: key needs Tab, Enter, Backspace, Escape, Up or Down, not 'Space'"},
        {"click", "line 1: click needs one control"},
        {"click two controls", "line 1: click needs one control"},
        {"wait OnNothing", "line 1: wait needs an event of the login manager"},
        {"wait OnLogin_End soon", "line 1: wait takes whole seconds"},
        {"wait OnLogin_End 0", "line 1: wait takes whole seconds"},
        {"\n\nshot", "line 3: shot needs a file"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        const DriveScript::Result result = DriveScript::Parse(script);
        // rfind at position 0 checks that the error starts with the expected text, so further
        // detail after it is allowed.
        EXPECT_EQ(result.error.rfind(error, 0), 0u) << result.error;
        EXPECT_TRUE(result.steps.empty());
    }
}

}  // namespace
}  // namespace nimbo::host
