// The login manager's string encryption under the cached account key.
#include "Security/AccountStringCipher.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "DataCacheInfo.h"

namespace {

struct BstrFree {
    void operator()(char16_t* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<char16_t, BstrFree>;

// Uses SysStringLen, so the exact length counts rather than the first zero character.
std::u16string TextOf(BSTR text) {
    return std::u16string(text, SysStringLen(text));
}

// Prefix that marks encrypted text: a tagged result must start with it.
const std::u16string kTag = u"(75044394C3CC334d25A48AF9835C9A7A)";

class AccountStringCipherTest : public testing::Test {
protected:
    // The result, and the text handed out (nullopt when none).
    std::pair<int, std::optional<std::u16string>> Encrypt(const char16_t* context,
                                                          const char16_t* text) const {
        // out starts as null so that "nothing handed out" shows up as nullopt. The Bstr frees
        // anything that was handed out.
        BSTR out = nullptr;
        const int result = m_cipher.EncryptString(context, text, &out);
        const Bstr owned(out);
        return {result, out != nullptr ? std::optional(TextOf(out)) : std::nullopt};
    }
    std::pair<int, std::optional<std::u16string>> Decrypt(const char16_t* context,
                                                          const std::u16string& text) const {
        BSTR out = nullptr;
        const int result = m_cipher.DecryptString(context, text.c_str(), &out);
        const Bstr owned(out);
        return {result, out != nullptr ? std::optional(TextOf(out)) : std::nullopt};
    }

    // The cache holds no account key at first; tests add one with SetAccountKey.
    CDataCacheInfo m_cache{u"/data/", u"", u"", u""};
    CAccountStringCipher m_cipher{m_cache};
};

// Without an account key, encryption returns 0 and hands out nothing. Untagged text decrypts to
// itself with result 1, and tagged text gives 0 with an empty string.
TEST_F(AccountStringCipherTest, WithoutAccountKeyEncryptionRefusesAndPlainTextsPassDecryption) {
    EXPECT_EQ(Encrypt(u"context", u"secret"), std::make_pair(0, std::optional<std::u16string>()));
    EXPECT_EQ(Decrypt(u"context", u"plain"),
              std::make_pair(1, std::optional(std::u16string(u"plain"))));
    EXPECT_EQ(Decrypt(u"context", kTag + u"AAAAAAAAAAAAAAAAAAAAAA=="),
              std::make_pair(0, std::optional(std::u16string())));
}

TEST_F(AccountStringCipherTest, RoundTripUnderTheSameAccountKeyAndContextOnly) {
    m_cache.SetAccountKey("downloaded account key");
    // A non-ASCII context and text check that wide characters survive the round trip.
    const auto [encrypted, tagged] = Encrypt(u"密码", u"secret 密码");
    ASSERT_EQ(encrypted, 1);
    ASSERT_TRUE(tagged.has_value());
    EXPECT_TRUE(tagged->starts_with(kTag));

    EXPECT_EQ(Decrypt(u"密码", *tagged),
              std::make_pair(1, std::optional(std::u16string(u"secret 密码"))));
    // Another context does not give the text back, so the context takes part in the key.
    EXPECT_NE(Decrypt(u"other", *tagged).second, std::optional(std::u16string(u"secret 密码")));

    m_cache.SetAccountKey("another account key");
    EXPECT_NE(Decrypt(u"密码", *tagged).second, std::optional(std::u16string(u"secret 密码")));
    // Once logged out, decryption refuses as it does without a key: 0 and an empty string.
    m_cache.SetLoginStatus(LoginStatus::LoggedOut);
    EXPECT_EQ(Decrypt(u"密码", *tagged), std::make_pair(0, std::optional(std::u16string())));
}

}  // namespace
