/*
 * Validates login and registration input with checks in a fixed order, each returning the first
 * failing rule's message. Blank removal and the e-mail syntax rules work on UTF-16 units and
 * accept only ASCII letters, digits and a few marks.
 */
#include "ui/windows/InputCheck.h"

namespace X {

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

bool IsAsciiLetterOrDigit(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9');
}

}  // namespace

std::u16string CInputCheck::StripBlanks(std::u16string_view text) {
    std::u16string stripped;
    for (const char16_t unit : text) {
        if (!IsBlank(unit)) {
            stripped.push_back(unit);
        }
    }
    return stripped;
}

std::u16string CInputCheck::Login(std::u16string_view account, std::u16string_view password,
                                  bool accountHasSavedPassword) {
    // An account made only of blanks counts as empty; the password is never stripped.
    if (StripBlanks(account).empty()) {
        return u"帐号不能为空";
    }
    // A saved password makes the password box irrelevant, even when it is empty.
    if (accountHasSavedPassword) {
        return {};
    }
    if (password.empty()) {
        return u"密码不能为空";
    }
    return {};
}

std::u16string CInputCheck::Enrol(std::u16string_view email, std::u16string_view password,
                                  std::u16string_view confirmation) {
    const std::u16string stripped = StripBlanks(email);
    if (stripped.empty()) {
        return u"邮箱不能为空";
    }
    // Length is measured after stripping, in UTF-16 units.
    if (stripped.size() > kLongestEmail) {
        return u"电子邮箱长度超过100字符";
    }
    if (!IsEmailSyntax(stripped)) {
        return u"无效的邮箱地址";
    }
    // The mismatch test comes first, so an empty password with a non-empty confirmation reports
    // the mismatch.
    if (password != confirmation) {
        return u"两次密码不一致";
    }
    if (password.empty()) {
        return u"密码不能为空";
    }
    if (password.size() < kShortestPassword) {
        return u"密码长度不足6位";
    }
    if (password.size() > kLongestPassword) {
        return u"密码长度超过了20位";
    }
    // Only spaces count here; a password made of tabs passes this test.
    if (password.find_first_not_of(u' ') == std::u16string_view::npos) {
        return u"密码不能全部为空格";
    }
    return {};
}

bool CInputCheck::IsEmailSyntax(std::u16string_view email) {
    if (email.size() < kShortestEmail || !IsAsciiLetterOrDigit(email.front())) {
        return false;
    }
    for (const char16_t unit : email.substr(1)) {
        if (!IsAsciiLetterOrDigit(unit) && unit != u'-' && unit != u'.' && unit != u'_' &&
            unit != u'@') {
            return false;
        }
    }
    if (email.back() == u'@' || email.back() == u'.') {
        return false;
    }
    return email.find(u"@.") == std::u16string_view::npos &&
           email.find(u".@") == std::u16string_view::npos;
}

}  // namespace X
