// The background manager: results of both workers reach the listeners through its window, the
// second listener map while it runs, the routing of finished tasks and of notifications, and
// the results still on their way at Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AutomationTables.h"
#include "BackgroundManager.h"
#include "DovezIduve3/Automation.h"
#include "PVCObject.h"
#include "PluginApplication.h"
#include "Task.h"
#include "TaskInfo.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Message.h"

namespace {

using namespace DovezIduve3;

// What the listeners and the notification receiver heard, in order: "who:what:value".
using Journal = std::vector<std::string>;

std::string Entry(const char* who, const std::string& what, intptr_t value) {
    return std::string(who) + ":" + what + ":" + std::to_string(value);
}

class AppListener : public CPVCObject<IApplicationEvent> {
public:
    explicit AppListener(Journal* journal)
        : CPVCObject(kApplicationEventTable, CPVCObjectCore::kStatic), m_journal(journal) {}

    HRESULT OnInit_Begin(IEventParamsInfo*, int32_t*) override { return Note("OnInit_Begin", 0); }
    HRESULT OnInit_End(intptr_t result, IEventParamsInfo*) override {
        return Note("OnInit_End", result);
    }
    HRESULT OnExit_Begin(IEventParamsInfo*, int32_t*) override { return Note("OnExit_Begin", 0); }
    HRESULT OnExit_End(intptr_t result, IEventParamsInfo*) override {
        return Note("OnExit_End", result);
    }
    HRESULT OnServerStateInfo_Changed(IEventParamsInfo*) override {
        return Note("OnServerStateInfo_Changed", 0);
    }
    HRESULT OnFileSyncInfo_Changed(intptr_t data, IEventParamsInfo*) override {
        return Note("OnFileSyncInfo_Changed", data);
    }

private:
    HRESULT Note(const char* what, intptr_t value) {
        m_journal->push_back(Entry("app", what, value));
        return S_OK;
    }
    Journal* m_journal;
};

#define IGNORED_BEGIN(name)                              \
    HRESULT name(IEventParamsInfo*, int32_t*) override { \
        return S_OK;                                     \
    }
#define IGNORED_END(name)                                \
    HRESULT name(intptr_t, IEventParamsInfo*) override { \
        return S_OK;                                     \
    }
#define IGNORED_PROCESS(name)                  \
    HRESULT name(IEventParamsInfo*) override { \
        return S_OK;                           \
    }

// Hears only the end of an upload.
class NetworkListener : public CPVCObject<INetworkManagerEvent> {
public:
    explicit NetworkListener(Journal* journal)
        : CPVCObject(kNetworkManagerEventTable, CPVCObjectCore::kStatic), m_journal(journal) {}

    HRESULT OnUploadFile_End(intptr_t result, IEventParamsInfo*) override {
        m_journal->push_back(Entry("network", "OnUploadFile_End", result));
        return S_OK;
    }
    IGNORED_BEGIN(OnDownloadFile_Begin)
    IGNORED_END(OnDownloadFile_End)
    IGNORED_PROCESS(OnDownloadFile_Process)
    IGNORED_BEGIN(OnUploadFile_Begin)
    IGNORED_PROCESS(OnUploadFile_Process)
    IGNORED_BEGIN(OnIncrementDownloadFile_Begin)
    IGNORED_END(OnIncrementDownloadFile_End)
    IGNORED_PROCESS(OnIncrementDownloadFile_Process)
    IGNORED_BEGIN(OnIncrementUploadFile_Begin)
    IGNORED_END(OnIncrementUploadFile_End)
    IGNORED_PROCESS(OnIncrementUploadFile_Process)
    IGNORED_BEGIN(OnDownloadHeadImage_Begin)
    IGNORED_END(OnDownloadHeadImage_End)
    IGNORED_PROCESS(OnDownloadHeadImage_Process)

private:
    Journal* m_journal;
};

class Receiver : public CBackgroundManager::INotificationReceiver {
public:
    explicit Receiver(Journal* journal) : m_journal(journal) {}
    void OnLoginNotification(int type, intptr_t data) override {
        m_journal->push_back(Entry("login", std::to_string(type), data));
    }
    void StoreServerState(intptr_t record) override {
        m_journal->push_back(Entry("cache", "server state", record));
    }
    void ForwardToApi(const std::u16string& text) override {
        m_journal->push_back(Entry("api", std::string(text.begin(), text.end()), 0));
    }
    void RefreshSyncState(bool hasData) override {
        m_journal->push_back(Entry("sync", "refresh", hasData ? 1 : 0));
    }

private:
    Journal* m_journal;
};

// A task record that reports its deletion.
struct TrackedTaskInfo : TASKINFO {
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
    void Run(CWorkerThread*) override { PostTaskDone(m_info, m_result); }

private:
    std::unique_ptr<TASKINFO> m_info;
    intptr_t m_result;
};

class BackgroundManagerTest : public ::testing::Test {
protected:
    BackgroundManagerTest() {
        setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        m_app = std::make_unique<CPluginApplication>();
    }

    CBackgroundManager& Manager() { return m_app->GetBackgroundManager(); }

    // Serves this thread's messages until done() holds.
    static void PumpUntil(const std::function<bool()>& done) {
        MSG msg{};
        while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    nimbo::test::TempDir m_appData;
    std::unique_ptr<CPluginApplication> m_app;
    Journal m_journal;
};

TEST_F(BackgroundManagerTest, WorkersExistOnlyBetweenInitAndExit) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "workers' life");
    EXPECT_EQ(Manager().GetAccountWorker(), nullptr);
    EXPECT_EQ(Manager().GetSyncWorker(), nullptr);
    ASSERT_TRUE(Manager().Init());
    ASSERT_NE(Manager().GetAccountWorker(), nullptr);
    ASSERT_NE(Manager().GetSyncWorker(), nullptr);
    EXPECT_NE(Manager().GetAccountWorker(), Manager().GetSyncWorker());
    EXPECT_EQ(Manager().GetAccountWorker()->GetOwnerWindow(), Manager().GetHwnd());
    Manager().Exit();
    EXPECT_EQ(Manager().GetAccountWorker(), nullptr);
    EXPECT_EQ(Manager().GetSyncWorker(), nullptr);
    EXPECT_FALSE(IsWindow(Manager().GetHwnd()));
}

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

TEST_F(BackgroundManagerTest, ATaskOnEitherWorkerReachesTheManagersListeners) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "worker results to listeners");
    AppListener appListener(&m_journal);
    NetworkListener networkListener(&m_journal);
    ASSERT_TRUE(Manager().Init());
    ASSERT_EQ(Manager().AddListener(&appListener, nullptr), 0);
    ASSERT_EQ(Manager().AddListener(&networkListener, nullptr), 0);
    EXPECT_EQ(Manager().FindListener(&appListener), 1);

    Manager().GetAccountWorker()->Enqueue(std::make_unique<ReportingTask>(
        std::make_unique<TASKINFO>(TASKINFO::kApplication, CPluginApplication::kRequestStart,
                                   CPluginApplication::kEventInitEnd),
        7));
    Manager().GetSyncWorker()->Enqueue(std::make_unique<ReportingTask>(
        std::make_unique<TASKINFO>(TASKINFO::kNetworkManager, CNetworkManager::kRequestUploadFile,
                                   MethodId::NetworkManagerEvent::OnUploadFile_End),
        9));
    PumpUntil([&] { return m_journal.size() >= 2; });
    std::sort(m_journal.begin(), m_journal.end());
    EXPECT_EQ(m_journal, (Journal{"app:OnInit_End:7", "network:OnUploadFile_End:9"}));

    // Once the manager has stopped, its listeners no longer hear the other containers.
    Manager().Exit();
    m_journal.clear();
    m_app->RaiseEvent(CPluginApplication::kRequestStart, CPluginApplication::kEventInitEnd, 3);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(BackgroundManagerTest, AFinishedTaskIsRaisedInTheContainerItNamesAndDeleted) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "finished task routing");
    AppListener appListener(&m_journal);
    NetworkListener networkListener(&m_journal);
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
        Journal heard;
    } cases[] = {
        {TASKINFO::kApplication, kFileSync, kFileSyncChanged, {"app:OnFileSyncInfo_Changed:11"}},
        {TASKINFO::kNetworkManager, kUpload, kUploadEnd, {"network:OnUploadFile_End:11"}},
        {u"cpluginapplication", kFileSync, kFileSyncChanged, {}},
        {u"", kFileSync, kFileSyncChanged, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target.begin(), c.target.end()));
        m_journal.clear();
        bool deleted = false;
        auto* info = new TrackedTaskInfo(c.target, c.request, c.event, &deleted);
        SendMessageW(Manager().GetHwnd(), WM_TASK_DONE, reinterpret_cast<WPARAM>(info), 11);
        EXPECT_EQ(m_journal, c.heard);
        EXPECT_TRUE(deleted);
    }
    Manager().Exit();
}

TEST_F(BackgroundManagerTest, NotificationsReachTheirReceiversInOrder) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "notification routing");
    AppListener appListener(&m_journal);
    Receiver receiver(&m_journal);
    ASSERT_TRUE(Manager().Init());
    Manager().AddListener(&appListener, nullptr);
    Manager().SetNotificationReceiver(&receiver);
    // The text of 508 is the manager's to free, whatever it does with it.
    const auto text = [](const char16_t* value) {
        return reinterpret_cast<intptr_t>(new std::u16string(value));
    };
    const struct {
        int type;
        std::function<intptr_t()> data;
        Journal heard;
    } cases[] = {
        {500, [] { return 21; }, {"login:500:21"}},
        {503, [] { return 22; }, {"login:503:22"}},
        {504, [] { return 23; }, {"login:504:23"}},
        {505, [] { return 24; }, {"login:505:24"}},
        {506, [] { return 25; }, {"login:506:25"}},
        {507, [] { return 0; }, {"login:507:0"}},
        {509, [] { return 26; }, {"login:509:26", "sync:refresh:1"}},
        {510, [] { return 0; }, {"sync:refresh:0"}},
        {501, [] { return 27; }, {"cache:server state:27", "app:OnServerStateInfo_Changed:0"}},
        {501, [] { return 0; }, {"app:OnServerStateInfo_Changed:0"}},
        {502, [] { return 28; }, {"app:OnFileSyncInfo_Changed:28"}},
        {508, [&] { return text(u"http://head/1.png"); }, {"api:http://head/1.png:0"}},
        {508, [&] { return text(u""); }, {}},
        {511, [] { return 29; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        m_journal.clear();
        ASSERT_TRUE(PostMessageW(Manager().GetHwnd(), WM_TASK_NOTIFY, c.type, c.data()));
        PumpUntil([&] {
            MSG msg{};
            return !PeekMessageW(&msg, Manager().GetHwnd(), WM_TASK_NOTIFY, WM_TASK_NOTIFY,
                                 PM_NOREMOVE);
        });
        EXPECT_EQ(m_journal, c.heard);
    }
    Manager().Exit();
}

TEST_F(BackgroundManagerTest, ResultsStillQueuedAtExitAreHandledNotDropped) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "results at exit");
    Receiver receiver(&m_journal);
    ASSERT_TRUE(Manager().Init());
    Manager().SetNotificationReceiver(&receiver);
    bool deleted = false;
    auto* info =
        new TrackedTaskInfo(TASKINFO::kApplication, CPluginApplication::kRequestFileSyncInfo,
                            CPluginApplication::kEventFileSyncInfoChanged, &deleted);
    ASSERT_TRUE(PostMessageW(Manager().GetHwnd(), WM_TASK_DONE, reinterpret_cast<WPARAM>(info), 0));
    ASSERT_TRUE(PostMessageW(Manager().GetHwnd(), WM_TASK_NOTIFY, 509, 31));
    Manager().Exit();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_journal, (Journal{"login:509:31", "sync:refresh:1"}));
}

}  // namespace
