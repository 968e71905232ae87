// The sync configuration over a staged environment: the password and reminder rows after a
// refresh, the last-row rule, which commands a manual backup sends, the switches and the reports
// the modules send back, the reminder of local data and the network test after failed backups.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "DataCacheInfo.h"
#include "mainwnd/MainWndCommand.h"
#include "sync/SyncCategories.h"
#include "sync/SyncConfig.h"

namespace {

// One recorded SendCommand call, keeping only the command and its first value; the defaulted
// equality lets a test compare whole vectors of calls, as the switch test does with command 23.
struct SentCommand {
    int32_t command;
    int32_t value1;
    bool operator==(const SentCommand&) const = default;
};

// Test double of the config's environment: every call is recorded in a public field and every
// answer comes from a settable field, so a test stages a state, calls the config and reads back
// what was sent.
class StagedEnvironment : public CSyncConfig::IEnvironment {
public:
    void RegisterListeners() override { ++listenerRegistrations; }
    // Logs the call, writes through answer the value staged for this command (0 when none is
    // staged), and returns 1 while listening and 0 otherwise; the third argument is ignored.
    int SendCommand(int32_t command, int32_t value1, int32_t, intptr_t* answer) override {
        sent.push_back({command, value1});
        if (answer != nullptr) {
            *answer = answers.count(command) ? answers[command] : 0;
        }
        return listening ? 1 : 0;
    }
    bool IsNotifierRunning() override { return notifierRunning; }
    bool IsNotifierInstalled() override { return notifierInstalled; }
    // The notifier always reports three accounts here.
    int GetNotifierAccountCount() override { return 3; }
    void SendGetSetting() override { ++getRequests; }
    void SendSetSetting(int on) override { setRequests.push_back(on); }
    std::u16string PasswordModuleVersion() override { return passwordModuleVersion; }
    bool IsPasswordModuleLoaded() override { return passwordModuleLoaded; }
    void StartNetworkTest() override { ++networkTests; }
    // Exporting always fails, and the exported path names a file that does not exist.
    bool ExportOptions(const std::u16string&) override { return false; }
    std::u16string ExportedOptionsPath() override { return u"/nonexistent/config.tmp"; }
    void CountUsage(int counter) override { counted.push_back(counter); }

    // Filters the log by command number in send order, keeping repeats, so a size counts how many
    // times that command went out.
    std::vector<SentCommand> Sent(int32_t command) const {
        std::vector<SentCommand> matching;
        for (const SentCommand& one : sent) {
            if (one.command == command) {
                matching.push_back(one);
            }
        }
        return matching;
    }

    int listenerRegistrations = 0;
    std::vector<SentCommand> sent;
    // Answers keyed by command number; the reminder test stages a pointer here, since the answer
    // is an intptr_t.
    std::map<int32_t, intptr_t> answers;
    // Becomes SendCommand's return value; the reminder test turns it off to stand for a module
    // that does not listen.
    bool listening = true;
    bool notifierRunning = true;
    bool notifierInstalled = true;
    int getRequests = 0;
    std::vector<int> setRequests;
    // Equal to the lowest version the password test shows row 2 for, so row 2 is shown unless a
    // test changes this.
    std::u16string passwordModuleVersion = u"1.0.9.1058";
    bool passwordModuleLoaded = true;
    int networkTests = 0;
    std::vector<int> counted;
};

// Members are built in declaration order: the config holds the environment and the cache, so both
// are declared before it.
class SyncConfigTest : public ::testing::Test {
protected:
    // Wraps the numbers into a MainWndCommand and feeds it to the config, the way a module's
    // report arrives; value2 defaults to 0.
    void Execute(int32_t command, int32_t value1, int32_t value2 = 0) {
        MainWndCommand record;
        record.command = command;
        record.value1 = value1;
        record.value2 = value2;
        m_config.ExecuteCommand(record);
    }
    // Indexes Rows() without a bounds check; these tests use rows 0 to 3 only.
    const BackupCategory& Row(int row) const { return m_config.Rows()[row]; }

    StagedEnvironment m_environment;
    CDataCacheInfo m_cache{u"/nonexistent/", u"1", u"2", u"host"};
    CSyncConfig m_config{m_environment, m_cache};
};

TEST_F(SyncConfigTest, TheLastRowIsTheLastOnlineSwitchedOnRow) {
    // Row 3 online in state 1 (the notifier runs and reports the setting on).
    m_config.Refresh();
    Execute(15, 1, 1);
    EXPECT_EQ(m_config.LastRow(), 3);
    // Row 3 offline: row 2 takes over once a backup result puts it online in state 1.
    m_environment.notifierRunning = false;
    m_config.Refresh();
    EXPECT_EQ(m_config.LastRow(), 1);  // row 2 starts offline
    // Command 22 with value 1 is the backup result that puts row 2 online in state 1; the config
    // only picks the new last row at the next Refresh.
    Execute(22, 1);
    m_config.Refresh();
    EXPECT_EQ(m_config.LastRow(), 2);
    // Row 2 switched off: row 1.
    Execute(26, 0);
    EXPECT_EQ(m_config.LastRow(), 1);
    EXPECT_TRUE(m_config.IsLastRow(1));
}

TEST_F(SyncConfigTest, PasswordRowFollowsTheModuleVersion) {
    // Row 2 is shown from 1.0.9.1058 upward; an older or empty version hides it.
    const std::pair<const char16_t*, bool> versions[] = {
        {u"1.0.9.999", false}, {u"1.0.9.1058", true}, {u"1.0.10.1", true}, {u"", false}};
    for (const auto& [version, shown] : versions) {
        m_environment.passwordModuleVersion = version;
        // Clearing the log before each Refresh makes Sent(25) count this refresh only: exactly one
        // command 25 when row 2 is shown, none when it is hidden.
        m_environment.sent.clear();
        m_config.Refresh();
        EXPECT_EQ(Row(2).shown, shown)
            << std::string(version, version + std::char_traits<char16_t>::length(version));
        EXPECT_EQ(m_environment.Sent(25).size(), shown ? 1u : 0u);
    }
    // A newer version with the module not loaded still shows the row and takes its local count,
    // 12, from the answer to command 27, but marks it offline.
    m_environment.passwordModuleVersion = u"2.0.0.0";
    m_environment.answers[27] = 12;
    m_environment.passwordModuleLoaded = false;
    m_config.Refresh();
    EXPECT_EQ(Row(2).localCount, 12);
    EXPECT_TRUE(Row(2).offline);
    // There have been five Refresh calls, yet only one registration.
    EXPECT_EQ(m_environment.listenerRegistrations, 1) << "the listeners are registered once";
}

TEST_F(SyncConfigTest, VersionsCompareByTheirNumbers) {
    // 999 sorts below 1058 by number though its text sorts higher, and 10 beats 9 the same way; an
    // extra trailing part makes a version greater.
    EXPECT_LT(CSyncConfig::CompareVersions(u"1.0.9.999", u"1.0.9.1058"), 0);
    EXPECT_GT(CSyncConfig::CompareVersions(u"1.0.10.1", u"1.0.9.1058"), 0);
    EXPECT_GT(CSyncConfig::CompareVersions(u"1.0.9.1058.1", u"1.0.9.1058"), 0);
    EXPECT_EQ(CSyncConfig::CompareVersions(u"1.0.9.1058", u"1.0.9.1058"), 0);
}

TEST_F(SyncConfigTest, BackupAllSendsEachShownIdleRowsCommandOnce) {
    m_environment.notifierRunning = false;
    m_config.Refresh();
    m_config.BackupAll();
    // Row 2 is in state 1 but offline: its command goes anyway; row 3 too (shown, state 1).
    EXPECT_EQ(m_environment.Sent(1).size(), 1u);
    EXPECT_EQ(m_environment.Sent(3).size(), 1u);
    EXPECT_EQ(m_environment.Sent(21).size(), 1u);
    EXPECT_EQ(m_environment.Sent(10).size(), 1u);
    EXPECT_EQ(Row(0).transferState, BackupCategory::kRunning);
    EXPECT_EQ(Row(2).transferState, BackupCategory::kIdle);  // offline rows do not run
    // Rows already running send nothing again; the offline ones send again.
    m_config.BackupAll();
    EXPECT_EQ(m_environment.Sent(1).size(), 1u);
    EXPECT_EQ(m_environment.Sent(3).size(), 1u);
    EXPECT_EQ(m_environment.Sent(21).size(), 2u);
    // Passwords switched off: no command 21.
    Execute(26, 0);
    m_config.BackupAll();
    EXPECT_EQ(m_environment.Sent(21).size(), 2u);
    // Command 2 with value 1 reports row 0's backup as succeeded: the row goes back to idle and
    // keeps a true last result.
    Execute(2, 1);
    EXPECT_EQ(Row(0).transferState, BackupCategory::kIdle);
    EXPECT_TRUE(Row(0).lastResult);
}

TEST_F(SyncConfigTest, SwitchesAndTheirAnswers) {
    // Category 4 is row 3; switching it goes through the notifier's SendSetSetting, and the row
    // stays turning off until command 13 answers.
    m_config.SwitchCategory(4, false);
    EXPECT_EQ(Row(3).state, BackupCategory::kTurningOff);
    EXPECT_EQ(m_environment.setRequests, std::vector<int>{0});
    m_config.SwitchCategory(4, true);  // still turning: ignored
    EXPECT_EQ(m_environment.setRequests.size(), 1u);
    // Command 13 settles row 3: value 0 means off, and value 1 means on with its switch.
    Execute(13, 0, 1);
    EXPECT_EQ(Row(3).state, BackupCategory::kOff);
    Execute(13, 1, 1);
    EXPECT_EQ(Row(3).state, BackupCategory::kOnWithSwitch);
    // Category 5 is row 2; its switch is sent as command 23 with the wanted value, and command 24
    // answers it.
    m_config.SwitchCategory(5, false);
    EXPECT_EQ(m_environment.Sent(23), (std::vector<SentCommand>{{23, 0}}));
    Execute(24, 0, 1);
    EXPECT_EQ(Row(2).state, BackupCategory::kOff);
    // Category 2 is row 0; asking to turn it off leaves it in kOnWithoutSwitch.
    m_config.SwitchCategory(2, false);
    EXPECT_EQ(Row(0).state, BackupCategory::kOnWithoutSwitch);
}

TEST_F(SyncConfigTest, FailedBackupsOfTheLastRunStartTheNetworkTest) {
    m_environment.notifierRunning = false;
    m_config.Refresh();
    ASSERT_EQ(m_config.LastRow(), 1);
    // The staged server state with noAnswer set to 1 is what the successful network test clears
    // later.
    CDataCacheInfo::ServerState state;
    state.noAnswer = 1;
    m_cache.SetServerState(state);
    // Row 0's backup fails, but only a failure on the last row (1 here) starts a network check.
    Execute(2, 0);
    EXPECT_EQ(m_config.NetworkCheck(), 0);  // row 0 is not the last row
    Execute(4, 0);
    EXPECT_EQ(m_config.NetworkCheck(), 2);
    EXPECT_TRUE(Row(1).offline);
    // The network test is started from the next Refresh, and only once.
    m_config.Refresh();
    EXPECT_EQ(m_environment.networkTests, 1);
    // Result 0 leaves the check pending at 2; result 1 ends it and resets the cache's noAnswer.
    m_config.OnNetworkTestResult(0);
    EXPECT_EQ(m_config.NetworkCheck(), 2);
    m_config.OnNetworkTestResult(1);
    EXPECT_EQ(m_config.NetworkCheck(), 0);
    EXPECT_EQ(m_cache.GetServerState().noAnswer, 0);
}

TEST_F(SyncConfigTest, TheReminderNeedsThePresentFlag) {
    std::array<int32_t, 4> summary = {42, 0, 0, 0};
    // The answer to command 28 is the address of this four-value summary, so the array must
    // outlive each call; its first value becomes row 0's local count.
    m_environment.answers[28] = reinterpret_cast<intptr_t>(summary.data());
    m_config.RefreshAndRemind();
    EXPECT_EQ(Row(0).localCount, 42);
    EXPECT_TRUE(m_environment.counted.empty());
    // The third value is the present flag: with it set, the reminder counts usages 1 and then 3.
    summary = {43, 0, 1, 0};
    m_config.RefreshAndRemind();
    EXPECT_EQ(m_environment.counted, (std::vector<int>{1, 3}));
    EXPECT_EQ(m_config.ReminderValue(), 0);
    // With SendCommand returning 0, no further usage is counted.
    m_environment.listening = false;
    m_config.RefreshAndRemind();
    EXPECT_EQ(m_environment.counted.size(), 2u);
}

TEST(SyncCategoriesTest, TheTableTranslatesNumbersAndNames) {
    // Six categories in all; numbers 2, 100, 5 and 4 are found, while 7 is not.
    EXPECT_EQ(CSyncCategories::Table().size(), 6u);
    for (int32_t number : {2, 100, 5, 4}) {
        ASSERT_NE(CSyncCategories::FindByNumber(number), nullptr) << number;
    }
    EXPECT_EQ(CSyncCategories::FindByNoticeKey(u"favorites")->number, 2);
    EXPECT_EQ(CSyncCategories::FindByIncrementalName(u"options")->number, 100);
    // Notice keys compare case-sensitively.
    EXPECT_EQ(CSyncCategories::FindByNoticeKey(u"Favorites"), nullptr);
    EXPECT_EQ(CSyncCategories::FindByNumber(7), nullptr);
}

TEST_F(SyncConfigTest, NoticesAreListedUnderTheirCategoryNames) {
    CDataCacheInfo::ServerState state;
    // The notice for category 2 is listed under its bracketed name, followed by CRLF and a blank
    // line; number 77 has no category and is left out.
    state.notices[2] = {u"维护中", 0};
    state.notices[77] = {u"unknown", 0};
    m_cache.SetServerState(state);
    EXPECT_EQ(m_config.GetNoticeText(), u"【收藏夹】\r\n维护中\r\n\r\n");
    // Find gives a default row for an unknown number: off, shown, with no name.
    const BackupCategory missing = m_config.Find(77);
    EXPECT_EQ(missing.state, BackupCategory::kOff);
    EXPECT_TRUE(missing.shown);
    EXPECT_TRUE(missing.name.empty());
}

}  // namespace
