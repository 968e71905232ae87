// The real plug-in started and stopped by the real nimbo-host, as a browser would do it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HostCall.h"
#include "HostProcess.h"
#include "HostSession.h"
#include "NimboHost.h"
#include "Watchdog.h"

namespace nimbo::host {
namespace {

namespace fs = std::filesystem;
using nimbo::test::HostProcess;

// Offsets under which the record files calls into the host's own interface: table requests carry
// "type=T size=S" arguments, callback registrations carry "pluginId=P type=T size=S".
constexpr int32_t kGetTable = 16;
constexpr int32_t kRegisterCallbacks = 20;

// One parsed callback registration, with result holding the host's answer. The defaulted equality
// lets a whole vector of them be compared in a single EXPECT_EQ.
struct Registration {
    int32_t pluginId;
    int32_t type;
    int32_t size;
    intptr_t result;
    bool operator==(const Registration&) const = default;
};

// Each test gets a fresh temporary folder holding the host's appdata directory and the record file
// calls.txt. TearDown deletes the folder again.
class PluginEntryTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the name of
        // the folder it created. A null return means no folder was made, and the test stops.
        std::string pattern = (fs::path(testing::TempDir()) / "nimbo-host-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_appData = m_folder / "appdata";
    }
    void TearDown() override {
        // The error_code overload reports failures instead of throwing, so a folder that cannot be
        // fully removed does not fail a test that has already run.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::vector<std::string> RunArguments(std::vector<std::string> tail) const {
        std::vector<std::string> arguments = {"--appdata", m_appData.string(), "--record",
                                              RecordFile().string(), "run"};
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    }

    fs::path RecordFile() const { return m_folder / "calls.txt"; }
    static fs::path HostProgram() { return fs::path(NIMBO_BIN_DIR) / "nimbo-host"; }

    // Parses every line of the record file. A line that HostCall::FromLine rejects fails the test
    // but is skipped, so the remaining calls are still checked.
    std::vector<HostCall> RecordedCalls() const {
        std::vector<HostCall> calls;
        std::istringstream lines(test::ReadFile(RecordFile()));
        for (std::string line; std::getline(lines, line);) {
            std::optional<HostCall> call = HostCall::FromLine(line);
            EXPECT_TRUE(call) << "not a recorded call: " << line;
            if (call) {
                calls.push_back(*call);
            }
        }
        return calls;
    }

    // Index of the first recorded call to an entry, or -1.
    static int IndexOf(const std::vector<HostCall>& calls, const std::string& table,
                       int32_t offset) {
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].table == table && calls[i].offset == offset) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Finds the first table request whose arguments begin with "type=N ". The trailing space keeps
    // type=1 from matching a request of type=16.
    static int IndexOfRequest(const std::vector<HostCall>& calls, int32_t type) {
        const std::string prefix = "type=" + std::to_string(type) + " ";
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].table == NimboHost::kRecordName && calls[i].offset == kGetTable &&
                calls[i].arguments.starts_with(prefix)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Collects, in call order, the types of the table requests whose arguments are exactly "type=T
    // size=S". It also expects the host to have answered each of them with 1.
    static std::vector<int32_t> TableRequests(const std::vector<HostCall>& calls) {
        std::vector<int32_t> types;
        const std::regex form(R"(type=(-?\d+) size=(\d+))");
        for (const HostCall& call : calls) {
            std::smatch match;
            if (call.table == NimboHost::kRecordName && call.offset == kGetTable &&
                std::regex_match(call.arguments, match, form)) {
                types.push_back(std::stoi(match[1]));
                EXPECT_EQ(call.result, 1) << call.ToLine();
            }
        }
        return types;
    }

    static std::vector<Registration> Registrations(const std::vector<HostCall>& calls) {
        std::vector<Registration> registrations;
        const std::regex form(R"(pluginId=(-?\d+) type=(-?\d+) size=(-?\d+))");
        for (const HostCall& call : calls) {
            std::smatch match;
            if (call.table == NimboHost::kRecordName && call.offset == kRegisterCallbacks &&
                std::regex_match(call.arguments, match, form)) {
                registrations.push_back(Registration{std::stoi(match[1]), std::stoi(match[2]),
                                                     std::stoi(match[3]), call.result});
            }
        }
        return registrations;
    }

    // The plug-in's answer to Ext_Init, as the host reported it.
    static std::optional<int> ExtInitResult(const std::string& output) {
        std::smatch match;
        // regex_search takes the first report in the output. No match gives nullopt, which
        // compares unequal to any expected result.
        if (!std::regex_search(output, match, std::regex(R"(Ext_Init\(.*\) returned (-?\d+))"))) {
            return std::nullopt;
        }
        return std::stoi(match[1]);
    }

    // The lines of the daily logs, each byte complemented back.
    std::string DailyLogText() const {
        std::string text;
        const fs::path folder = m_appData / "nimbo" / "extensions" / "favorites" / "log";
        std::error_code error;
        // With the error_code overload, a missing log folder yields an end iterator rather than an
        // exception, so the text is simply empty.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            for (char c : test::ReadFile(entry.path())) {
                // Each stored byte is the complement of the text byte, so complementing it again
                // restores it; for example, 0xBE becomes 0x41.
                text += static_cast<char>(~static_cast<unsigned char>(c));
            }
        }
        return text;
    }

    void ExpectTablesAndCallbacks(const std::vector<HostCall>& calls) const {
        // The plug-in must request exactly four tables, in the order 3, 2, 1, 0. It must also
        // register exactly its two callback tables, item-message first and frame second, each
        // accepted with 1.
        EXPECT_EQ(TableRequests(calls), (std::vector<int32_t>{3, 2, 1, 0}));
        const std::vector<Registration> expected = {
            {HostSession::kPluginId, DovezIduve3::kPluginItemMsgCallbacks,
             DovezIduve3::kPluginItemMsgCallbacksSize, 1},
            {HostSession::kPluginId, DovezIduve3::kPluginFrameCallbacks,
             DovezIduve3::kPluginFrameCallbacksSize, 1},
        };
        EXPECT_EQ(Registrations(calls), expected);
        // The decoded daily log is a second witness that Ext_Init ran to its end.
        EXPECT_NE(DailyLogText().find("RizarArizu Ext_Init done."), std::string::npos);
    }

    fs::path m_folder;
    fs::path m_appData;
};

TEST_F(PluginEntryTest, StartsServesAndStopsThePlugin) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(30), "nimbo-host run --seconds 1");
    HostProcess host(HostProgram(), RunArguments({"--seconds", "1"}), m_folder);
    ASSERT_TRUE(host.Started());
    // Wait gives the exit status; when it is not 0, the host's error output is printed.
    ASSERT_EQ(host.Wait(), 0) << host.Errors();
    const std::string output = host.Output();
    EXPECT_EQ(ExtInitResult(output), 0) << output;
    EXPECT_NE(output.find("PluginStop returned 0"), std::string::npos) << output;

    const std::vector<HostCall> calls = RecordedCalls();
    ExpectTablesAndCallbacks(calls);
    // The menu context is taken between the menu table and the reserved table.
    const int menuRequest = IndexOfRequest(calls, DovezIduve3::kHostMenuTable);
    const int reservedRequest = IndexOfRequest(calls, DovezIduve3::kHostReservedTable);
    const int contextCall = IndexOf(calls, "HostMenuTable", DovezIduve3::HostMenu::kContext);
    // A missing call gives -1 from IndexOf, which breaks one of these two orderings.
    EXPECT_LT(menuRequest, contextCall);
    EXPECT_LT(contextCall, reservedRequest);
    // A fresh profile has no account: the toolbar shows an empty name, logged out, not automatic.
    const int name = IndexOf(calls, "HostFrameTable", DovezIduve3::HostFrame::kSetAccountName);
    const int state = IndexOf(calls, "HostFrameTable", DovezIduve3::HostFrame::kSetAccountState);
    // These asserts stop the test before calls is indexed with -1. They also require the state
    // push to follow the name push.
    ASSERT_GE(name, 0);
    ASSERT_GT(state, name);
    EXPECT_EQ(calls[name].arguments, "text=\"\"");
    EXPECT_EQ(calls[state].arguments, "loggedIn=0 automatic=0");
}

TEST_F(PluginEntryTest, StopsOnSigterm) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(30), "nimbo-host run until SIGTERM");
    HostProcess host(HostProgram(), RunArguments({}), m_folder);
    ASSERT_TRUE(host.Started());
    // Waiting for the "callback tables" line makes SIGTERM arrive only after the host has printed
    // it. This means the startup calls are already in the record when the stop begins.
    ASSERT_TRUE(host.WaitForOutput("callback tables")) << host.Errors();
    host.Signal(SIGTERM);
    ASSERT_EQ(host.Wait(), 0) << host.Errors();
    EXPECT_NE(host.Output().find("PluginStop returned 0"), std::string::npos) << host.Output();
    // A stop by signal must leave the same tables, registrations and log line as a timed run.
    ExpectTablesAndCallbacks(RecordedCalls());
}

TEST_F(PluginEntryTest, PrintsTheApplicationEventsItsListenerHears) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(30), "nimbo-host run --seconds 0");
    HostProcess host(HostProgram(), RunArguments({"--seconds", "0"}), m_folder);
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(host.Wait(), 0) << host.Errors();
    const std::string output = host.Output();
    // Each event prints with its value, and with the ID and Context of its parameters if any.
    std::vector<std::string> events;
    // Removes the parameter part so that only the name and value remain. For example,
    // "OnInit_End(1, ID="a", Context=0)" becomes "OnInit_End(1)", and "OnInit_Begin(ID="a",
    // Context=0)" becomes "OnInit_Begin()".
    const std::regex params(R"((, )?ID=".*", Context=-?\d+)");
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("event ")) {
            // substr(6) drops the "event " prefix.
            events.push_back(std::regex_replace(line.substr(6), params, ""));
        }
    }
    // The host listens from before Ext_Init: the answer to its AddListener, then the start.
    EXPECT_EQ(events, (std::vector<std::string>{"OnInit_End(1)", "OnInit_Begin()", "OnInit_End(1)",
                                                "OnExit_Begin()", "OnExit_End(1)"}))
        << output;
    // The count of five matches the length of the expected event list above.
    EXPECT_NE(output.find("The listener received 5 application events"), std::string::npos)
        << output;
    EXPECT_NE(output.find("; all on the user-interface thread."), std::string::npos) << output;
}

// The marker on the process command line, in any case, keeps the plug-in from starting; its
// entry still fetches the tables and registers its callbacks.
class SessionMarkerTest : public PluginEntryTest,
                          public testing::WithParamInterface<const char*> {};

// With the marker present, Ext_Init answers 1 instead of 0 and no account state is pushed to the
// toolbar. The tables and callbacks are still the same as in a normal run.
TEST_P(SessionMarkerTest, KeepsThePluginInert) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(30), std::string("marker ") + GetParam());
    // The marker follows "--", after the host's own options.
    HostProcess host(HostProgram(), RunArguments({"--seconds", "0", "--", GetParam()}), m_folder);
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(host.Wait(), 0) << host.Errors();
    EXPECT_EQ(ExtInitResult(host.Output()), 1) << host.Output();
    const std::vector<HostCall> calls = RecordedCalls();
    ExpectTablesAndCallbacks(calls);
    EXPECT_EQ(IndexOf(calls, "HostFrameTable", DovezIduve3::HostFrame::kSetAccountState), -1);
}

// The three spellings vary the case and the position: alone with a leading slash, all lower case,
// and embedded inside a longer argument.
INSTANTIATE_TEST_SUITE_P(Markers, SessionMarkerTest,
                         testing::Values("/NimboSESS", "nimbosess", "--x=prefixNIMBOsessSuffix"));

// Each case must fail before the plug-in runs. Bad arguments give exit status 2 with usage text;
// an unloadable library gives 1 with its own message on the error output.
TEST_F(PluginEntryTest, ReportsFailuresWithoutRunning) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string errorMentions;
    } cases[] = {
        {{"run", "--seconds", "x"}, 2, "usage:"},
        {{"launch"}, 2, "usage:"},
        {{"--plugin", "/nonexistent/libDovezIduve3.so", "run", "--seconds", "0"},
         1,
         "cannot load the plug-in"},
    };
    for (const auto& c : cases) {
        // The expected message labels any failure, so the failing case can be identified.
        SCOPED_TRACE(c.errorMentions);
        nimbo::test::Watchdog watchdog(std::chrono::seconds(30), "nimbo-host failure");
        HostProcess host(HostProgram(), c.arguments, m_folder);
        ASSERT_TRUE(host.Started());
        EXPECT_EQ(host.Wait(), c.status);
        EXPECT_NE(host.Errors().find(c.errorMentions), std::string::npos) << host.Errors();
    }
}

}  // namespace
}  // namespace nimbo::host
