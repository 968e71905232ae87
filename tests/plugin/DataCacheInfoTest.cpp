// The login data cache: status changes, the account key and what readers see.
#include "DataCacheInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Security/DataEncryptEx.h"
#include "Watchdog.h"

namespace {

// The cache's data folder; a logged-out account uses its data/ subfolder.
const std::u16string kDataFolder = u"/home/user/.local/share/nimbo/";

// A fully filled logged-in account, so tests can see which fields a change keeps and which it
// clears.
LoginResultInfo LoggedInAccount() {
    LoginResultInfo info;
    info.userName = u"user";
    info.nickName = u"nick";
    info.email = u"user@example.com";
    info.uid = u"uid-1";
    info.orbZid = u"123456";
    info.accountType = 2;
    info.qt = u"Q=q\r\nT=t";
    info.q = u"q";
    info.t = u"t";
    info.appUserDataPath = kDataFolder + u"0123456789abcdef0123456789abcdef/";
    info.userHeadPath = info.appUserDataPath + u"HeadImage.jpg";
    info.userHeadUrl = u"https://example.com/head.jpg";
    info.userMd5 = u"0123456789abcdef0123456789abcdef";
    info.isAuto = 1;
    info.isSavePass = 1;
    info.loginStatus = LoginStatus::LoggedIn;
    info.loginType = 1;
    info.errorCode = 0;
    return info;
}

// Differs from a default-built state, so clearing it is visible.
CDataCacheInfo::ServerState SomeServerState() {
    CDataCacheInfo::ServerState state;
    state.noAnswer = 1;
    state.text1 = u"one";
    state.text2 = u"two";
    state.notices[1] = {u"favourites notice", 3};
    return state;
}

class DataCacheInfoTest : public testing::Test {
protected:
    // Built fresh for every test, so each starts logged out.
    CDataCacheInfo m_cache{kDataFolder, u"9.1.0.1008", u"3.1.0.12", u"nimbo-host"};
};

TEST_F(DataCacheInfoTest, StartsLoggedOutInTheLoggedOutFolder) {
    EXPECT_TRUE(m_cache.IsLoggedOut());
    // Before any login the user data path is the data/ subfolder, with the head image inside it.
    EXPECT_EQ(m_cache.GetAppUserDataPath(), kDataFolder + u"data/");
    EXPECT_EQ(m_cache.GetHeadImagePath(), kDataFolder + u"data/HeadImage.jpg");
    const CDataCacheInfo::Versions versions = m_cache.GetVersions();
    EXPECT_EQ(versions.hostVersion, u"9.1.0.1008");
    EXPECT_EQ(versions.ownVersion, u"3.1.0.12");
    EXPECT_EQ(versions.hostName, u"nimbo-host");
}

TEST_F(DataCacheInfoTest, LoggingOutForgetsSecretsButKeepsTheAccount) {
    m_cache.SetLoginInfo(LoggedInAccount());
    m_cache.SetAccountKey("master key");
    m_cache.SetServerState(SomeServerState());

    // LoggedOut clears the session tokens, head image path and URL, the account key and the server
    // state, and moves the data path back to data/; names, IDs and flags stay.
    m_cache.SetLoginStatus(LoginStatus::LoggedOut);

    LoginResultInfo expected = LoggedInAccount();
    expected.loginStatus = LoginStatus::LoggedOut;
    expected.qt.clear();
    expected.q.clear();
    expected.t.clear();
    expected.userHeadPath.clear();
    expected.userHeadUrl.clear();
    expected.appUserDataPath = kDataFolder + u"data/";
    EXPECT_EQ(m_cache.GetLoginInfo(), expected);
    EXPECT_EQ(m_cache.GetAccountKey(), "");
    EXPECT_EQ(m_cache.GetServerState(), CDataCacheInfo::ServerState());
    std::string stringKey = "left over";
    // Without an account key no string key is derived, and the output is emptied rather than left
    // as it was.
    EXPECT_FALSE(m_cache.GetStringKey("context", stringKey));
    EXPECT_EQ(stringKey, "");
}

TEST_F(DataCacheInfoTest, OtherStatusesChangeOnlyTheStatus) {
    // Only LoggedOut clears anything; these three statuses keep the key, the state and the
    // information.
    for (const LoginStatus status :
         {LoginStatus::LoggingIn, LoginStatus::LoggedIn, LoginStatus::LoggingOut}) {
        m_cache.SetLoginInfo(LoggedInAccount());
        m_cache.SetAccountKey("master key");
        m_cache.SetServerState(SomeServerState());
        m_cache.SetLoginStatus(status);
        LoginResultInfo expected = LoggedInAccount();
        expected.loginStatus = status;
        const int number = static_cast<int>(status);
        EXPECT_EQ(m_cache.GetLoginInfo(), expected) << number;
        EXPECT_EQ(m_cache.GetAccountKey(), "master key") << number;
        EXPECT_EQ(m_cache.GetServerState(), SomeServerState()) << number;
    }
}

TEST_F(DataCacheInfoTest, StatusQuestions) {
    struct Row {
        int status;
        bool logined;
        bool loggedOut;
        bool loginedEx;
    };
    // IsLogined holds only for 2, IsLoggedOut only for 0, and IsLoginedEx for 2 and 3.
    for (const Row& row : {Row{0, false, true, false}, Row{1, false, false, false},
                           Row{2, true, false, true}, Row{3, false, false, true}}) {
        m_cache.SetLoginStatus(static_cast<LoginStatus>(row.status));
        EXPECT_EQ(m_cache.IsLogined(), row.logined) << row.status;
        EXPECT_EQ(m_cache.IsLoggedOut(), row.loggedOut) << row.status;
        EXPECT_EQ(m_cache.IsLoginedEx(), row.loginedEx) << row.status;
    }
}

TEST_F(DataCacheInfoTest, AccountKeyStopsAtTheFirstZeroByte) {
    // The key is cut at the first zero byte, so the seven bytes are stored as "abc", and the
    // string key equals one derived from "abc" with the same context.
    m_cache.SetAccountKey(std::string("abc\0def", 7));
    EXPECT_EQ(m_cache.GetAccountKey(), "abc");
    std::string stringKey;
    ASSERT_TRUE(m_cache.GetStringKey("context", stringKey));
    std::string expected;
    ASSERT_TRUE(CDataEncryptEx::DeriveStringKey("abc", "context", expected));
    EXPECT_EQ(stringKey, expected);
}

TEST_F(DataCacheInfoTest, LastErrorChangesOnlyTheErrorCode) {
    m_cache.SetLoginInfo(LoggedInAccount());
    m_cache.SetLastErrorCode(5010);
    EXPECT_EQ(m_cache.GetLastErrorCode(), 5010);
    LoginResultInfo expected = LoggedInAccount();
    expected.errorCode = 5010;
    EXPECT_EQ(m_cache.GetLoginInfo(), expected);
}

TEST_F(DataCacheInfoTest, AccountStateIsAViewOfTheLoginInformation) {
    m_cache.SetLoginInfo(LoggedInAccount());
    CDataCacheInfo::AccountState state = m_cache.GetAccountState();
    EXPECT_EQ(state.userName, u"user");
    EXPECT_EQ(state.qt, u"Q=q\r\nT=t");
    EXPECT_EQ(state.headImagePath, LoggedInAccount().userHeadPath);
    EXPECT_EQ(state.appUserDataPath, LoggedInAccount().appUserDataPath);
    EXPECT_EQ(state.accountType, 2);
    EXPECT_EQ(state.loginStatus, LoginStatus::LoggedIn);
    EXPECT_EQ(state.isAuto, 1);

    state.userName = u"other";
    state.loginStatus = LoginStatus::LoggingOut;
    // SetAccountState writes back the changed name and status and leaves every other login field
    // as it was.
    m_cache.SetAccountState(state);
    LoginResultInfo expected = LoggedInAccount();
    expected.userName = u"other";
    expected.loginStatus = LoginStatus::LoggingOut;
    EXPECT_EQ(m_cache.GetLoginInfo(), expected);
}

TEST_F(DataCacheInfoTest, ReadersNeverSeeAHalfWrittenAccount) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "cache readers and writers");
    LoginResultInfo first = LoggedInAccount();
    LoginResultInfo second = LoggedInAccount();
    // The second account differs in fields of other lengths, so a partial copy would mix values
    // from both.
    second.userName = u"second user with a longer name";
    second.orbZid = u"987654321";
    second.qt = u"Q=other\r\nT=other";
    m_cache.SetLoginInfo(first);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        // Two readers copy the information while this thread alternates 2000 writes; a copy equal
        // to neither account means a reader saw a write half done.
        readers.emplace_back([&] {
            while (!stop) {
                const LoginResultInfo seen = m_cache.GetLoginInfo();
                if (seen != first && seen != second) {
                    ++torn;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        m_cache.SetLoginInfo(i % 2 == 0 ? second : first);
    }
    // stop is atomic, so the readers see it and leave their loops before the joins.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn, 0);
}

}  // namespace
