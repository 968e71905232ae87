/*
 * Chooses a failure line by precedence: a fixed default, replaced by the server's message, which
 * is replaced in turn by the table text for the code.
 */
#include "ui/windows/ServerErrorText.h"

#include "DataCacheInfo.h"

namespace {

struct ErrorText {
    int32_t code;
    const char16_t* text;
};

constexpr ErrorText kErrorTexts[] = {
    {1, u"登录失败，请输入密码后重试"},
    {4, u"登录失败，请输入密码后重试"},
    {5001, u"邮箱不能为空"},
    {5002, u"密码不能为空"},
    {5003, u"邮箱已存在"},
    {5004, u"邮箱格式错误"},
    {5005, u"邮箱中含有不适当内容"},
    {5006, u"帐号不能为空"},
    {5007, u"帐号不存在"},
    {5008, u"帐号不可登录"},
    {5009, u"帐号或密码错误"},
    {5010, u"需要显示验证码"},
    {5011, u"验证码错误"},
    {5012, u"无效的请求"},
    {5013, u"原始密码不能为空"},
    {5014, u"新密码不能为空"},
    {5015, u"原始密码错误"},
    {5016, u"用户验证失败，需重新登录"},
    {5017, u"用户邮箱需要验证"},
    {5018, u"用户名已存在"},
    {5019, u"用户名已设置"},
    {5020, u"邮箱或用户名过短"},
    {5021, u"邮箱或用户名过长"},
    {5022, u"用户名中有不适当内容"},
    {5023, u"用户名不能以OrbU开头"},
    {5024, u"获取验证码失败"},
    {5025, u"出错次数超过限制，请改天再试"},
    {9995, u"登录失败"},
    {9998, u"登录模块损坏，请重新安装浏览器"},
    {9999, u"网络错误，请稍后重试"},
    {10000, u""},
};

}  // namespace

std::u16string CServerErrorText::Message(const CDataCacheInfo& cache, int32_t code) {
    // Uses the error message of the cache's current login information, whatever code is given.
    return Message(code, cache.GetLoginInfo().errorMessage);
}

std::u16string CServerErrorText::Message(int32_t code, std::u16string_view serverMessage) {
    std::u16string text = u"未知错误";
    if (!serverMessage.empty()) {
        // Keeps the first 14 UTF-16 units; shorter messages stay whole.
        text = serverMessage.substr(0, kServerMessageLength);
    }
    // The table wins over the server message: code 5009 shows its table text whatever the server
    // sent. A code missing from the table, such as 7, shows the server message or the default.
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code) {
            text = entry.text;
        }
    }
    return text;
}
