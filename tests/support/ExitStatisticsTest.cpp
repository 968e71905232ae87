/*
 * Tests the pure mappings that turn login state into exit-statistics items, and the Record call
 * that writes them into a store. DaysSinceLoginItem sorts the time since the last login into
 * buckets. AccountKindItem and AutoLoginItem map the login status with the account type or the
 * auto-login flag. Record combines an account with values read from the login file and the
 * settings file.
 */
#include "support/ExitStatistics.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "TempDir.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "support/StatStore.h"

using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

TEST(ExitStatisticsTest, DaysSinceTheLastLogin) {
    // A fixed now keeps the bucket edges exact.
    constexpr long long kNow = 1700000000;
    struct Case {
        const char* name;
        bool logined;
        long long lastLogin;
        int item;
    };
    // Logged in gives 0. A last login at or below zero, or not earlier than now, gives 4. Up to
    // 86400 seconds inclusive gives 1, up to 604800 inclusive gives 2, and anything older gives 3.
    const Case cases[] = {
        {"logged in", true, 0, 0},
        {"never", false, 0, 4},
        {"negative", false, -5, 4},
        {"now", false, kNow, 4},
        {"in the future", false, kNow + 10, 4},
        {"a second ago", false, kNow - 1, 1},
        {"exactly a day", false, kNow - 86400, 1},
        {"a day and a second", false, kNow - 86401, 2},
        {"exactly a week", false, kNow - 604800, 2},
        {"a week and a second", false, kNow - 604801, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CExitStatistics::DaysSinceLoginItem(c.logined, c.lastLogin, kNow), c.item)
            << c.name;
    }
}

TEST(ExitStatisticsTest, AccountKindAndAutomaticLogin) {
    struct Case {
        int loginStatus;
        int accountType;
        bool autoLogin;
        int kind;
        int automatic;
    };
    // Only status 2 gives nonzero items. Account types 1 and 3 give kind 1, 2 gives 2 and 5 gives
    // 4; auto-login true gives 1 and false gives 2.
    const Case cases[] = {
        {0, 2, true, 0, 0},  {1, 1, true, 0, 0}, {3, 5, false, 0, 0}, {2, 1, true, 1, 1},
        {2, 2, false, 2, 2}, {2, 3, true, 1, 1}, {2, 5, false, 4, 2},
    };
    for (const Case& c : cases) {
        const auto status = static_cast<LoginStatus>(c.loginStatus);
        EXPECT_EQ(CExitStatistics::AccountKindItem(status, c.accountType), c.kind)
            << c.loginStatus << "/" << c.accountType;
        EXPECT_EQ(CExitStatistics::AutoLoginItem(status, c.autoLogin), c.automatic)
            << c.loginStatus << "/" << c.autoLogin;
    }
}

TEST(ExitStatisticsTest, RecordWritesTheFourItemsFromTheAccountAndTheFiles) {
    TempDir dir;
    ::setenv("NIMBO_APPDATA", dir.Str().c_str(), 1);
    const std::u16string store = nimbo::Utf8ToWide((dir.Path() / "loginstat.ini").string());
    const std::u16string loginIni = nimbo::Utf8ToWide((dir.Path() / "login.ini").string());
    const std::u16string settingsIni = nimbo::Utf8ToWide((dir.Path() / "nimbo.ini").string());
    // A last login 1000000 seconds (about 11.6 days) before the time passed to Record, which falls
    // in item 3.
    WriteFileBytes(dir.Path() / "login.ini", "[General]\nLastLoginTime2=1699000000\n");
    WriteFileBytes(dir.Path() / "nimbo.ini", "[FAV]\nSyncLoginWeb=1\n");
    // s0 to s4 start at 9, so the check can tell written counters from untouched ones.
    WriteFileBytes(dir.Path() / "loginstat.ini", "[SUM]\ns0=9\ns1=9\ns2=9\ns3=9\ns4=9\n");
    CStatStore stats;
    stats.SetFile(store);

    CExitStatistics::Record(stats,
                            CExitStatistics::Account{false, LoginStatus::LoggedOut, 0, false},
                            loginIni, settingsIni, 1700000000);

    const std::u16string text = stats.CountersText();
    // s0 becomes 3 for the days, s1 and s2 become 0 for a logged-out account, s3 becomes 1 to
    // match SyncLoginWeb=1, and s4 keeps its 9.
    EXPECT_TRUE(text.starts_with(u"c=3_0_0_1_9_0")) << nimbo::WideToUtf8(text);
}
