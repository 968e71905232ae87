/*
 * Tests the daily report that a statistics store sends on the first start of a later day. The
 * fixture points the app-data variable at a temporary folder and gives its CStatStore a store file
 * and an options file of its own. It also swaps the sender for a lambda that records each address
 * under a mutex. Report() sends and then waits, so every check after it sees any address that was
 * recorded. Helpers read the lastday key and the [SUM] section back through the profile API. The
 * last test uses the two shared stores against a loopback HTTP server instead of the recorder.
 */
#include "support/DailyReport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <set>

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "ConfigFileManager.h"
#include "LoopbackServer.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "support/StatStore.h"
#include "support/UnixTime.h"

namespace fs = std::filesystem;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

// A store on files of its own whose report addresses are recorded instead of sent.
class DailyReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NIMBO_APPDATA", m_dir.Str().c_str(), 1);
        m_store.SetFile(Wide(StoreFile()));
        m_store.SetOptionsFile(Wide(OptionsFile()));
        // The sender can run on the store's report thread, so each address is appended under
        // m_mutex, and Sent() copies the vector under the same lock.
        m_store.SetReportSender([this](const std::u16string& address) {
            std::lock_guard lock(m_mutex);
            m_sent.push_back(nimbo::WideToUtf8(address));
        });
    }

    static std::u16string Wide(const fs::path& path) { return nimbo::Utf8ToWide(path.string()); }
    fs::path StoreFile() const { return m_dir.Path() / "loginstat.ini"; }
    fs::path OptionsFile() const { return m_dir.Path() / "nimbo.ini"; }

    void Report() {
        m_store.SendDailyReport(CDailyReport::kFirstStoreName, u"9.1.0.1008", u"3.1.0.12",
                                u"4f2a9c0e1b3d4e5f8a7b6c5d4e3f2a1b");
        // Waiting turns the send into a synchronous step, so a count of Sent() taken right after
        // it is final.
        m_store.WaitForReport();
    }
    std::vector<std::string> Sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    // Returns nullopt when the key is absent or empty, because the default passed is the empty
    // string.
    std::optional<long long> LastDay() const {
        char16_t text[32];
        GetPrivateProfileStringW(u"MAIN", u"lastday", u"", text, 32, Wide(StoreFile()).c_str());
        const std::string value = nimbo::WideToUtf8(text);
        return value.empty() ? std::nullopt : std::optional(std::stoll(value));
    }
    bool HasCounters() const {
        char16_t keys[64];
        // With a null key name the profile call lists the key names in [SUM], so a positive length
        // means at least one counter is still present.
        return GetPrivateProfileStringW(u"SUM", nullptr, u"", keys, 64, Wide(StoreFile()).c_str()) >
               0;
    }
    // Builds the expected counters part of an address: sixty values joined by underscores, with s0
    // and s5 given and all others zero. For example, CountersText(2, 1) gives "c=2_0_0_0_0_1"
    // followed by 54 more "_0".
    static std::string CountersText(int s0, int s5) {
        std::string text = "c=" + std::to_string(s0) + "_0_0_0_0_" + std::to_string(s5);
        for (int number = 6; number < 60; ++number) {
            text += "_0";
        }
        return text;
    }

    TempDir m_dir;
    CStatStore m_store;
    std::mutex m_mutex;
    std::vector<std::string> m_sent;
};

}  // namespace

TEST_F(DailyReportTest, ReportsOnceOnTheFirstStartOfALaterDay) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "daily report");
    constexpr long long kDay = CStatStore::kSecondsPerDay;
    // One start of the program: the stored lastday, the opt-out value and the three expected
    // effects.
    struct Case {
        const char* name;
        std::optional<long long> lastDay;  // none: no key
        const char* notJoinPrivate;        // null: no key
        bool sent;
        bool countersCleared;
        bool lastDayMoved;
    };
    const long long now = CUnixTime::Now();
    // Days are whole Unix days. With now = 1700000000, the day starts at 1699920000, so lastday
    // 1699919999 is the day before and is reported. Zero behaves like a missing key, both "1" and
    // "2" stop the send while "0" does not, and opting out still clears the counters and moves
    // lastday.
    const Case cases[] = {
        {"first start only records the day", std::nullopt, nullptr, false, false, true},
        {"zero counts as never", 0, nullptr, false, false, true},
        {"same day", now, nullptr, false, false, false},
        {"start of the same day", now / kDay * kDay, nullptr, false, false, false},
        {"day before", now - kDay, nullptr, true, true, true},
        {"last second of the day before", now / kDay * kDay - 1, nullptr, true, true, true},
        {"a week before, opted in", now - 7 * kDay, "0", true, true, true},
        {"day before, opted out", now - kDay, "1", false, true, true},
        {"day before, opted out with another value", now - kDay, "2", false, true, true},
    };
    for (const Case& c : cases) {
        // Drops the opt-out left by an earlier case; the store file itself is rewritten in full
        // below.
        fs::remove(OptionsFile());
        std::string store = "[SUM]\ns0=2\ns5=1\n";
        if (c.lastDay) {
            store += "[MAIN]\nlastday=" + std::to_string(*c.lastDay) + "\n";
        }
        WriteFileBytes(StoreFile(), store);
        if (c.notJoinPrivate) {
            WriteFileBytes(OptionsFile(),
                           std::string("[Option]\nNotJoinPrivate=") + c.notJoinPrivate + "\n");
        }
        // The recorder keeps addresses from earlier cases, so sends are counted as a difference.
        const size_t sentBefore = Sent().size();
        // A moved lastday must lie between this time and Now() after the report, which shows it
        // was set to the current time.
        const long long before = CUnixTime::Now();

        Report();

        EXPECT_EQ(Sent().size() - sentBefore, c.sent ? 1u : 0u) << c.name;
        EXPECT_EQ(HasCounters(), !c.countersCleared) << c.name;
        const std::optional<long long> lastDay = LastDay();
        // Every case must leave a lastday key, including the first start, where none existed
        // before.
        ASSERT_TRUE(lastDay) << c.name;
        if (c.lastDayMoved) {
            EXPECT_GE(*lastDay, before) << c.name;
            EXPECT_LE(*lastDay, CUnixTime::Now()) << c.name;
        } else {
            // Only reached in cases that had a lastday, so dereferencing c.lastDay is valid here.
            EXPECT_EQ(*lastDay, *c.lastDay) << c.name;
        }
    }
}

TEST_F(DailyReportTest, ReportAddressCarriesTheNameVersionsMachineIdAndCounters) {
    // A lastday one day back makes the first Report() send. The second Report() finds the day
    // already moved to now and adds nothing.
    WriteFileBytes(StoreFile(), "[SUM]\ns0=2\ns5=1\n[MAIN]\nlastday=" +
                                    std::to_string(CUnixTime::Now() - CStatStore::kSecondsPerDay) +
                                    "\n");
    Report();
    // A second start on the same day sends nothing more.
    Report();

    const std::string server = nimbo::WideToUtf8(
        ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::StatisticsServer));
    // Query order is name, then the two version strings as passed, then the fourth argument as
    // mid, then the counters; kFirstStoreName shows up as the first name.
    const std::string expected = server +
                                 "/q.html?name=doveziduve3&sever=9.1.0.1008&appver=3.1.0.12"
                                 "&mid=4f2a9c0e1b3d4e5f8a7b6c5d4e3f2a1b&" +
                                 CountersText(2, 1);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], expected);
    // The store exposes the address it built, and it must equal the one that was sent.
    EXPECT_EQ(nimbo::WideToUtf8(m_store.GetReportAddress()), expected);
}

TEST_F(DailyReportTest, StartupReportsOfBothStoresReachTheStatisticsServerOncePerDay) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(30), "start-up reports");
    // Answers each request with 200 "ok" so that both report threads finish.
    nimbo::test::LoopbackServer server([](nimbo::test::LoopbackConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) {
            connection.Send(nimbo::test::HttpAnswer(200, "ok"));
        }
    });
    const fs::path config = m_dir.Path() / "nimbo-config.ini";
    // Points the statistics server of the loaded configuration at the loopback server.
    WriteFileBytes(config, "[Servers]\nStatisticsServer=" + server.Url("") + "\n");
    ConfigFileManager::Instance().Load(Wide(config));
    const std::string yesterday = std::to_string(CUnixTime::Now() - CStatStore::kSecondsPerDay);
    WriteFileBytes(m_dir.Path() / "loginstat.ini",
                   "[SUM]\ns0=2\ns5=1\n[MAIN]\nlastday=" + yesterday);
    // The second store holds only s5=3, so its counters text is CountersText(0, 3).
    WriteFileBytes(m_dir.Path() / "loginstat2.ini", "[SUM]\ns5=3\n[MAIN]\nlastday=" + yesterday);
    // First() and Second() are shared stores, so their files are set here rather than through the
    // fixture.
    CStatStore::First().SetFile(Wide(m_dir.Path() / "loginstat.ini"));
    CStatStore::Second().SetFile(Wide(m_dir.Path() / "loginstat2.ini"));

    // Two start-ups on the same day: the first sends for both stores and moves their lastday, so
    // the second adds no request and the total is two.
    for (int start = 0; start < 2; ++start) {
        CDailyReport::SendStartupReports(u"9.1.0.1008", u"3.1.0.12", u"MID7");
        CStatStore::First().WaitForReport();
        CStatStore::Second().WaitForReport();
    }

    // Each store reports on its own thread, so the two requests may arrive in either order.
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::set<std::string> targets;
    for (const std::string& request : requests) {
        const std::string target = nimbo::test::RequestTarget(request);
        // The whole request must be exactly an HTTP/1.0 GET with only a Host and an Accept header.
        EXPECT_EQ(request, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" +
                               std::to_string(server.Port()) + "\r\nAccept: */*\r\n\r\n")
            << "no agent name, no header of the plug-in's own";
        targets.insert(target);
    }
    const std::string query = "&sever=9.1.0.1008&appver=3.1.0.12&mid=MID7&";
    // The second store differs only by the "b" after its name and by its counters.
    EXPECT_EQ(targets,
              (std::set<std::string>{"/q.html?name=doveziduve3" + query + CountersText(2, 1),
                                     "/q.html?name=doveziduve3b" + query + CountersText(0, 3)}));
}
