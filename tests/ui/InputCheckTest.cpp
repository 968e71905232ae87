// The checks of the login and registration pages: each case gives the message of the first rule
// that fails, or none.
#include <gtest/gtest.h>

#include <string>

#include "nimbo/Strings.h"
#include "ui/windows/InputCheck.h"

namespace {

using X::CInputCheck;

// One registration case: what labels the trace, and message is the expected error, empty when
// every rule passes.
struct EnrolCase {
    const char* what;
    std::u16string email;
    std::u16string password;
    std::u16string confirmation;
    std::u16string message;
};

TEST(InputCheck, RegistrationRulesInTheirOrder) {
    const std::u16string ok = u"secret7";
    // 1 + 94 + 5 = 100 UTF-16 units.
    const std::u16string hundred = u"a" + std::u16string(94, u'b') + u"@x.cn";
    // Order of rules: empty e-mail, length over 100, syntax, then password mismatch, empty
    // password, under 6 units, over 20, all spaces. Blanks in the e-mail are dropped before any
    // check, so "a b\tc\rd\ne" counts as five letters. Five spaces fails on length before the
    // all-spaces rule, and tabs do not count as spaces.
    const EnrolCase cases[] = {
        {"empty e-mail", u"", ok, ok, u"邮箱不能为空"},
        {"blanks only", u" \t\r\n ", ok, ok, u"邮箱不能为空"},
        {"five letters with blanks between", u"a b\tc\rd\ne", ok, ok, u""},
        {"four letters", u"abcd", ok, ok, u"无效的邮箱地址"},
        {"a digit and four letters", u"1abcd", ok, ok, u""},
        {"underscore first", u"_abcde", ok, ok, u"无效的邮箱地址"},
        {"at before dot", u"name@.com", ok, ok, u"无效的邮箱地址"},
        {"dot before at", u"name.@com", ok, ok, u"无效的邮箱地址"},
        {"ends with a dot", u"name@mail.", ok, ok, u"无效的邮箱地址"},
        {"ends with at", u"name@", ok, ok, u"无效的邮箱地址"},
        {"two at signs", u"a@b@c.cn", ok, ok, u""},
        {"a character outside the set", u"na+me@x.cn", ok, ok, u"无效的邮箱地址"},
        {"100 units go on to the syntax check", hundred, ok, ok, u""},
        {"101 units", hundred + u"n", ok, ok, u"电子邮箱长度超过100字符"},
        {"101 units of which blanks are not counted", hundred + u" ", ok, ok, u""},
        {"confirmation differs", u"name@x.cn", ok, u"Secret7", u"两次密码不一致"},
        {"empty password, confirmation set", u"name@x.cn", u"", ok, u"两次密码不一致"},
        {"empty password", u"name@x.cn", u"", u"", u"密码不能为空"},
        {"five units", u"name@x.cn", u"12345", u"12345", u"密码长度不足6位"},
        {"five spaces", u"name@x.cn", u"     ", u"     ", u"密码长度不足6位"},
        {"six spaces", u"name@x.cn", u"      ", u"      ", u"密码不能全部为空格"},
        {"six tabs", u"name@x.cn", u"\t\t\t\t\t\t", u"\t\t\t\t\t\t", u""},
        {"twenty units", u"name@x.cn", std::u16string(20, u'p'), std::u16string(20, u'p'), u""},
        {"twenty-one units", u"name@x.cn", std::u16string(21, u'p'), std::u16string(21, u'p'),
         u"密码长度超过了20位"},
    };
    for (const EnrolCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares as UTF-8 so a failure prints readable text.
        EXPECT_EQ(nimbo::WideToUtf8(CInputCheck::Enrol(c.email, c.password, c.confirmation)),
                  nimbo::WideToUtf8(c.message));
    }
}

// Blanks-only accounts count as empty and are checked before the password. An empty password
// passes when one is saved (third argument true).
TEST(InputCheck, LoginNeedsAnAccountAndAPasswordUnlessOneIsSaved) {
    EXPECT_EQ(CInputCheck::Login(u" \t\r\n", u"pw", false), u"帐号不能为空");
    EXPECT_EQ(CInputCheck::Login(u" \t", u"", true), u"帐号不能为空");
    EXPECT_EQ(CInputCheck::Login(u"reader", u"", false), u"密码不能为空");
    EXPECT_EQ(CInputCheck::Login(u"reader", u"", true), u"");
    EXPECT_EQ(CInputCheck::Login(u" with blanks ", u"pw", false), u"");
}

}  // namespace
