/*
 * Tests the cookie store, which keeps cookies in a Netscape-format text file named by
 * NIMBO_COOKIE_FILE, here a path in a fresh temporary folder for each test. Cookies go in through
 * InternetSetCookieW and come back from InternetGetCookieW as name=value pairs joined by "; ". The
 * file text is compared directly, so each test also pins down what a call writes to disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "nimbo/Cookies.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::test::ScopedEnvironment;
using nimbo::test::TempDir;

class CookiesTest : public ::testing::Test {
protected:
    // What url carries, or "" when nothing matches.
    static std::string CookiesOf(const char16_t* url, const char16_t* name = nullptr) {
        char16_t buffer[512];
        DWORD size = 512;
        // size goes in as the buffer's capacity in units. Any failure becomes "", so a refusal and
        // an empty match look alike to the tests that use this helper.
        if (!InternetGetCookieW(url, name, buffer, &size)) {
            return {};
        }
        return nimbo::WideToUtf8(std::u16string(buffer, size));
    }

    std::string FileText() const { return nimbo::test::ReadFileBytes(m_file); }

    // These three members must stay in this order, because members initialise in declaration
    // order: m_file is built from m_dir's path and m_env from m_file, so the variable names the
    // file before any test body runs.
    TempDir m_dir;
    std::string m_file = (m_dir.Path() / "nimbo" / "cookies.txt").string();
    ScopedEnvironment m_env{"NIMBO_COOKIE_FILE", m_file.c_str()};
};

TEST_F(CookiesTest, StoresInNetscapeFormatReadableByItsOwnerOnly) {
    ASSERT_TRUE(InternetSetCookieW(u"https://www.example.test/a/b", nullptr,
                                   u"T=abc;path=/;domain=example.test;; "
                                   u"expires=Sat, 01-Jan-2031 00:00:00 GMT"));
    // A domain attribute gives a leading dot and TRUE in the second column, the expiry becomes a
    // count of seconds, and the empty ";;" attribute leaves no trace.
    EXPECT_EQ(FileText(),
              "# Netscape HTTP Cookie File\n"
              ".example.test\tTRUE\t/\tFALSE\t1924992000\tT\tabc\n");
    struct stat info {};
    ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CookiesTest, UrlCarriesTheCookiesItsDomainPathAndSchemeAllow) {
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", u"Q", u"q1; domain=.example.test"));
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", u"S", u"s1; path=/deep"));
    ASSERT_TRUE(InternetSetCookieW(u"https://example.test/", u"K", u"k1; secure"));
    ASSERT_TRUE(InternetSetCookieW(u"http://other.test/", u"O", u"o1"));
    struct Case {
        const char16_t* url;
        std::string expected;
    };
    // /deep covers /deep/er but not /deeper, because the match must end at a slash.
    // badexample.test is not under example.test. The secure K goes only with https, and ftp
    // carries nothing.
    const Case cases[] = {
        {u"http://example.test/", "Q=q1"},
        {u"http://sub.example.test/x", "Q=q1"},
        {u"http://example.test/deep/er", "Q=q1; S=s1"},
        {u"http://example.test/deeper", "Q=q1"},
        {u"https://example.test/", "Q=q1; K=k1"},
        {u"http://badexample.test/", ""},
        {u"ftp://example.test/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CookiesOf(c.url), c.expected) << nimbo::WideToUtf8(c.url);
    }
    EXPECT_EQ(CookiesOf(u"http://example.test/deep/", u"S"), "S=s1");
}

TEST_F(CookiesTest, AnExpiredCookieDeletesTheStoredOne) {
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", nullptr, u"T=abc; path=/"));
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", nullptr,
                                   u"T=; path=/; expires=Sat, 01-Jan-2000 00:00:00 GMT"));
    EXPECT_EQ(CookiesOf(u"http://example.test/"), "");
    // The delete rewrites the file, leaving only its header line.
    EXPECT_EQ(FileText(), "# Netscape HTTP Cookie File\n");
}

TEST_F(CookiesTest, ReplacesACookieOfTheSameNameDomainAndPath) {
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", u"T", u"one; path=/"));
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", u"T", u"two; path=/"));
    EXPECT_EQ(CookiesOf(u"http://example.test/"), "T=two");
}

TEST_F(CookiesTest, RefusesWhatItCannotStore) {
    struct Case {
        const char16_t* url;
        const char16_t* data;
    };
    // Refused in turn: a domain that does not cover the URL's host, data without a name=value
    // pair, a file URL, a null URL and null data.
    const Case cases[] = {
        {u"http://example.test/", u"T=x; domain=other.test"},
        {u"http://example.test/", u"no pair"},
        {u"file:///tmp/x", u"T=x"},
        {nullptr, u"T=x"},
        {u"http://example.test/", nullptr},
    };
    for (const Case& c : cases) {
        // Clearing the error first shows that each refusal sets ERROR_INVALID_PARAMETER itself.
        SetLastError(0);
        EXPECT_FALSE(InternetSetCookieW(c.url, nullptr, c.data));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(FileText(), "");
}

TEST_F(CookiesTest, ReportsTheSizeNeededAndNoMoreItems) {
    DWORD size = 4;
    char16_t small[4];
    SetLastError(0);
    // With no cookie stored at all, the call fails with ERROR_NO_MORE_ITEMS instead of giving an
    // empty string.
    EXPECT_FALSE(InternetGetCookieW(u"http://example.test/", nullptr, small, &size));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", u"Name", u"value"));
    EXPECT_FALSE(InternetGetCookieW(u"http://example.test/", nullptr, small, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // "Name=value" is 10 units, and the size needed counts one more for the terminating zero,
    // giving 11.
    EXPECT_EQ(size, 11u);
}

TEST_F(CookiesTest, KeepsLinesItDoesNotChange) {
    nimbo::test::WriteFileBytes(m_file,
                                "# Netscape HTTP Cookie File\n"
                                "#HttpOnly_.example.test\tTRUE\t/\tTRUE\t0\tH\th1\n"
                                "broken line\n");
    // Without a domain attribute the cookie is host-only: no leading dot and FALSE in the second
    // column. The line that does not parse is absent from the rewritten file.
    ASSERT_TRUE(InternetSetCookieW(u"http://example.test/", u"A", u"a1"));
    EXPECT_EQ(FileText(),
              "# Netscape HTTP Cookie File\n"
              "#HttpOnly_.example.test\tTRUE\t/\tTRUE\t0\tH\th1\n"
              "example.test\tFALSE\t/\tFALSE\t0\tA\ta1\n");
    // The #HttpOnly_ line is still read as a cookie. Its fourth column, secure, is TRUE, so it is
    // asked for over https.
    EXPECT_EQ(CookiesOf(u"https://example.test/"), "H=h1; A=a1");
}

}  // namespace
