/*
 * Completes a typed e-mail address against a fixed list of webmail domains, keeping the list's
 * order and stopping at kMostSuggestions.
 */
#include "ui/windows/EmailSuggestions.h"

namespace X {

const std::array<std::u16string_view, 9> CEmailSuggestions::kWebmailDomains = {
    u"163.com",   u"qq.com",      u"126.com",     u"sina.com", u"sohu.com",
    u"gmail.com", u"hotmail.com", u"outlook.com", u"yeah.net",
};

std::vector<std::u16string> CEmailSuggestions::For(std::u16string_view typed) {
    std::vector<std::u16string> suggestions;
    if (typed.empty()) {
        return suggestions;
    }
    const size_t at = typed.find(u'@');
    // Without '@', find gives npos, so substr keeps the whole text as the user part and the domain
    // stays empty.
    const std::u16string_view user = typed.substr(0, at);
    const std::u16string_view domain =
        at == std::u16string_view::npos ? std::u16string_view() : typed.substr(at + 1);
    for (const std::u16string_view webmail : kWebmailDomains) {
        const bool qualifies =
            domain.empty() || (webmail.starts_with(domain) && webmail.size() != domain.size());
        if (!qualifies) {
            continue;
        }
        suggestions.push_back(std::u16string(user) + u"@" + std::u16string(webmail));
        if (suggestions.size() == kMostSuggestions) {
            break;
        }
    }
    return suggestions;
}

}  // namespace X
