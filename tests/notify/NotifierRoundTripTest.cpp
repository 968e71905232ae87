// The notification event window against the real NimboNotify process: the Get request comes back
// as command 15, the Set request as command 13 with the value sent, the query as command 11; every
// block is confirmed and none is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "DovezIduve3/NotifyMessages.h"
#include "NotifierProcess.h"
#include "NotifyTestSupport.h"
#include "OrbNotifyEvent.h"
#include "Watchdog.h"
#include "nimbo/Handle.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/Strings.h"

namespace {

using namespace DovezIduve3;
using nimbo::test::NotifierProcess;

class NotifierRoundTripTest : public nimbo::test::NotifyFixture {
protected:
    // Serves the test thread's queue until the sync configuration has executed `count` commands
    // and the program has confirmed `confirmed` of its blocks.
    void ServeUntil(size_t count, size_t confirmed, const NotifierProcess& notifier) {
        // The loop below has no bound of its own; the watchdog, given 20 seconds and a label,
        // lives for the whole loop.
        const nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "notifier round trip");
        // Both counts must be reached: executed commands come from the recording executor, and
        // confirmations come from journal lines starting with "confirmed".
        while (m_executor.executed.size() < count || Count(notifier, "confirmed") < confirmed) {
            nimbo::WaitForQueueInput(20);
            nimbo::test::DispatchPending();
        }
    }
    // Re-reads the whole journal on each call, so a line appended by the child between calls is
    // counted on the next one.
    static size_t Count(const NotifierProcess& notifier, const std::string& prefix) {
        size_t count = 0;
        for (const std::string& line : notifier.Journal()) {
            count += line.starts_with(prefix) ? 1 : 0;
        }
        return count;
    }
    // Whether a block of that id is still in the system's shared memory.
    static bool BlockExists(const std::string& id) {
        // The path joins /dev/shm, "nimbo-", the effective uid and the mapping name; the probe in
        // the first test checks that this path really appears when a mapping is created.
        return std::filesystem::exists("/dev/shm/nimbo-" + std::to_string(::geteuid()) +
                                       "-WY_IPC_FILEMAPPING_MAPPING_" + id);
    }

    std::string m_journal = (m_appData.Path() / "notifier-journal.txt").string();
};

TEST_F(NotifierRoundTripTest, RequestsAndTheQueryComeBackAsCommandsAndNoBlockIsLeft) {
    // "--accounts 2" is checked just below as an account count of 2. The Get answers below carry
    // value1 1 before any Set.
    NotifierProcess notifier(m_journal, {"--upload", "true", "--accounts", "2"});
    ASSERT_TRUE(notifier.Started());
    ASSERT_TRUE(notifier.WaitForWindow(kNotifyWindowTitle));
    EXPECT_TRUE(m_notify->IsNotifierRunning());
    EXPECT_EQ(COrbNotifyEvent::GetNotifierAccountCount(), 2);

    // Each step waits for one more executed command and one more confirmation before the next
    // request, so the journal order follows the sending order.
    m_notify->SendGetSetting(LoginResultInfo());
    ServeUntil(1, 1, notifier);
    // The value 0 sent here returns as value1 of command 13 and then as value1 of the next Get
    // answer, {15, 0, 1}.
    m_notify->SendSetSetting(0, LoginResultInfo());
    ServeUntil(2, 2, notifier);
    m_notify->SendGetSetting(LoginResultInfo());
    ServeUntil(3, 3, notifier);
    m_app->GetMainWndManager().SendCommand(10, 77, 0);
    // The query does not go through a block, so the confirmation count stays at 3 while the
    // command count reaches 4.
    ServeUntil(4, 3, notifier);

    struct Expected {
        int32_t command, value1, value2;
    } expected[] = {{15, 1, 1}, {13, 0, 1}, {15, 0, 1}, {11, 1, 77}};
    ASSERT_EQ(m_executor.executed.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_executor.executed[i].command, expected[i].command);
        EXPECT_EQ(m_executor.executed[i].value1, expected[i].value1);
        EXPECT_EQ(m_executor.executed[i].value2, expected[i].value2);
    }

    // The program read the exact request texts; every block of either side is gone.
    const std::string blockLine = "block " + std::to_string(kNotifyPayloadXml) + " ";
    const std::vector<std::string> journal = notifier.Journal();
    std::vector<std::string> ids;
    for (const std::string& line : journal) {
        // A line "block <kind> <id> …" gives the id right after the prefix, and "sent 42 …" gives
        // start 5 and id "42". Other lines give 0 and are skipped; if no space follows the id,
        // find returns npos and substr takes the rest of the line.
        const size_t start = line.starts_with(blockLine) ? blockLine.size()
                             : line.starts_with("sent ") ? 5
                                                         : 0;
        if (start != 0) {
            ids.push_back(line.substr(start, line.find(' ', start) - start));
        }
    }
    // Three block lines for what the program read, plus three sent lines for what it answered.
    ASSERT_EQ(ids.size(), 6u) << "three requests, three answers";
    // The first journal line is the first Get request, compared with the exact text built for this
    // window's handle.
    EXPECT_EQ(journal[0],
              blockLine + ids[0] + " " +
                  nimbo::WideToUtf8(COrbNotifyEvent::GetSettingRequest(m_notify->GetHwnd())));
    EXPECT_EQ(Count(notifier, "query "), 1u);
    // Exit code 0 means the child ended cleanly on SIGTERM, before the ten-second kill.
    EXPECT_EQ(notifier.Stop(), 0);
    const std::string probeId = std::to_string(::getpid());
    // The probe proves that BlockExists finds a live mapping, so the negative checks below are not
    // vacuous.
    const HANDLE probe =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1,
                           (u"WY_IPC_FILEMAPPING_MAPPING_" + nimbo::Utf8ToWide(probeId)).c_str());
    EXPECT_TRUE(BlockExists(probeId)) << "the check looks where blocks live";
    CloseHandle(probe);
    for (const std::string& id : ids) {
        EXPECT_FALSE(BlockExists(id)) << id;
    }
}

TEST_F(NotifierRoundTripTest, AnAccountsProgramIsFoundOnlyWhileThatAccountIsLoggedIn) {
    NotifierProcess notifier(m_journal, {"--zid", "z77"});
    // With "--zid z77" the window title gets the suffix "_OrbID:z77".
    ASSERT_TRUE(notifier.WaitForWindow(std::u16string(kNotifyWindowTitle) + u"_OrbID:z77"));
    // No account is cached yet, so only the bare title would be looked for.
    EXPECT_FALSE(m_notify->IsNotifierRunning());
    LoginResultInfo account;
    account.orbZid = u"z77";
    account.loginStatus = LoginStatus::LoggedIn;
    m_app->GetDataCache().SetLoginInfo(account);
    // After the account z77 is logged in, its suffixed title is the one searched for.
    EXPECT_TRUE(m_notify->IsNotifierRunning());
}

}  // namespace
