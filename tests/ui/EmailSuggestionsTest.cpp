// The registration page's e-mail completions, from the text typed so far.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/windows/EmailSuggestions.h"

namespace {

using X::CEmailSuggestions;

// Builds the expected list in the given domain order as user + "@" + domain.
std::vector<std::u16string> WithUser(const std::u16string& user,
                                     std::initializer_list<std::u16string_view> domains) {
    std::vector<std::u16string> out;
    for (const std::u16string_view domain : domains) {
        out.push_back(user + u"@" + std::u16string(domain));
    }
    return out;
}

TEST(EmailSuggestions, FollowTheTypedDomain) {
    const auto& all = CEmailSuggestions::kWebmailDomains;
    struct Case {
        std::u16string typed;
        std::vector<std::u16string> expected;
    };
    // Empty text gives nothing, and text without a domain gives the first eight domains. A domain
    // prefix keeps only the domains it starts, case-sensitively ("Q" matches nothing). A complete
    // domain, an unknown prefix or a second "@" gives nothing.
    const Case cases[] = {
        {u"", {}},
        {u"name",
         WithUser(u"name", {all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7]})},
        {u"name@",
         WithUser(u"name", {all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7]})},
        {u"name@q", WithUser(u"name", {u"qq.com"})},
        {u"name@s", WithUser(u"name", {u"sina.com", u"sohu.com"})},
        {u"name@so", WithUser(u"name", {u"sohu.com"})},
        {u"name@qq.com", {}},
        {u"name@Q", {}},
        {u"name@x", {}},
        {u"@y", WithUser(u"", {u"yeah.net"})},
        {u"a@b@1", {}},
    };
    for (const Case& c : cases) {
        // Narrows each UTF-16 unit to a char, which reads correctly only for ASCII input such as
        // these cases.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        EXPECT_EQ(CEmailSuggestions::For(c.typed), c.expected);
    }
}

TEST(EmailSuggestions, AreNineDistinctDomainsOfWhichEightShowAtOnce) {
    const auto& all = CEmailSuggestions::kWebmailDomains;
    // Pairwise check that no domain appears twice.
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i], all[j]);
        }
    }
    // With no domain typed, the list is cut to kMostSuggestions entries.
    EXPECT_EQ(CEmailSuggestions::For(u"x@").size(), CEmailSuggestions::kMostSuggestions);
}

}  // namespace
