// The saved-account store: the INI form of accounts, the sealed cookies, the folder choice and the
// settings beside the accounts.
#include "storage/LoginInfoStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DataCacheInfo.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "common/Base64.h"
#include "common/PluginPaths.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "support/StatStore.h"

namespace {

namespace fs = std::filesystem;
using Counter = std::pair<int, int>;

// Encodes with a fresh CBase64 and no sealing. The tests search the INI text for these strings to
// show that cookies on disk are more than base64. The cookie-field cases use the same encoding to
// write QT values the loader must accept.
std::string PlainBase64(const std::string& text) {
    return CBase64().Encode(text);
}

// The account's zid "123456" also names the section that the saves below write. Q and T carry
// distinctive marker text so the raw file can be searched for it, and qt joins them as
// "Q=...\r\nT=..." with a CRLF between.
LoginInfoRecord SavedAccount() {
    LoginInfoRecord record;
    record.userName = u"user@example.com";
    record.password = u"never written";
    record.accountType = 1;
    record.nickName = u"nick";
    record.email = u"user@example.com";
    record.uid = u"uid-1";
    record.orbZid = u"123456";
    record.q = u"u%3Dsecret-q-cookie";
    record.t = u"s%3Dsecret-t-cookie";
    record.qt = u"Q=" + record.q + u"\r\nT=" + record.t;
    record.appUserDataPath = u"/data/key/";
    record.userHeadPath = u"/data/key/HeadImage.jpg";
    record.userHeadUrl = u"https://example.com/head.jpg";
    record.userMd5 = u"0123456789abcdef0123456789abcdef";
    record.isAuto = 0;
    record.isSavePass = 1;
    record.loginStatus = LoginStatus::LoggedIn;
    return record;
}

// What a record read back from `section` holds of a saved record.
LoginInfoRecord AsReadBack(LoginInfoRecord record, const std::u16string& section) {
    record.password.clear();
    // The password is never written to disk, and the login status and type are not stored. A
    // section read on its own gives IsAuto as 1, so tests that load through NowLogin set isAuto
    // back to the saved value.
    record.loginStatus = LoginStatus::LoggedOut;
    record.loginType = 0;
    record.isAuto = 1;
    record.sectionName = section;
    return record;
}

// A store over a fresh app-data folder; usage counters are recorded instead of counted.
class LoginInfoStoreTest : public testing::Test {
protected:
    // Members are built in declaration order. m_home comes first, so NIMBO_APPDATA points at the
    // temporary home before the data folder, the cache and the store exist. The store's counter
    // callback appends to m_counters, which is declared before m_store. The data folder ends with
    // "/" because FolderOf and the store append names directly to it.
    LoginInfoStoreTest()
        : m_appData("NIMBO_APPDATA", m_home.Str().c_str()),
          m_dataFolder(nimbo::Utf8ToWide((m_home.Path() / "nimbo").string()) + u"/"),
          m_cache(m_dataFolder, u"", u"", u""),
          m_store(CLoginInfoStore::Environment{
              m_dataFolder, &m_cache,
              [this](int number, int value) { m_counters.emplace_back(number, value); },
              std::string(CBase64::kStandardAlphabet)}) {
        // The nimbo folder is only created here, after the store is built. Tests that write the
        // INI rely on it existing before their first write.
        fs::create_directories(m_home.Path() / "nimbo");
    }

    // The store's own INI path, converted to UTF-8 for filesystem calls. WriteIni and IniText work
    // on raw bytes and bypass the store entirely.
    fs::path IniPath() const { return nimbo::WideToUtf8(m_store.LoginIniPath()); }
    void WriteIni(const std::string& text) const { nimbo::test::WriteFileBytes(IniPath(), text); }
    std::string IniText() const { return nimbo::test::ReadFileBytes(IniPath()); }

    // A key as the file holds it; "<missing>" when it is not there.
    std::u16string Raw(const char16_t* section, const char16_t* key) const {
        char16_t buffer[8192] = {};
        // The call returns the number of units copied without the terminator. When the section or
        // key is absent it copies the default instead, so "<missing>" tells an absent key from one
        // that is present but empty.
        const DWORD length = GetPrivateProfileStringW(section, key, u"<missing>", buffer, 8192,
                                                      m_store.LoginIniPath().c_str());
        return std::u16string(buffer, length);
    }
    std::vector<std::u16string> KeysOf(const char16_t* section) const {
        char16_t buffer[8192] = {};
        // With a null key the buffer receives every key name of the section, each ending in a NUL.
        // The loop steps past each name and its NUL, so keys come back in file order. An absent
        // section gives length 0 and an empty vector.
        const DWORD length = GetPrivateProfileStringW(section, nullptr, u"", buffer, 8192,
                                                      m_store.LoginIniPath().c_str());
        std::vector<std::u16string> keys;
        for (size_t at = 0; at < length; at += keys.back().size() + 1) {
            keys.emplace_back(buffer + at);
        }
        return keys;
    }
    LoginInfoRecord Section(const std::u16string& name) const {
        LoginInfoRecord record;
        // Marks the test failed, without stopping it, unless the load returns 1. It then returns
        // whatever the load filled in.
        EXPECT_EQ(m_store.LoadSectionLoginInfo(name, record), 1);
        return record;
    }

    nimbo::test::TempDir m_home;
    nimbo::test::ScopedEnvironment m_appData;
    std::u16string m_dataFolder;
    CDataCacheInfo m_cache;
    std::vector<Counter> m_counters;
    CLoginInfoStore m_store;
};

// keys is raw INI text appended under the [42] header, and expected is the userName the load must
// produce.
struct UserNameCase {
    const char* keys;
    const char16_t* expected;
};

class LoginInfoStoreUserNameTest : public LoginInfoStoreTest,
                                   public testing::WithParamInterface<UserNameCase> {};

// The cases fix the order of choice: a non-empty NowUser wins, then NickName, then email. Empty
// values count as absent, as the third case shows, and a section with no keys yields an empty
// name.
TEST_P(LoginInfoStoreUserNameTest, NowUserThenNickNameThenEmail) {
    WriteIni(std::string("[42]\n") + GetParam().keys);
    EXPECT_EQ(Section(u"42").userName, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LoginInfoStoreUserNameTest,
    testing::Values(UserNameCase{"NowUser=now\nNickName=nick\nemail=mail@x.org\n", u"now"},
                    UserNameCase{"NickName=nick\nemail=mail@x.org\n", u"nick"},
                    UserNameCase{"NowUser=\nNickName=\nemail=mail@x.org\n", u"mail@x.org"},
                    UserNameCase{"", u""}));

// One INI section is built from an optional Zid line, an IsSavePass line and a raw QT value. The
// remaining fields give the orbZid, isSavePass and qt the load must produce.
struct CookieFieldCase {
    const char* name;
    std::string zidLine;
    std::string isSavePassLine;
    std::string qtValue;
    std::u16string expectedZid;
    int expectedSavePass;
    std::u16string expectedQt;
};

class LoginInfoStoreCookieFieldTest : public LoginInfoStoreTest,
                                      public testing::WithParamInterface<CookieFieldCase> {};

TEST_P(LoginInfoStoreCookieFieldTest, ZidAndSavePassFollowTheCookie) {
    // The lines are joined in the order Zid, IsSavePass, QT. An empty zidLine leaves the key out
    // entirely, as in NoZidMarker.
    WriteIni("[acct]\n" + GetParam().zidLine + GetParam().isSavePassLine +
             "QT=" + GetParam().qtValue + "\n");
    const LoginInfoRecord record = Section(u"acct");
    EXPECT_EQ(record.orbZid, GetParam().expectedZid);
    EXPECT_EQ(record.isSavePass, GetParam().expectedSavePass);
    EXPECT_EQ(record.qt, GetParam().expectedQt);
}

// The Q part holds "zid%3D" followed by 123456 and then "%26". In ZidFromCookie, with Zid empty,
// orbZid becomes the text between the marker and that "%26".
const std::string kQtWithZid = "Q=u%3Dzid%3D123456%26n%3Dme\r\nT=t";

// In these cases a zid is read from the cookie only when Zid is empty and the marker has a closing
// "%26"; a non-empty stored Zid wins. An empty QT, or one that is not base64 (5 characters is not
// a multiple of 4, and '!' is outside the alphabet), leaves qt empty and forces isSavePass to 0.
// IsSavePass=0 still keeps the decoded cookie.
INSTANTIATE_TEST_SUITE_P(
    Rules, LoginInfoStoreCookieFieldTest,
    testing::Values(
        CookieFieldCase{"ZidFromCookie", "Zid=\n", "IsSavePass=1\n", PlainBase64(kQtWithZid),
                        u"123456", 1, nimbo::Utf8ToWide(kQtWithZid)},
        CookieFieldCase{"ZidMarkerWithoutEnd", "Zid=\n", "IsSavePass=1\n",
                        PlainBase64("Q=u%3Dzid%3D123456\r\nT=t"), u"", 1,
                        u"Q=u%3Dzid%3D123456\r\nT=t"},
        CookieFieldCase{"NoZidMarker", "", "IsSavePass=1\n", PlainBase64("Q=u%3D1%26\r\nT=t"), u"",
                        1, u"Q=u%3D1%26\r\nT=t"},
        CookieFieldCase{"StoredZidWins", "Zid=777\n", "IsSavePass=1\n", PlainBase64(kQtWithZid),
                        u"777", 1, nimbo::Utf8ToWide(kQtWithZid)},
        CookieFieldCase{"EmptyCookieMeansNoSavedPassword", "Zid=777\n", "IsSavePass=1\n", "",
                        u"777", 0, u""},
        CookieFieldCase{"SavePassOff", "Zid=777\n", "IsSavePass=0\n", PlainBase64("Q=a\r\nT=b"),
                        u"777", 0, u"Q=a\r\nT=b"},
        CookieFieldCase{"NotBase64Length", "Zid=777\n", "IsSavePass=1\n", "abcde", u"777", 0, u""},
        CookieFieldCase{"NotBase64Alphabet", "Zid=777\n", "IsSavePass=1\n", "ab!d", u"777", 0,
                        u""}),
    [](const testing::TestParamInfo<CookieFieldCase>& info) { return info.param.name; });

// Saves directly into section 123456. The file must hold neither the cookie marker text, nor the
// plain base64 of q or qt, nor the password. Loading must still give back exactly what AsReadBack
// predicts. The callback must have been called exactly three times, each time with (46, 1).
TEST_F(LoginInfoStoreTest, CookiesAreSealedOnDiskAndReadBackExactly) {
    const LoginInfoRecord account = SavedAccount();
    ASSERT_EQ(m_store.SaveSectionLoginInfo(account.orbZid, account), 1);

    const std::string text = IniText();
    for (const std::string& secret :
         {std::string("secret-q-cookie"), std::string("secret-t-cookie"),
          PlainBase64(nimbo::WideToUtf8(account.q)), PlainBase64(nimbo::WideToUtf8(account.qt))}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(text.find("never written"), std::string::npos);
    EXPECT_EQ(Section(account.orbZid), AsReadBack(account, account.orbZid));
    EXPECT_EQ(m_counters, (std::vector<Counter>{{46, 1}, {46, 1}, {46, 1}}));
}

// Unsealed, a cookie never reaches the disk: the account is saved as one without its password.
TEST_F(LoginInfoStoreTest, WithoutProtectionTheAccountIsSavedWithoutItsCookiesAndSaysIt) {
    // With this .protect file in the home folder, the save still returns 1. The QT, Q and T keys
    // are written but empty in both sections (Raw would return "<missing>" if they were absent),
    // and IsSavePass becomes 0. The callback receives two (46, 2) pairs instead of any (46, 1).
    nimbo::test::WriteFileBytes(m_home.Path() / ".protect", "blocks the user's key");
    const LoginInfoRecord account = SavedAccount();
    ASSERT_EQ(m_store.SaveLoginInfo(account, true), 1);

    for (const char16_t* section : {u"NowLogin", u"123456"}) {
        for (const char16_t* key : {u"QT", u"Q", u"T"}) {
            EXPECT_EQ(Raw(section, key), u"") << nimbo::WideToUtf8(key);
        }
        EXPECT_EQ(Raw(section, u"IsSavePass"), u"0");
    }
    EXPECT_EQ(m_counters, (std::vector<Counter>{{46, 2}, {46, 2}}));
    LoginInfoRecord expected = account;
    expected.isSavePass = 0;
    expected.qt.clear();
    expected.q.clear();
    expected.t.clear();
    EXPECT_EQ(Section(account.orbZid), AsReadBack(expected, account.orbZid));
}

// Each account is written whole: a reader between two saves sees one record or the other.
TEST_F(LoginInfoStoreTest, AReaderNeverSeesHalfOfASavedAccount) {
    // The watchdog limits the test to 60 seconds. first and second each set nickName, email and
    // userName to one shared value, so a loaded record whose three fields disagree mixes two
    // saves.
    nimbo::test::Watchdog watchdog(std::chrono::seconds(60), "whole records");
    LoginInfoRecord first = SavedAccount();
    LoginInfoRecord second = first;
    first.nickName = first.email = first.userName = u"first@example.test";
    second.nickName = second.email = second.userName = u"second@example.test";
    ASSERT_EQ(m_store.SaveLoginInfo(first, true), 1);
    std::atomic<bool> saving{true};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (saving.load()) {
            LoginInfoRecord read;
            // The result is ignored. A failed load leaves a fresh record whose fields are all
            // empty and therefore equal, so it is not counted as torn.
            m_store.LoadSectionLoginInfo(first.orbZid, read);
            if (read.nickName != read.email || read.nickName != read.userName) {
                ++torn;
            }
        }
    });
    for (int round = 0; round < 40; ++round) {
        // Round 0 writes second over the first record saved above, and later rounds alternate, so
        // every save changes the section the reader is polling.
        m_store.SaveLoginInfo(round % 2 == 0 ? second : first, true);
    }
    // The flag is cleared only after all 40 saves, and join comes before the check, so torn is
    // final when it is read.
    saving = false;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// A later save with isSavePass 0 must clear the cookies left by the earlier save in both NowLogin
// and the zid section. The keys stay present with empty values.
TEST_F(LoginInfoStoreTest, SavingWithoutSavePassErasesEarlierCookies) {
    LoginInfoRecord account = SavedAccount();
    ASSERT_EQ(m_store.SaveLoginInfo(account, true), 1);
    account.isSavePass = 0;
    ASSERT_EQ(m_store.SaveLoginInfo(account, true), 1);
    for (const char16_t* section : {u"NowLogin", u"123456"}) {
        for (const char16_t* key : {u"QT", u"Q", u"T"}) {
            EXPECT_EQ(Raw(section, key), u"") << nimbo::WideToUtf8(key);
        }
        EXPECT_EQ(Raw(section, u"IsSavePass"), u"0");
    }
}

// With true the save writes NowLogin (IsAuto from the record, IsLogined 1) and also the zid
// section, with exactly these keys in this order. Loading with NowLogin preferred then matches
// AsReadBack, except that isAuto keeps the saved 0.
TEST_F(LoginInfoStoreTest, SaveLoginInfoWritesNowLoginAndTheOwnSection) {
    const LoginInfoRecord account = SavedAccount();
    ASSERT_EQ(m_store.SaveLoginInfo(account, true), 1);
    EXPECT_EQ(Raw(u"NowLogin", u"IsAuto"), u"0");
    EXPECT_EQ(Raw(u"NowLogin", u"IsLogined"), u"1");
    EXPECT_EQ(KeysOf(u"123456"),
              (std::vector<std::u16string>{u"NickName", u"email", u"NowUser", u"UserType",
                                           u"BindType", u"Uid", u"Zid", u"IsSavePass", u"QT", u"Q",
                                           u"T", u"AppUserDataPath", u"UserHeadPath",
                                           u"UserHeadUrl", u"UserMd5"}));

    LoginInfoRecord loaded;
    ASSERT_EQ(m_store.LoadLoginInfo(loaded, true), 1);
    LoginInfoRecord expected = AsReadBack(account, u"123456");
    expected.isAuto = 0;
    EXPECT_EQ(loaded, expected);
}

// With true and no zid, the save returns 0 only after NowLogin has been written. The same record
// saved with false returns 1.
TEST_F(LoginInfoStoreTest, SaveWithEmptyZidWritesNowLoginThenFails) {
    LoginInfoRecord account = SavedAccount();
    account.orbZid.clear();
    EXPECT_EQ(m_store.SaveLoginInfo(account, true), 0);
    EXPECT_EQ(Raw(u"NowLogin", u"NowUser"), u"user@example.com");
    EXPECT_EQ(m_store.SaveLoginInfo(account, false), 1);
}

// NowLogin has IsAuto=0 and [55] has no IsAuto. When preferred, the fields of [55] replace those
// of NowLogin, but isAuto still comes from NowLogin. sectionName reports which section supplied
// the record. With false only NowLogin is read.
TEST_F(LoginInfoStoreTest, OwnSectionReplacesNowLoginButIsAutoStays) {
    WriteIni(
        "[NowLogin]\nNowUser=old name\nZid=55\nIsAuto=0\nUserMd5=old\n"
        "[55]\nNowUser=fresh name\nZid=55\nUserMd5=fresh\n");
    LoginInfoRecord preferred;
    ASSERT_EQ(m_store.LoadLoginInfo(preferred, true), 1);
    EXPECT_EQ(preferred.userName, u"fresh name");
    EXPECT_EQ(preferred.userMd5, u"fresh");
    EXPECT_EQ(preferred.isAuto, 0);
    EXPECT_EQ(preferred.sectionName, u"55");

    LoginInfoRecord nowLoginOnly;
    ASSERT_EQ(m_store.LoadLoginInfo(nowLoginOnly, false), 1);
    EXPECT_EQ(nowLoginOnly.userName, u"old name");
    EXPECT_EQ(nowLoginOnly.sectionName, u"NowLogin");
}

// With no INI, both loads return 1 and leave their outputs untouched: the record equals
// SavedAccount and the list stays empty. The file is not created by loading.
TEST_F(LoginInfoStoreTest, MissingFileLoadsNothingAndSucceeds) {
    LoginInfoRecord record = SavedAccount();
    EXPECT_EQ(m_store.LoadLoginInfo(record, true), 1);
    EXPECT_EQ(record, SavedAccount());
    std::vector<LoginInfoRecord> list;
    EXPECT_EQ(m_store.LoadLoginInfos(list), 1);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(fs::exists(IniPath()));
}

// NowLogin and General are skipped in any letter case, and accounts come back in file order. The
// list starts with one default element to show that results are appended, landing at indices 1 and
// 2.
TEST_F(LoginInfoStoreTest, ListingSkipsNowLoginAndGeneralInAnyCase) {
    WriteIni(
        "[General]\nThirdAccount=1\n[NowLogin]\nNowUser=a\n[A]\nNowUser=first\n"
        "[nowlogin]\nNowUser=x\n[B]\nNowUser=second\n[GENERAL]\nx=1\n");
    std::vector<LoginInfoRecord> list(1);
    ASSERT_EQ(m_store.LoadLoginInfos(list), 1);
    ASSERT_EQ(list.size(), 3u) << "the list is appended to";
    EXPECT_EQ(list[1].sectionName, u"A");
    EXPECT_EQ(list[1].userName, u"first");
    EXPECT_EQ(list[2].sectionName, u"B");
    EXPECT_EQ(list[2].userName, u"second");
}

// SaveLoginInfos returns 0 at the record without a zid. first is already written and third is
// never reached. An empty section name makes both a section save and a section load return 0.
TEST_F(LoginInfoStoreTest, SaveLoginInfosStopsAtTheFirstRecordWithoutZid) {
    LoginInfoRecord first = SavedAccount();
    LoginInfoRecord noZid = SavedAccount();
    noZid.orbZid.clear();
    LoginInfoRecord third = SavedAccount();
    third.orbZid = u"333";
    EXPECT_EQ(m_store.SaveLoginInfos({first, noZid, third}), 0);
    EXPECT_EQ(Raw(u"123456", u"Zid"), u"123456");
    EXPECT_EQ(Raw(u"333", u"Zid"), u"<missing>");
    EXPECT_EQ(m_store.SaveSectionLoginInfo(u"", first), 0);
    LoginInfoRecord record;
    EXPECT_EQ(m_store.LoadSectionLoginInfo(u"", record), 0);
}

// Deleting the current account with true strips NowLogin down to IsAuto, IsLogined (now 0) and the
// unrecognised key Unknown. HeadImageType goes with the account keys. The deleted section keeps no
// keys, and section 999 is untouched.
TEST_F(LoginInfoStoreTest, DeletingTheCurrentAccountEmptiesNowLogin) {
    const LoginInfoRecord account = SavedAccount();
    LoginInfoRecord other = SavedAccount();
    other.orbZid = u"999";
    ASSERT_EQ(m_store.SaveLoginInfo(account, true), 1);
    ASSERT_EQ(m_store.SaveSectionLoginInfo(other.orbZid, other), 1);
    ASSERT_TRUE(WritePrivateProfileStringW(u"NowLogin", u"HeadImageType", u"2",
                                           m_store.LoginIniPath().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"NowLogin", u"Unknown", u"kept",
                                           m_store.LoginIniPath().c_str()));

    EXPECT_EQ(m_store.DeleteLoginInfo(u"123456", true), 1);
    EXPECT_EQ(KeysOf(u"NowLogin"),
              (std::vector<std::u16string>{u"IsAuto", u"IsLogined", u"Unknown"}));
    EXPECT_EQ(Raw(u"NowLogin", u"IsLogined"), u"0");
    EXPECT_TRUE(KeysOf(u"123456").empty());
    EXPECT_EQ(Raw(u"999", u"Zid"), u"999");
}

// NowLogin is left as it was when the zid is not the current one, or when the flag is false,
// though the section itself is still removed. An empty zid returns 1 and leaves the file
// byte-for-byte unchanged.
TEST_F(LoginInfoStoreTest, DeletingAnotherAccountLeavesNowLogin) {
    const LoginInfoRecord account = SavedAccount();
    ASSERT_EQ(m_store.SaveLoginInfo(account, true), 1);
    const std::vector<std::u16string> nowLogin = KeysOf(u"NowLogin");

    EXPECT_EQ(m_store.DeleteLoginInfo(u"555", true), 1);
    EXPECT_EQ(m_store.DeleteLoginInfo(u"123456", false), 1);
    EXPECT_EQ(KeysOf(u"NowLogin"), nowLogin);
    EXPECT_EQ(Raw(u"NowLogin", u"IsLogined"), u"1");
    EXPECT_TRUE(KeysOf(u"123456").empty());
    const std::string before = IniText();
    EXPECT_EQ(m_store.DeleteLoginInfo(u"", true), 1);
    EXPECT_EQ(IniText(), before);
}

// The file created by SaveLastLoginTime and the one rewritten by SaveLoginInfo must both have
// permission bits 0600. Masking with 0777 drops the file-type bits from st_mode.
TEST_F(LoginInfoStoreTest, LoginIniIsCreatedForItsOwnerOnly) {
    ASSERT_EQ(m_store.SaveLastLoginTime(), 1);
    struct stat status {};
    ASSERT_EQ(::stat(IniPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(m_store.SaveLoginInfo(SavedAccount(), true), 1);
    ASSERT_EQ(::stat(IniPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(LoginInfoStoreTest, ReadOnlyFileIsStillUpdated) {
    ASSERT_EQ(m_store.SaveLoginInfo(SavedAccount(), true), 1);
    // Leaves only the owner-read bit. The next save must still return 1 and write the new
    // nickname.
    fs::permissions(IniPath(), fs::perms::owner_read, fs::perm_options::replace);
    LoginInfoRecord renamed = SavedAccount();
    renamed.nickName = u"renamed";
    EXPECT_EQ(m_store.SaveLoginInfo(renamed, true), 1);
    EXPECT_EQ(Raw(u"123456", u"NickName"), u"renamed");
}

TEST_F(LoginInfoStoreTest, GeneralAndFavouriteSettings) {
    using namespace std::chrono;
    // LastLoginTime2 must be in epoch seconds, no earlier than this reading and at most 5 seconds
    // after it.
    const long long before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    ASSERT_EQ(m_store.SaveLastLoginTime(), 1);
    const long long stored = std::stoll(nimbo::WideToUtf8(Raw(u"General", u"LastLoginTime2")));
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, before + 5);

    EXPECT_EQ(m_store.GetThirdAccount(), 0);
    ASSERT_EQ(m_store.SetThirdAccount(1), 1);
    EXPECT_EQ(m_store.GetThirdAccount(), 1);

    const fs::path accountFolder = m_home.Path() / "nimbo" / "account";
    fs::create_directories(accountFolder);
    LoginResultInfo current;
    current.appUserDataPath = nimbo::Utf8ToWide(accountFolder.string()) + u"/";
    // SyncLoginWeb is kept in [FAV] of nimbo.ini inside the current account's folder, which is
    // taken from the cache's login info. The cache therefore has to be set before the get and set
    // calls.
    m_cache.SetLoginInfo(current);
    EXPECT_EQ(m_store.GetSyncLoginWeb(), 0);
    ASSERT_EQ(m_store.SetSyncLoginWeb(1), 1);
    EXPECT_EQ(m_store.GetSyncLoginWeb(), 1);
    EXPECT_EQ(
        GetPrivateProfileIntW(u"FAV", u"SyncLoginWeb", 0,
                              nimbo::Utf8ToWide((accountFolder / "nimbo.ini").string()).c_str()),
        1u);
}

// Both expectations are fixed digests. The first input, with spaces and a tab around it, checks
// that surrounding whitespace is trimmed before the key is made.
TEST(LoginInfoStoreFolderKeyTest, IsTheMd5OfTheTrimmedAnsiText) {
    EXPECT_EQ(CLoginInfoStore::FolderKey(u"  Abc \t"), u"35593b7ce5020eae3ca68fd5b6f3e031");
    EXPECT_EQ(CLoginInfoStore::FolderKey(u"user@example.com_mail"),
              u"8767bec542487190f6eea0f19dae9db8");
}

enum class Folder { Name, Zid };

struct FolderCase {
    const char* name;
    bool nameFolderExists;
    bool zidFolderExists;
    bool markerInZidFolder;
    Folder expected;
};

class LoginInfoStoreFolderTest : public LoginInfoStoreTest,
                                 public testing::WithParamInterface<FolderCase> {
protected:
    // The folder the store would derive for an identifier: the data folder, then the key, then a
    // trailing slash.
    std::u16string FolderOf(const std::u16string& identifier) const {
        return m_dataFolder + CLoginInfoStore::FolderKey(identifier) + u"/";
    }
    static void MakeFolder(const std::u16string& folder) {
        fs::create_directories(nimbo::WideToUtf8(folder));
    }
};

TEST_P(LoginInfoStoreFolderTest, ChoosesTheNameOrTheZidFolder) {
    LoginInfoRecord record;
    record.userName = u"  User@Example.com ";
    record.accountType = 1;
    record.orbZid = u"123456";
    const std::u16string nameKey = CLoginInfoStore::FolderKey(u"user@example.com");
    const std::u16string nameFolder = FolderOf(u"user@example.com");
    const std::u16string zidFolder = FolderOf(u"123456");
    if (GetParam().nameFolderExists) {
        MakeFolder(nameFolder);
    }
    if (GetParam().zidFolderExists) {
        MakeFolder(zidFolder);
    }
    if (GetParam().markerInZidFolder) {
        // The marker is an empty file inside the zid folder, named by the name folder's key.
        nimbo::test::WriteFileBytes(nimbo::WideToUtf8(zidFolder + nameKey), "");
    }

    ASSERT_TRUE(m_store.ChooseAccountDataFolder(record, true));
    const std::u16string& expected = GetParam().expected == Folder::Name ? nameFolder : zidFolder;
    EXPECT_EQ(record.appUserDataPath, expected);
    // userMd5 must be the 32-character key segment of the chosen path, the text right after the
    // data-folder prefix.
    EXPECT_EQ(record.userMd5, expected.substr(m_dataFolder.size(), 32));
    EXPECT_EQ(record.userHeadPath, expected + u"HeadImage.jpg");
    EXPECT_TRUE(fs::is_directory(nimbo::WideToUtf8(expected)));
}

// The zid folder is the default. The name folder is chosen only when it alone exists, or when both
// exist and the zid folder holds the marker. With true, the chosen folder exists afterwards even
// in NeitherExists.
INSTANTIATE_TEST_SUITE_P(
    Choices, LoginInfoStoreFolderTest,
    testing::Values(FolderCase{"NeitherExists", false, false, false, Folder::Zid},
                    FolderCase{"OnlyZidFolder", false, true, false, Folder::Zid},
                    FolderCase{"OnlyNameFolder", true, false, false, Folder::Name},
                    FolderCase{"BothWithoutMarker", true, true, false, Folder::Zid},
                    FolderCase{"BothWithMarker", true, true, true, Folder::Name}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST_F(LoginInfoStoreTest, PartnerAccountsKeyTheirNameWithTheProvider) {
    struct Row {
        int accountType;
        const char16_t* nameText;
    };
    // For types 2, 3 and 4 the lowercased name gets a provider suffix before keying, while type 1
    // keys the bare lowercased name.
    for (const Row& row : {Row{2, u"weibo user_sina"}, Row{3, u"weibo user_renren"},
                           Row{4, u"weibo user_mail"}, Row{1, u"weibo user"}}) {
        LoginInfoRecord record;
        record.userName = u"Weibo User";
        record.accountType = row.accountType;
        ASSERT_TRUE(m_store.ChooseAccountDataFolder(record, false));
        EXPECT_EQ(record.userMd5, CLoginInfoStore::FolderKey(row.nameText)) << row.accountType;
    }

    LoginInfoRecord fetion;
    fetion.userName = u"fetion user";
    fetion.accountType = 5;
    fetion.orbZid = u"42";
    // Type 5 is keyed by its zid. With false the folder is not created, and with an empty zid the
    // choice fails.
    ASSERT_TRUE(m_store.ChooseAccountDataFolder(fetion, false));
    EXPECT_EQ(fetion.userMd5, CLoginInfoStore::FolderKey(u"42"));
    EXPECT_FALSE(fs::exists(nimbo::WideToUtf8(fetion.appUserDataPath)));
    fetion.orbZid.clear();
    EXPECT_FALSE(m_store.ChooseAccountDataFolder(fetion, false));
}

}  // namespace

namespace {

// The application's store counts into the first statistics store.
TEST(LoginInfoStoreApplicationTest, CookieProtectionIsCountedInTheFirstStatisticsStore) {
    nimbo::test::TempDir home;
    nimbo::test::ScopedEnvironment appData("NIMBO_APPDATA", home.Str().c_str());
    // The data folder is compared with this temporary home. If the process fixed it earlier, the
    // store would write elsewhere, so the test is skipped.
    if (!nimbo::WideToUtf8(CPluginPaths::DataFolder()).starts_with(home.Str())) {
        GTEST_SKIP() << "this process fixed its data folder before the test";
    }
    const std::u16string statistics = nimbo::Utf8ToWide((home.Path() / "loginstat.ini").string());
    CStatStore::First().SetFile(statistics);
    // Built with a null environment, the store's counts must reach the first statistics store,
    // whose file was just set. A sealed section save must leave s46 in [SUM] at 1.
    const CLoginInfoStore store(nullptr);
    ASSERT_EQ(store.SaveSectionLoginInfo(u"123456", SavedAccount()), 1);
    EXPECT_EQ(GetPrivateProfileIntW(u"SUM", u"s46", 0, statistics.c_str()), 1u);
}

}  // namespace
