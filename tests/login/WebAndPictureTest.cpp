// The login carried to the account web site's cookies, and the head picture check.
#include <filesystem>

#include "ConfigFileManager.h"
#include "LoginFixture.h"
#include "common/Digest.h"
#include "nimbo/Cookies.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "resources/LoginDefaultHead.h"

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;

// LoggedInWith puts a logged-in record straight into the cache, with no server involved. Its qt
// joins Q and T with CRLF, and SyncLoginWeb is written into the account folder's nimbo.ini.
class WebAndPictureTest : public LoginFixture {
protected:
    // A logged-in account with these cookies, whose folder allows the web sign-in or not.
    void LoggedInWith(const std::u16string& q, const std::u16string& t, int syncLoginWeb) {
        const fs::path folder = m_appData.Path() / "nimbo" / "account";
        fs::create_directories(folder);
        LoginResultInfo account;
        account.userName = kEmail16;
        account.q = q;
        account.t = t;
        account.qt = u"Q=" + q + u"\r\nT=" + t;
        account.appUserDataPath = Utf8ToWide(folder.string() + "/");
        account.loginStatus = LoginStatus::LoggedIn;
        Cache().SetLoginInfo(account);
        WritePrivateProfileStringW(u"FAV", u"SyncLoginWeb",
                                   Utf8ToWide(std::to_string(syncLoginWeb)).c_str(),
                                   Utf8ToWide((folder / "nimbo.ini").string()).c_str());
    }

    // The named cookie the account web site now carries, "" when none.
    static std::string SiteCookie(const char16_t* name) {
        const std::u16string site =
            ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::AccountWebSite) +
            u"/";
        char16_t buffer[1024];
        DWORD size = 1024;
        // If the site has no cookie of that name, the call fails and the result is "". The
        // 1024-character buffer also bounds the longest cookie this can read.
        if (!InternetGetCookieW(site.c_str(), name, buffer, &size)) {
            return {};
        }
        return WideToUtf8(std::u16string(buffer, size));
    }
};

// In these cases, a T containing "a%3D" has everything after its last "%3D" replaced by 1, and the
// call returns 1 with Q set too. For example, "a%3D1%26k%3D0" becomes "a%3D1%26k%3D1". The one T
// without "a%3D" returns 0 and sets no cookie.
TEST_F(WebAndPictureTest, SyncLoginWebMarksTAsAClientLoginOnTheAccountWebSite) {
    struct Case {
        const char16_t* t;
        int result;
        std::string siteT;
    };
    const Case cases[] = {
        {u"s%3Dab%26a%3D0", 1, "T=s%3Dab%26a%3D1"},
        {u"s%3Dab%26a%3D5xy%26z", 1, "T=s%3Dab%26a%3D1"},
        {u"a%3D1%26k%3D0", 1, "T=a%3D1%26k%3D1"},
        {u"s%3Dab%26k%3D7", 0, ""},
    };
    StartApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.t));
        // The cookie file is removed before each case so the previous case's cookie cannot pass
        // for this one's.
        fs::remove(WideToUtf8(GetCookieFilePath()));
        LoggedInWith(u"q-cookie", c.t, 1);
        EXPECT_EQ(Manager().SyncLoginWebImpl(), c.result);
        EXPECT_EQ(SiteCookie(u"T"), c.siteT);
        EXPECT_EQ(SiteCookie(u"Q"), c.result == 1 ? "Q=q-cookie" : "");
    }
    // The logout side removes the site's T cookie again and returns 1.
    EXPECT_EQ(Manager().SyncLogoutWebImpl(), 1);
    EXPECT_EQ(SiteCookie(u"T"), "");
}

// With SyncLoginWeb at 0, both calls return 0 and the cookie file is never created.
TEST_F(WebAndPictureTest, WithoutTheAccountsSettingNoCookieIsTouched) {
    StartApp();
    LoggedInWith(u"q-cookie", u"a%3D0", 0);
    EXPECT_EQ(Manager().SyncLoginWebImpl(), 0);
    EXPECT_EQ(Manager().SyncLogoutWebImpl(), 0);
    EXPECT_FALSE(fs::exists(WideToUtf8(GetCookieFilePath())));
}

// DefaultHeadPictures is a comma-separated list of MD5 hex digests. A head picture whose digest
// matches is overwritten with the built-in PNG.
TEST_F(WebAndPictureTest, AServerDefaultHeadPictureIsReplacedByTheBuiltInOne) {
    const std::string serverDefault = "the server's picture for accounts without one";
    Configure(u"Keys", u"DefaultHeadPictures",
              u"8f02f5e21c8456b468fa3130ca826a8d," + Utf8ToWide(CDigest::Md5Hex(serverDefault)));
    StartApp();
    LoggedInWith(u"q", u"t", 0);
    const fs::path head = WideToUtf8(Cache().GetHeadImagePath());

    WriteFileBytes(head, serverDefault);
    Manager().CheckHeadPicture(Cache().GetHeadImagePath());
    EXPECT_EQ(ReadFileBytes(head), std::string(LoginDefaultHeadPng()));

    const fs::path chosen = m_appData.Path() / "chosen.png";
    WriteFileBytes(chosen, "a picture the user chose");
    // A path whose contents are not a listed default has its bytes copied into the account's head
    // picture.
    Manager().CheckHeadPicture(Utf8ToWide(chosen.string()));
    EXPECT_EQ(ReadFileBytes(head), "a picture the user chose");
}

}  // namespace
}  // namespace nimbo::test
