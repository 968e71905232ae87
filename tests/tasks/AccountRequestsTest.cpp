// The account requests: signatures over the sorted pieces, the escaping of query values, and the
// exact URL of every request, signed and escaped as the account server checks them.
#include <gtest/gtest.h>

#include <string>

#include "TaskTestSupport.h"
#include "common/Digest.h"
#include "nimbo/Strings.h"
#include "tasks/AccountRequests.h"

namespace {

// Appended after the sorted pieces when signing; AccountUrlTest configures the same value as
// ApplicationKey.
constexpr const char* kKey = "0123456789";

// SignQuery splits on "&", sorts the pieces by bytes, joins them with no separator, appends the
// key and takes the MD5 hex: "method=X&b=2&a=1" signs "a=1b=2method=X0123456789".
TEST(SignQueryTest, SignsTheSortedPiecesFollowedByTheKey) {
    struct Case {
        const char* query;
        const char* signedText;
    };
    const Case cases[] = {
        {"method=X&b=2&a=1", "a=1b=2method=X"},
        // A leading "&" gives an empty first piece, which adds nothing.
        {"&from=nimbo&v=HTTP/1.0", "from=nimbov=HTTP/1.0"},
        // A piece that is a prefix of another sorts first.
        {"ab&a&abc", "aababc"},
        // Plain byte order: upper case before lower case, "=" before letters.
        {"vt=1&v=2&V=3", "V=3v=2vt=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignQuery(c.query, kKey), CDigest::Md5Hex(std::string(c.signedText) + kKey))
            << c.query;
    }
}

TEST(EscapeQueryValueTest, EscapesAsTheLoginRequestNeeds) {
    struct Case {
        std::string bytes;
        bool reserved;
        std::string escaped;
    };
    // Unreserved marks are always kept; with reserved false the set $&+,/:;=?@ is kept too, and
    // with it true "+" becomes %2B and "@" becomes %40.
    const Case cases[] = {
        {"Az09-_.!~*'()", false, "Az09-_.!~*'()"},
        {"a+b@c.d", false, "a+b@c.d"},
        {"$&+,/:;=?@", false, "$&+,/:;=?@"},
        {"a+b@c", true, "a%2Bb%40c"},
        {"a b", false, "a%20b"},
        {"\xE5\xBC\xA0", false, "%E5%BC%A0"},
        // A byte below 0x10 is padded with a blank.
        {"\n", false, "% A"},
        {"%\"#", false, "%25%22%23"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeQueryValue(c.bytes, c.reserved), c.escaped) << c.bytes;
    }
}

class AccountUrlTest : public ::testing::Test {
protected:
    // Every test gets a secure and a plain address for each of the two servers, plus the signing
    // key.
    void SetUp() override {
        m_folder.Configure(
            "[Servers]\n"
            "AccountServer=https://acct.example:8443\n"
            "AccountServerPlain=http://acct.example:8080\n"
            "PasswordCheckServer=https://pwc.example\n"
            "PasswordCheckServerPlain=http://pwc.example:81\n"
            "[Keys]\n"
            "ApplicationKey=" +
            std::string(kKey) + "\n");
    }

    // Computes the expected signature straight from MD5, apart from SignQuery.
    static std::string Sig(const std::string& sortedText) {
        return CDigest::Md5Hex(sortedText + kKey);
    }

    tasks_test::ConfiguredFolder m_folder;
};

TEST_F(AccountUrlTest, EveryBuilderMakesItsExactUrl) {
    // The password goes out as the MD5 hex of what was typed.
    const std::string pw = CDigest::Md5Hex("pw");
    const std::u16string mp = FormatMachineParams(u"M", u"G", {u"1.0", u"2.0", u"host"});
    // What FormatMachineParams expands to; it is appended after format=json, or after vt for the
    // cookie check.
    const std::string mpText = "mid=M&guid=G&main_version=1.0&usercenter_version=2.0&pid=host";
    struct Case {
        const char* what;
        std::u16string url;
        std::string expected;
    };
    // A 1 in the builder's flag argument picks the secure address and 0 the plain one; sc and uc
    // appear only when not empty, and sc is escaped with reserved characters ("a/b" becomes
    // "a%2Fb") but signed as typed.
    const Case cases[] = {
        {"login, secure, reserved characters unescaped",
         BuildLoginUrl(u"a+b@c.d", u"pw", 1, u"", u"", -5),
         "https://acct.example:8443/intf.php?method=UserIntf.login&username=a+b@c.d&password=" +
             pw +
             "&is_keep_alive=1&fields=zid,username,loginemail,head_pic&head_type=s&from=nimbo"
             "&v=HTTP/1.0&format=json&vt=-5&sig=" +
             Sig("fields=zid,username,loginemail,head_picformat=jsonfrom=nimbohead_type=s"
                 "is_keep_alive=1method=UserIntf.loginpassword=" +
                 pw + "username=a+b@c.dv=HTTP/1.0vt=-5")},
        {"login, an ampersand in the name is escaped but signed as typed",
         BuildLoginUrl(u"a&b@c.d", u"pw", 1, u"", u"", 3),
         "https://acct.example:8443/intf.php?method=UserIntf.login&username=a%26b@c.d&password=" +
             pw +
             "&is_keep_alive=1&fields=zid,username,loginemail,head_pic&head_type=s&from=nimbo"
             "&v=HTTP/1.0&format=json&vt=3&sig=" +
             Sig("b@c.dfields=zid,username,loginemail,head_picformat=jsonfrom=nimbohead_type=s"
                 "is_keep_alive=1method=UserIntf.loginpassword=" +
                 pw + "username=av=HTTP/1.0vt=3")},
        {"login, plain, Chinese name and a picture code",
         BuildLoginUrl(u"\u5F20 \u4E09", u"pw", 0, u"a/b", u"x7", 12),
         "http://acct.example:8080/intf.php?method=UserIntf.login"
         "&username=%E5%BC%A0%20%E4%B8%89&password=" +
             pw +
             "&is_keep_alive=1&fields=zid,username,loginemail,head_pic&head_type=s&from=nimbo"
             "&v=HTTP/1.0&format=json&vt=12&sc=a%2Fb&uc=x7&sig=" +
             Sig("fields=zid,username,loginemail,head_picformat=jsonfrom=nimbohead_type=s"
                 "is_keep_alive=1method=UserIntf.loginpassword=" +
                 pw + "sc=a/buc=x7username=\xE5\xBC\xA0 \xE4\xB8\x89v=HTTP/1.0vt=12")},
        {"registration", BuildEnrolUrl(u"n@x.org", u"pw", 0, u"t/1", u"1"),
         "http://acct.example:8080/intf.php?method=UserIntf.registerByEmail&loginemail=n@x.org"
         "&password=" +
             pw + "&from=nimbo&v=HTTP/1.0&format=json&sc=t%2F1&uc=1&sig=" +
             Sig("format=jsonfrom=nimbologinemail=n@x.orgmethod=UserIntf.registerByEmail"
                 "password=" +
                 pw + "sc=t/1uc=1v=HTTP/1.0")},
        {"picture code, always plain", BuildCaptchaUrl(mp),
         "http://acct.example:8080/intf.php?method=UserIntf.getCaptcha&from=nimbo&v=HTTP/1.0"
         "&format=json&" +
             mpText + "&sig=" +
             Sig("format=jsonfrom=nimboguid=Gmain_version=1.0method=UserIntf.getCaptchamid=M"
                 "pid=hostusercenter_version=2.0v=HTTP/1.0")},
        {"head shot, always plain", BuildHeadShotUrl(u"42", mp),
         "http://acct.example:8080/intf.php?method=UserIntf.getHeadShotByZid&zid=42&head_type=s"
         "&from=nimbo&v=HTTP/1.0&format=json&" +
             mpText + "&sig=" +
             Sig("format=jsonfrom=nimboguid=Ghead_type=smain_version=1.0"
                 "method=UserIntf.getHeadShotByZidmid=Mpid=hostusercenter_version=2.0"
                 "v=HTTP/1.0zid=42")},
        {"cookie check, secure", BuildCheckPwcUrl(1, 7, mp),
         "https://pwc.example/checkpwc.php?&from=nimbo&v=HTTP/1.0&head_type=s&vt=7&" + mpText +
             "&sig=" +
             Sig("from=nimboguid=Ghead_type=smain_version=1.0mid=Mpid=host"
                 "usercenter_version=2.0v=HTTP/1.0vt=7")},
        {"cookie check, plain, no machine parameters", BuildCheckPwcUrl(0, -3, u""),
         "http://pwc.example:81/checkpwc.php?&from=nimbo&v=HTTP/1.0&head_type=s&vt=-3&sig=" +
             Sig("from=nimbohead_type=sv=HTTP/1.0vt=-3")},
    };
    for (const Case& c : cases) {
        // Builders return UTF-16; each URL is compared as UTF-8 bytes.
        EXPECT_EQ(nimbo::WideToUtf8(c.url), c.expected) << c.what;
    }
}

// Switching keeps the path and query and swaps between the configured secure and plain addresses
// of the same server.
TEST_F(AccountUrlTest, SwitchingTheSchemeMovesTheUrlToTheOtherConfiguredAddress) {
    struct Case {
        std::u16string url;
        bool toSecure;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"https://acct.example:8443/intf.php?a=1", false,
         u"http://acct.example:8080/intf.php?a=1"},
        {u"http://pwc.example:81/checkpwc.php?&a=1", true,
         u"https://pwc.example/checkpwc.php?&a=1"},
        // An address the configuration does not know only changes its scheme.
        {u"https://other.example/x", false, u"http://other.example/x"},
        {u"http://other.example/x", true, u"https://other.example/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitchAccountScheme(c.url, c.toSecure), c.expected);
    }
}

}  // namespace
