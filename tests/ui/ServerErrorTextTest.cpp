/*
 * Checks CServerErrorText::Message, which picks the text shown for a server answer. A code found
 * in its table gives the table's text whatever the server said, and 10000 gives an empty text. The
 * other codes shown here give the server's message, or a fixed text when that message is empty.
 */
#include <gtest/gtest.h>

#include "ui/windows/ServerErrorText.h"

namespace {

TEST(ServerErrorTextTest, TableTextsWinAndOtherCodesShowTheServersMessage) {
    const struct {
        int32_t code;
        const char16_t* server;
        const char16_t* expected;
    } cases[] = {
        {1, u"", u"登录失败，请输入密码后重试"},
        {4, u"服务器说的话", u"登录失败，请输入密码后重试"},
        {5001, u"", u"邮箱不能为空"},
        {5009, u"服务器自己的说法", u"帐号或密码错误"},
        {5010, u"", u"需要显示验证码"},
        {5023, u"", u"用户名不能以OrbU开头"},
        {5025, u"", u"出错次数超过限制，请改天再试"},
        {9995, u"", u"登录失败"},
        {9998, u"", u"登录模块损坏，请重新安装浏览器"},
        {9999, u"timeout", u"网络错误，请稍后重试"},
        {10000, u"ignored", u""},
        // Not in the table: the server's message, cut to 14 characters without an ellipsis.
        {5026, u"", u"未知错误"},
        {-1, u"短消息", u"短消息"},
        {0x7FFFFFFF, u"12345678901234", u"12345678901234"},
        {5000, u"一二三四五六七八九十甲乙丙丁戊己庚辛壬癸", u"一二三四五六七八九十甲乙丙丁"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CServerErrorText::Message(c.code, c.server), c.expected) << c.code;
    }
}

}  // namespace
