// The plug-in's start and stop entries, driven in-process on the real libDovezIduve3.so. The
// plug-in's state is module-wide and moves only forward, so every case needs a process of its own
// (CTest runs each case alone); a case that finds the plug-in loaded before in its process skips.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ApplicationListener.h"
#include "CallRecorder.h"
#include "HostPaths.h"
#include "ListenerRegistration.h"
#include "NimboHost.h"
#include "PluginLibrary.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Module.h"
#include "nimbo/System.h"

namespace nimbo::host {
namespace {

namespace fs = std::filesystem;
using namespace DovezIduve3;

// One host call, by where it went.
struct CallSite {
    std::string table;
    int32_t offset;
    bool operator==(const CallSite&) const = default;
};

void PrintTo(const CallSite& site, std::ostream* out) {
    *out << site.table << "@" << site.offset;
}

// The account push to the toolbar: its name, then its state.
const std::vector<CallSite> kAccountPush = {{"HostFrameTable", HostFrame::kSetAccountName},
                                            {"HostFrameTable", HostFrame::kSetAccountState}};

class PluginStateTest : public testing::Test {
protected:
    void SetUp() override {
        static std::unique_ptr<PluginLibrary> loaded;
        if (loaded) {
            GTEST_SKIP() << "the plug-in was already used in this process; run one case a process";
        }
        setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        CallRecorder::Instance().Clear();
        std::string error;
        loaded = PluginLibrary::Load(PluginLibrary::DefaultPath(), error);
        ASSERT_TRUE(loaded) << error;
        m_library = loaded.get();
    }

    // Stopping is harmless in every state.
    void TearDown() override {
        if (m_library) {
            Entries().stop();
        }
    }

    const PluginExports& Entries() const { return m_library->Exports(); }

    int32_t ExtInit(INimboHost* host) { return Entries().extInit(host, 0, 0, kPluginId, 0, 0); }

    void* CurrentApplication() const {
        void* application = nullptr;
        EXPECT_EQ(Entries().getApplication(&application), 1);
        EXPECT_NE(application, nullptr);
        return application;
    }

    static std::vector<CallSite> CallSitesFrom(size_t first) {
        std::vector<CallSite> sites;
        const std::vector<HostCall> calls = CallRecorder::Instance().Calls();
        for (size_t i = first; i < calls.size(); ++i) {
            sites.push_back({calls[i].table, calls[i].offset});
        }
        return sites;
    }

    // The text of both diagnostic logs.
    static std::string DiagnosticLogText() {
        std::string text;
        for (const char* name : {"DovezIduve30.log", "DovezIduve31.log"}) {
            text += test::ReadFileBytes(HostPaths::DiagnosticLogFolder() / name);
        }
        return text;
    }

    static constexpr int32_t kPluginId = 101;

    test::Watchdog m_watchdog{std::chrono::seconds(20), "plug-in start and stop"};
    test::TempDir m_appData;
    PluginLibrary* m_library = nullptr;
    NimboHost m_host;
};

// Sequences of start and stop entries. Whether a stop found the plug-in running shows in the
// application pointer: a stop of a running plug-in forgets its application, and the next
// PluginGetApplication creates a fresh one.
enum class Entry { kExtInit, kStart, kStop, kUninit };
enum class AppAfter { kSame, kFresh };

struct Step {
    Entry entry;
    int32_t result;
    // The host calls the step makes; empty when the step is not checked for them.
    std::optional<std::vector<CallSite>> calls;
    AppAfter application;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

const Sequence kSequences[] = {
    // A second start pushes the account to the toolbar, finds the plug-in running and starts
    // nothing; the plug-in runs on with the same application.
    {"SecondStart",
     {{Entry::kExtInit, 0, std::nullopt, AppAfter::kSame},
      {Entry::kStart, 0, kAccountPush, AppAfter::kSame},
      {Entry::kStop, 0, std::nullopt, AppAfter::kFresh}}},
    // A stop before any start leaves the plug-in startable.
    {"StopBeforeStart",
     {{Entry::kStop, 0, std::vector<CallSite>{}, AppAfter::kSame},
      {Entry::kExtInit, 0, std::nullopt, AppAfter::kSame},
      {Entry::kStop, 0, std::nullopt, AppAfter::kFresh}}},
    // A second stop does nothing; a stopped plug-in cannot start again, so its fresh application
    // is never started and the next stop has nothing to stop.
    {"StopTwice",
     {{Entry::kExtInit, 0, std::nullopt, AppAfter::kSame},
      {Entry::kStop, 0, std::nullopt, AppAfter::kFresh},
      {Entry::kStop, 0, std::vector<CallSite>{}, AppAfter::kSame},
      {Entry::kStart, 0, kAccountPush, AppAfter::kSame},
      {Entry::kStop, 0, std::vector<CallSite>{}, AppAfter::kSame}}},
    {"Uninit",
     {{Entry::kExtInit, 0, std::nullopt, AppAfter::kSame},
      {Entry::kUninit, 0, std::nullopt, AppAfter::kFresh},
      {Entry::kUninit, 0, std::vector<CallSite>{}, AppAfter::kSame}}},
};

class StateSequenceTest : public PluginStateTest, public testing::WithParamInterface<Sequence> {
protected:
    int32_t Run(Entry entry) {
        switch (entry) {
            case Entry::kExtInit:
                return ExtInit(&m_host);
            case Entry::kStart:
                return Entries().start();
            case Entry::kStop:
                return Entries().stop();
            case Entry::kUninit:
                return Entries().uninit();
        }
        return -1;
    }
};

TEST_P(StateSequenceTest, FollowsTheStateMachine) {
    void* application = CurrentApplication();
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const size_t mark = CallRecorder::Instance().Calls().size();
        EXPECT_EQ(Run(step.entry), step.result);
        if (step.calls) {
            EXPECT_EQ(CallSitesFrom(mark), *step.calls);
        }
        void* after = CurrentApplication();
        EXPECT_EQ(after == application, step.application == AppAfter::kSame);
        application = after;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, StateSequenceTest, testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginStateTest, SecondStartPushesTheSameAccountState) {
    ASSERT_EQ(ExtInit(&m_host), 0);
    const std::vector<HostCall> first = {
        CallRecorder::Instance().CallsTo("HostFrameTable", HostFrame::kSetAccountName).at(0),
        CallRecorder::Instance().CallsTo("HostFrameTable", HostFrame::kSetAccountState).at(0)};
    const std::string log = DiagnosticLogText();
    CallRecorder::Instance().Clear();

    EXPECT_EQ(Entries().start(), 0);
    EXPECT_EQ(CallRecorder::Instance().Calls(), first);
    EXPECT_EQ(DiagnosticLogText(), log);
}

TEST_F(PluginStateTest, FixedEntriesAnswerAsAgreed) {
    int32_t out = -1;
    const struct {
        const char* entry;
        int32_t result;
        int32_t expected;
    } cases[] = {
        {"PluginGetFlags", Entries().getFlags(), kPluginFlags},
        {"PluginQuery", Entries().query(1, 2, 3, 4, 5, &out), 1},
        {"PluginNoop", Entries().noop(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.entry;
    }
    EXPECT_EQ(out, 0) << "PluginQuery's out value";
}

// A host that calls the plug-in's three callbacks as soon as the second callback table arrives,
// while Ext_Init has not yet started the plug-in.
class CallbackProbeHost final : public INimboHost {
public:
    explicit CallbackProbeHost(NimboHost& host) : m_host(host) {}

    int32_t HostReserved0() override { return m_host.HostReserved0(); }
    int32_t HostReserved1() override { return m_host.HostReserved1(); }
    int32_t HostReserved2() override { return m_host.HostReserved2(); }
    int32_t HostReserved3() override { return m_host.HostReserved3(); }
    int32_t GetTable(TableSlot* table, int32_t type) override {
        return m_host.GetTable(table, type);
    }
    int32_t RegisterCallbacks(int32_t pluginId, const TableSlot* table, int32_t type) override {
        const int32_t result = m_host.RegisterCallbacks(pluginId, table, type);
        if (type == kPluginFrameCallbacks) {
            m_beforeStart = CallCallbacks(m_host);
        }
        return result;
    }

    // The results of OnExternalItemMsg, OnExternalItemMsg2 and Frame_OnFaceAeroMouseAction.
    // Empty when one of them was not registered.
    static std::vector<int32_t> CallCallbacks(const NimboHost& host) {
        using namespace ItemMsgCallbacks;
        using namespace FrameCallbacks;
        auto item = host.CallbackAs<ItemMsgFn>(kPluginItemMsgCallbacks, kOnExternalItemMsg);
        auto item2 = host.CallbackAs<ItemMsgFn>(kPluginItemMsgCallbacks, kOnExternalItemMsg2);
        auto mouse = host.CallbackAs<MouseActionFn>(kPluginFrameCallbacks, kOnFaceAeroMouseAction);
        if (!item || !item2 || !mouse) {
            return {};
        }
        ExternalItemMsgRecord record{};
        return {item(&record), item2(&record), mouse(1, 0, 0)};
    }

    const std::vector<int32_t>& BeforeStart() const { return m_beforeStart; }

private:
    NimboHost& m_host;
    std::vector<int32_t> m_beforeStart;
};

// The callbacks serve only a running plug-in; otherwise they answer 1 and log a level-4 failure,
// which the diagnostic log's threshold of 2 keeps out of the file.
TEST_F(PluginStateTest, CallbacksOutsideARunAnswerOneAndLogNothingAtThreshold2) {
    CallbackProbeHost probe(m_host);
    ASSERT_EQ(ExtInit(&probe), 0);
    ASSERT_EQ(Entries().stop(), 0);
    const std::vector<int32_t> afterStop = CallbackProbeHost::CallCallbacks(m_host);

    const std::vector<int32_t> ones = {1, 1, 1};
    EXPECT_EQ(probe.BeforeStart(), ones);
    EXPECT_EQ(afterStop, ones);
    // The start chose the log's folder; no callback's failure reached a file in it.
    EXPECT_TRUE(fs::is_directory(HostPaths::DiagnosticLogFolder()));
    const std::string log = DiagnosticLogText();
    for (const char* callback :
         {"CPlugin::OnExternalItemMsg失败", "CPlugin::OnExternalItemMsg2失败",
          "CPlugin::Frame_OnFaceAeroMouseAction失败"}) {
        EXPECT_EQ(log.find(callback), std::string::npos) << callback;
    }
}

// The application PluginGetApplication makes after a stop is never started: a listener of it hears
// only the greeting every new listener gets, neither a start nor an exit.
TEST_F(PluginStateTest, ApplicationAfterAStopIsNeverStarted) {
    static ApplicationListener listener;
    listener.Reset(GetCurrentThreadId());
    ASSERT_EQ(ExtInit(&m_host), 0);
    ASSERT_EQ(Entries().stop(), 0);
    ListenerRegistration registration;
    ASSERT_EQ(registration.Add(Entries(), &listener, ApplicationListener::Module()),
              ListenerRegistration::Outcome::kAdded);
    EXPECT_EQ(Entries().start(), 0);
    EXPECT_EQ(Entries().stop(), 0);
    EXPECT_EQ(registration.Remove(), 0);

    std::vector<std::string> names;
    for (const ListenedEvent& event : listener.Events()) {
        names.push_back(event.name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"OnInit_End"});
}

// An application made after a stop keeps its message window, whose procedure is the plug-in's,
// until the thread ends; so releasing the plug-in must leave its code in place.
TEST(PluginLibraryTest, LeavesThePluginMappedForItsWindows) {
    std::string error;
    std::unique_ptr<PluginLibrary> library =
        PluginLibrary::Load(PluginLibrary::DefaultPath(), error);
    ASSERT_TRUE(library) << error;
    void* application = nullptr;
    library->Exports().getApplication(&application);
    ASSERT_NE(application, nullptr);
    const void* code = reinterpret_cast<const void*>(library->Exports().getApplication);
    library.reset();
    EXPECT_NE(GetModuleHandleFromAddress(code), nullptr);
}

// A host's listener hears the start (at once when it is added) and the exit, on the
// user-interface thread, and every reference the plug-in took on it is given back.
TEST_F(PluginStateTest, ApplicationEventsReachTheHostsListenerOnTheUiThread) {
    // The stopped application keeps the listener's pointer for the rest of the process.
    static ApplicationListener listener;
    listener.Reset(GetCurrentThreadId());
    ASSERT_EQ(ExtInit(&m_host), 0);
    ListenerRegistration registration;
    ASSERT_EQ(registration.Add(Entries(), &listener, ApplicationListener::Module()),
              ListenerRegistration::Outcome::kAdded);
    ASSERT_EQ(Entries().stop(), 0);
    registration.Remove();

    // The plug-in passes parameters of its own with its events; the name and value matter here.
    std::vector<std::pair<std::string, std::optional<intptr_t>>> events;
    for (const ListenedEvent& event : listener.Events()) {
        events.emplace_back(event.name, event.value);
        EXPECT_TRUE(event.onUiThread) << event.ToText();
    }
    const decltype(events) expected = {
        {"OnInit_End", 1}, {"OnExit_Begin", std::nullopt}, {"OnExit_End", 1}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(listener.References(), 0);
}

}  // namespace
}  // namespace nimbo::host
