// The background manager: results of both workers reach the listeners through its window, the
// second listener map while it runs, the routing of finished tasks and of notifications, and
// the results still on their way at Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BackgroundManager.h"
#include "DovezIduve3/Automation.h"
#include "PluginApplication.h"
#include "TempDir.h"
#include "TestListeners.h"
#include "Watchdog.h"
#include "dispatch/Task.h"
#include "dispatch/TaskInfo.h"
#include "nimbo/Message.h"

namespace {

using namespace DovezIduve3;
using nimbo::test::Heard;
using nimbo::test::TestAppListener;
using nimbo::test::TestLoginListener;
using nimbo::test::TestNetworkListener;

// Stands in for the login side: journals each hand-off as a listener would, under a tag per
// receiving component.
class Receiver : public CBackgroundManager::INotificationReceiver {
public:
    explicit Receiver(nimbo::test::Journal* journal) : m_journal(journal) {}
    void OnLoginNotification(int type, intptr_t data) override { Note(&login, type, data); }
    // Server-state records are journalled as event 501 under the cache tag, the notification type
    // that routes here.
    void StoreServerState(intptr_t record) override { Note(&cache, 501, record); }
    // Keeps each text so the test can check all forwarded texts after its cases; the entry's value
    // is 0 because the text is no integer.
    void ForwardToApi(const std::u16string& text) override {
        forwarded.push_back(text);
        Note(&api, 508, 0);
    }
    // The flag is journalled as 1 or 0, so refreshes with and without data can be told apart.
    void RefreshSyncState(bool hasData) override { Note(&sync, 510, hasData ? 1 : 0); }

    // The tags exist only for their distinct addresses, which Note stores as the journal's
    // listener and the test maps to names; their values are never read.
    const char login = 0, cache = 0, api = 0, sync = 0;
    std::vector<std::u16string> forwarded;

private:
    void Note(const char* tag, int32_t event, intptr_t value) {
        // Records the calling thread as well; hasParams is false for every receiver entry.
        m_journal->push_back({tag, event, value, false, GetCurrentThreadId()});
    }
    nimbo::test::Journal* m_journal;
};

// A task record that reports its deletion.
struct TrackedTaskInfo : TASKINFO {
    // Takes the flag by pointer so it outlives the record; the destructor overrides TASKINFO's, so
    // deleting through a TASKINFO pointer still sets it.
    TrackedTaskInfo(std::u16string target, int32_t request, int32_t event, bool* deleted)
        : TASKINFO(std::move(target), request, event), m_deleted(deleted) {}
    ~TrackedTaskInfo() override { *m_deleted = true; }
    bool* m_deleted;
};

// Posts a finished task's record from whatever worker runs it.
class ReportingTask : public CTask {
public:
    explicit ReportingTask(std::unique_ptr<TASKINFO> info, intptr_t result)
        : m_info(std::move(info)), m_result(result) {}
    // Hands the record and result to PostTaskDone; the tests rely on this reaching the listeners
    // through the manager's window, and the worker argument is unused.
    void Run(CWorkerThread*) override { PostTaskDone(m_info, m_result); }

private:
    std::unique_ptr<TASKINFO> m_info;
    intptr_t m_result;
};

class BackgroundManagerTest : public ::testing::Test {
protected:
    BackgroundManagerTest() {
        // Set before the application is built, so the application created next sees the temporary
        // folder.
        setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        m_app = std::make_unique<CPluginApplication>();
    }

    // Every test goes through the manager of the fixture's application, so m_app must outlive each
    // use.
    CBackgroundManager& Manager() { return m_app->GetBackgroundManager(); }

    // Serves this thread's messages until done() holds.
    static void PumpUntil(const std::function<bool()>& done) {
        MSG msg{};
        // done is checked before each wait, and GetMessageW blocks, so done must become true
        // through a message dispatched here or the loop waits until the watchdog fires; a quit
        // message or an error also ends it.
        while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    // The journal as "who:event:value", each listener or receiver under the name given here.
    void Name(const void* who, std::string name) { m_names[who] = std::move(name); }
    // Unnamed listeners show as "?"; for example a listener named app hearing event 2001 with
    // value 7 gives "app:2001:7".
    std::vector<std::string> Described() const {
        std::vector<std::string> lines;
        for (const Heard& heard : m_journal) {
            const auto name = m_names.find(heard.listener);
            lines.push_back((name != m_names.end() ? name->second : "?") + ":" +
                            std::to_string(heard.event) + ":" + std::to_string(heard.value));
        }
        return lines;
    }

    nimbo::test::TempDir m_appData;
    std::unique_ptr<CPluginApplication> m_app;
    nimbo::test::Journal m_journal;
    // Keyed by address, whether of a listener object or of a Receiver tag member.
    std::map<const void*, std::string> m_names;
};

TEST_F(BackgroundManagerTest, WorkersExistOnlyBetweenInitAndExit) {
    // The watchdog bounds the test so a hung worker fails it rather than blocking the run.
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "workers' life");
    EXPECT_EQ(Manager().GetAccountWorker(), nullptr);
    EXPECT_EQ(Manager().GetSyncWorker(), nullptr);
    // Before Init both workers are null; Init makes two distinct ones, and the account worker's
    // owner window is the manager's window.
    ASSERT_TRUE(Manager().Init());
    ASSERT_NE(Manager().GetAccountWorker(), nullptr);
    ASSERT_NE(Manager().GetSyncWorker(), nullptr);
    EXPECT_NE(Manager().GetAccountWorker(), Manager().GetSyncWorker());
    EXPECT_EQ(Manager().GetAccountWorker()->GetOwnerWindow(), Manager().GetHwnd());
    // Exit clears both workers and destroys the window, so IsWindow on the kept handle is false.
    Manager().Exit();
    EXPECT_EQ(Manager().GetAccountWorker(), nullptr);
    EXPECT_EQ(Manager().GetSyncWorker(), nullptr);
    EXPECT_FALSE(IsWindow(Manager().GetHwnd()));
}

// Lookup ignores case, as the lower- and upper-case spellings show, and gives IDs 100 to 102 for
// the three listener methods; any other name fails with E_FAIL and the ID ends at -1.
TEST_F(BackgroundManagerTest, MethodLookupKnowsOnlyTheListenerMethods) {
    const struct {
        const char16_t* method;
        HRESULT result;
        int32_t id;
    } cases[] = {
        {u"AddListener", S_OK, 100}, {u"removelistener", S_OK, 101}, {u"FINDLISTENER", S_OK, 102},
        {u"get_App", E_FAIL, -1},    {u"OnInit_End", E_FAIL, -1},
    };
    for (const auto& c : cases) {
        int32_t id = -1;
        EXPECT_EQ(Manager().GetIDsOfNames(InterfaceName::kIEventsContainer, c.method, &id),
                  c.result);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(BackgroundManagerTest, ATaskOnEitherWorkerReachesTheManagersListenersOnTheUiThread) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "worker results to listeners");
    TestAppListener appListener(&m_journal);
    TestLoginListener loginListener(&m_journal);
    TestNetworkListener networkListener(&m_journal);
    Name(&appListener, "app");
    Name(&loginListener, "login");
    Name(&networkListener, "network");
    ASSERT_TRUE(Manager().Init());
    for (IPVCUnknown* listener :
         std::initializer_list<IPVCUnknown*>{&appListener, &loginListener, &networkListener}) {
        // AddListener answers 0 when it takes the listener, and FindListener then answers 1 for
        // it.
        ASSERT_EQ(Manager().AddListener(listener, nullptr), 0);
        EXPECT_EQ(Manager().FindListener(listener), 1);
    }

    // Each task posts its own record with the given result, so the value a listener hears is the
    // result passed here, such as 7 for the application's start.
    const auto report = [](CWorkerThread* worker, const char16_t* target, int32_t request,
                           int32_t event, intptr_t result) {
        worker->Enqueue(std::make_unique<ReportingTask>(
            std::make_unique<TASKINFO>(target, request, event), result));
    };
    // Two tasks go to the account worker and one to the sync worker, so both workers' results are
    // checked.
    report(Manager().GetAccountWorker(), TASKINFO::kApplication, CPluginApplication::kRequestStart,
           CPluginApplication::kEventInitEnd, 7);
    report(Manager().GetAccountWorker(), TASKINFO::kLoginManager,
           CLoginManager::kRequestLoginAccount, MethodId::LoginManagerEvent::OnLogin_End, 8);
    report(Manager().GetSyncWorker(), TASKINFO::kNetworkManager,
           CNetworkManager::kRequestUploadFile, MethodId::NetworkManagerEvent::OnUploadFile_End, 9);
    // Waits for all three, then sorts because the two workers run side by side and their order is
    // not fixed.
    PumpUntil([&] { return m_journal.size() >= 3; });
    std::vector<std::string> heard = Described();
    std::sort(heard.begin(), heard.end());
    // Start end becomes application event 2001, login end becomes login event 2000 and upload end
    // becomes network event 2004; each listener hears only its own container's event.
    EXPECT_EQ(heard, (std::vector<std::string>{"app:2001:7", "login:2000:8", "network:2004:9"}));
    // Every callback runs on this thread, the one pumping the manager's window, not on a worker.
    for (const Heard& entry : m_journal) {
        EXPECT_EQ(entry.thread, GetCurrentThreadId());
    }

    // Once the manager has stopped, its listeners no longer hear the other containers.
    Manager().Exit();
    m_journal.clear();
    // The event is raised through the application rather than the manager, yet none of the
    // manager's former listeners hears it.
    m_app->RaiseEvent(CPluginApplication::kRequestStart, CPluginApplication::kEventInitEnd, 3);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(BackgroundManagerTest, AFinishedTaskIsRaisedInTheContainerItNamesAndDeleted) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "finished task routing");
    TestAppListener appListener(&m_journal);
    TestNetworkListener networkListener(&m_journal);
    Name(&appListener, "app");
    Name(&networkListener, "network");
    ASSERT_TRUE(Manager().Init());
    Manager().AddListener(&appListener, nullptr);
    Manager().AddListener(&networkListener, nullptr);
    constexpr int32_t kFileSync = CPluginApplication::kRequestFileSyncInfo;
    constexpr int32_t kFileSyncChanged = CPluginApplication::kEventFileSyncInfoChanged;
    constexpr int32_t kUpload = CNetworkManager::kRequestUploadFile;
    constexpr int32_t kUploadEnd = MethodId::NetworkManagerEvent::OnUploadFile_End;
    const struct {
        std::u16string target;
        int32_t request;
        int32_t event;
        std::vector<std::string> heard;
    } cases[] = {
        {TASKINFO::kApplication, kFileSync, kFileSyncChanged, {"app:2005:11"}},
        {TASKINFO::kNetworkManager, kUpload, kUploadEnd, {"network:2004:11"}},
        {u"cpluginapplication", kFileSync, kFileSyncChanged, {}},
        {u"", kFileSync, kFileSyncChanged, {}},
    };
    for (const auto& c : cases) {
        // Narrows each char16_t to a char, enough for the ASCII names used here.
        SCOPED_TRACE(std::string(c.target.begin(), c.target.end()));
        m_journal.clear();
        bool deleted = false;
        // Made with new because the manager takes the record through the WPARAM and deletes it;
        // the flag shows this for every case, routed or not.
        auto* info = new TrackedTaskInfo(c.target, c.request, c.event, &deleted);
        // SendMessageW runs the handler on this thread before returning, so journal and flag are
        // final; 11 is the result the listener hears as its value.
        SendMessageW(Manager().GetHwnd(), WM_TASK_DONE, reinterpret_cast<WPARAM>(info), 11);
        EXPECT_EQ(Described(), c.heard);
        EXPECT_TRUE(deleted);
    }
    Manager().Exit();
}

TEST_F(BackgroundManagerTest, NotificationsReachTheirReceiversInOrder) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "notification routing");
    TestAppListener appListener(&m_journal);
    Receiver receiver(&m_journal);
    Name(&appListener, "app");
    Name(&receiver.login, "login");
    Name(&receiver.cache, "cache");
    Name(&receiver.api, "api");
    Name(&receiver.sync, "sync");
    ASSERT_TRUE(Manager().Init());
    Manager().AddListener(&appListener, nullptr);
    Manager().SetNotificationReceiver(&receiver);
    // The text of 508 is the manager's to free, whatever it does with it.
    const auto text = [](const char16_t* value) {
        // Each 508 case hands over a fresh heap string as the message's LPARAM.
        return reinterpret_cast<intptr_t>(new std::u16string(value));
    };
    // Types 500 and 503 to 507 go to the login receiver unchanged; 509 goes to login and then
    // refreshes sync with data; 510 alone refreshes sync without data; 501 stores a nonzero record
    // and either way raises application event 2004 with 0; 502 becomes application event 2005 with
    // its value; 508 forwards only non-empty text; 511 reaches nobody.
    const struct {
        int type;
        std::function<intptr_t()> data;
        std::vector<std::string> heard;
    } cases[] = {
        {500, [] { return 21; }, {"login:500:21"}},
        {503, [] { return 22; }, {"login:503:22"}},
        {504, [] { return 23; }, {"login:504:23"}},
        {505, [] { return 24; }, {"login:505:24"}},
        {506, [] { return 25; }, {"login:506:25"}},
        {507, [] { return 0; }, {"login:507:0"}},
        {509, [] { return 26; }, {"login:509:26", "sync:510:1"}},
        {510, [] { return 0; }, {"sync:510:0"}},
        {501, [] { return 27; }, {"cache:501:27", "app:2004:0"}},
        {501, [] { return 0; }, {"app:2004:0"}},
        {502, [] { return 28; }, {"app:2005:28"}},
        {508, [&] { return text(u"http://head/1.png"); }, {"api:508:0"}},
        {508, [&] { return text(u""); }, {}},
        {511, [] { return 29; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        m_journal.clear();
        // Posted rather than sent, so the handler runs only when PumpUntil dispatches it.
        ASSERT_TRUE(PostMessageW(Manager().GetHwnd(), WM_TASK_NOTIFY, c.type, c.data()));
        // PeekMessageW with PM_NOREMOVE looks without taking, so pumping stops once no
        // notification is queued for the manager's window.
        PumpUntil([&] {
            MSG msg{};
            return !PeekMessageW(&msg, Manager().GetHwnd(), WM_TASK_NOTIFY, WM_TASK_NOTIFY,
                                 PM_NOREMOVE);
        });
        EXPECT_EQ(Described(), c.heard);
    }
    // Only the non-empty text was forwarded; the empty one never reached the receiver.
    EXPECT_EQ(receiver.forwarded, std::vector<std::u16string>{u"http://head/1.png"});
    Manager().Exit();
}

TEST_F(BackgroundManagerTest, ResultsStillQueuedAtExitAreHandledNotDropped) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "results at exit");
    Receiver receiver(&m_journal);
    Name(&receiver.login, "login");
    Name(&receiver.sync, "sync");
    ASSERT_TRUE(Manager().Init());
    Manager().SetNotificationReceiver(&receiver);
    bool deleted = false;
    auto* info =
        new TrackedTaskInfo(TASKINFO::kApplication, CPluginApplication::kRequestFileSyncInfo,
                            CPluginApplication::kEventFileSyncInfoChanged, &deleted);
    // Both are posted, so they are still queued when Exit is called; Exit must handle them before
    // the window goes, or the flag would stay false and the journal empty.
    ASSERT_TRUE(PostMessageW(Manager().GetHwnd(), WM_TASK_DONE, reinterpret_cast<WPARAM>(info), 0));
    ASSERT_TRUE(PostMessageW(Manager().GetHwnd(), WM_TASK_NOTIFY, 509, 31));
    Manager().Exit();
    EXPECT_TRUE(deleted);
    // The finished application task has no listener here and adds nothing; only the 509
    // notification is heard, as login and then sync.
    EXPECT_EQ(Described(), (std::vector<std::string>{"login:509:31", "sync:510:1"}));
}

}  // namespace
