// Interface calls carried to the user-interface thread: the stubs, the dispatchers, calls from
// other threads, calls without a window and with the command-line marker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "Plugin.h"
#include "Watchdog.h"
#include "dispatch/PluginCall.h"
#include "nimbo/Message.h"

// Declared here with C linkage; the test expects it to fill in the application pointer and return
// 1.
extern "C" int32_t PluginGetApplication(void** application);
// Handed to posix_spawn so the child gets the same environment.
extern char** environ;

namespace {

using namespace DovezIduve3;
using nimbo::test::AppFixture;
using nimbo::test::TestAppListener;

using CrossThreadCallTest = AppFixture;

// Copies the cached account state, changes only loginStatus and stores it back.
void SetLoginStatus(CPluginApplication& app, int status) {
    CDataCacheInfo::AccountState state = app.GetDataCache().GetAccountState();
    state.loginStatus = static_cast<LoginStatus>(status);
    app.GetDataCache().SetAccountState(state);
}

// On the user-interface thread each stub answers directly, and each manager's get_App is the
// application itself.
TEST_F(CrossThreadCallTest, StubsOnTheUserInterfaceThreadAnswerAtOnce) {
    IApplication* app = m_app.get();
    ILoginManager* login = app->get_LoginManager();
    INetworkManager* network = app->get_NetworkManager();
    IMainWndManager* mainWnd = app->get_MainWndManager();
    EXPECT_EQ(login, &m_app->GetLoginManager());
    EXPECT_EQ(network, &m_app->GetNetworkManager());
    EXPECT_EQ(mainWnd, &m_app->GetMainWndManager());
    for (IApplication* owner : {login->get_App(), network->get_App(), mainWnd->get_App()}) {
        EXPECT_EQ(owner, app);
    }
    // CancelLogining must answer with its own method number.
    EXPECT_EQ(login->CancelLogining(), MethodId::LoginManager::CancelLogining);
    EXPECT_EQ(mainWnd->Command(1, 2, 3, 0, 0), 0);
}

// Notice slot 2 holds a text and mark 7; the text comes back as a BSTR the caller frees, and an
// empty slot answers 0 with both outputs left as they were.
TEST_F(CrossThreadCallTest, ServerNoticesAreReadFromTheCachedNoticeBoard) {
    CDataCacheInfo::ServerState state;
    state.notices[2] = {u"备份服务维护中", 7};
    m_app->GetDataCache().SetServerState(state);
    int32_t mark = -1;
    BSTR text = nullptr;
    ASSERT_EQ(m_app->GetServerNotices(2, &mark, &text), 1);
    EXPECT_EQ(mark, 7);
    EXPECT_EQ(std::u16string(text), u"备份服务维护中");
    SysFreeString(text);

    mark = -1;
    text = nullptr;
    EXPECT_EQ(m_app->GetServerNotices(3, &mark, &text), 0);
    EXPECT_EQ(mark, -1);
    EXPECT_EQ(text, nullptr);
}

// All four containers must map "FindListener" to 102.
TEST_F(CrossThreadCallTest, ListenerMethodsAreKnownByNameAlone) {
    IPVCDispatch* containers[] = {m_app.get(), &m_app->GetLoginManager(),
                                  &m_app->GetNetworkManager(), &m_app->GetMainWndManager()};
    for (IPVCDispatch* container : containers) {
        int32_t id = 0;
        EXPECT_EQ(container->GetIDsOfNames(u"x", u"FindListener", &id), S_OK);
        EXPECT_EQ(id, 102);
    }
}

// Status 2 counts for both checks, status 3 only for IsLoginedEx, statuses 0 and 1 for neither.
TEST_F(CrossThreadCallTest, IsLoginedFollowsTheCachedLoginStatus) {
    struct Case {
        int status;
        int32_t logined;
        int32_t loginedEx;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {3, 0, 1}};
    ILoginManager& login = m_app->GetLoginManager();
    for (const Case& c : cases) {
        SetLoginStatus(*m_app, c.status);
        EXPECT_EQ(login.IsLogined(), c.logined) << "status " << c.status;
        EXPECT_EQ(login.IsLoginedEx(), c.loginedEx) << "status " << c.status;
    }
}

// A call runs only when the record's target is the object the method belongs to; a wrong target,
// the unknown number 2009 or a null target all give 0.
TEST_F(CrossThreadCallTest, OnlyTheTargetOfARecordRunsItAndUnknownNumbersAreIgnored) {
    SetLoginStatus(*m_app, 2);
    const void* login = static_cast<const ILoginManager*>(&m_app->GetLoginManager());
    const void* network = static_cast<const INetworkManager*>(&m_app->GetNetworkManager());
    struct Case {
        const void* target;
        int32_t method;
        intptr_t result;
    } cases[] = {
        {login, MethodId::LoginManager::IsLoginedEx, 1},
        {network, MethodId::LoginManager::IsLoginedEx, 0},
        {login, 2009, 0},
        {nullptr, MethodId::LoginManager::IsLoginedEx, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallOnUiThread(m_app.get(), c.target, c.method, StubAnswer::kResult), c.result)
            << "method " << c.method;
    }
    // The call message with no record must still be answered, with 1.
    EXPECT_EQ(SendMessageW(m_app->GetMsgWnd().GetHwnd(), WM_PLUGIN_CALL, 0, 0), 1)
        << "a null record is handled and ignored";
}

// The caller thread makes the calls while this thread pumps messages; a journal entry already
// present when AddListener returned shows that the call ran on the user-interface thread before
// the caller went on.
TEST_F(CrossThreadCallTest, ACallFromAnotherThreadBlocksUntilTheUserInterfaceThreadRanIt) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "cross-thread calls");
    SetLoginStatus(*m_app, 3);
    TestAppListener listener(&m_journal);
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    size_t heardWhenAddReturned = 0;
    int32_t loginedEx = -1;
    ILoginManager* login = nullptr;
    std::thread caller([&] {
        m_app->AddListener(&listener, nullptr);
        heardWhenAddReturned = m_journal.size();
        loginedEx = m_app->GetLoginManager().IsLoginedEx();
        login = m_app->get_LoginManager();
        done = true;
        // Wakes the pumping loop after done is set, so it checks done again instead of staying
        // blocked in WaitForQueueInput(INFINITE).
        PostMessageW(m_app->GetMsgWnd().GetHwnd(), WM_NULL, 0, 0);
    });
    while (!done) {
        MSG message{};
        nimbo::WaitForQueueInput(INFINITE);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    caller.join();
    EXPECT_EQ(heardWhenAddReturned, 1u);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].thread, uiThread);
    EXPECT_EQ(loginedEx, 1);
    EXPECT_EQ(login, &m_app->GetLoginManager());
}

// After Init and Exit the stubs run nothing: no manager, IsLoginedEx 0 despite status 2, status 1
// from AddListener, RemoveListener and SyncLoginWeb, and no listener added or called.
TEST_F(CrossThreadCallTest, AfterTheWindowIsGoneStubsRunNothing) {
    m_app->Init();
    m_app->Exit();
    SetLoginStatus(*m_app, 2);
    TestAppListener listener(&m_journal);
    EXPECT_EQ(m_app->get_LoginManager(), nullptr);
    EXPECT_EQ(m_app->GetLoginManager().IsLoginedEx(), 0);
    EXPECT_EQ(m_app->AddListener(&listener, nullptr), 1);
    EXPECT_EQ(m_app->RemoveListener(&listener), 1);
    EXPECT_EQ(m_app->GetLoginManager().SyncLoginWeb(), 1);
    EXPECT_FALSE(m_app->Listeners().Contains(&listener));
    EXPECT_TRUE(m_journal.empty());
}

// Both interface names must give back the same pointer, and each following Release must answer 1.
TEST_F(CrossThreadCallTest, PluginGetApplicationHandsOutTheApplicationInterface) {
    void* object = nullptr;
    EXPECT_EQ(PluginGetApplication(&object), 1);
    IApplication* app = static_cast<IApplication*>(GetApp());
    ASSERT_EQ(object, app);
    for (const char16_t* name : {InterfaceName::kIApplication, InterfaceName::kIEventsContainer}) {
        void* answered = nullptr;
        EXPECT_EQ(app->QueryInterface(name, &answered), S_OK);
        EXPECT_EQ(answered, object);
        EXPECT_EQ(app->Release(), 1);
    }
}

// Runs in a child process whose command line carries the marker (see the test after it).
TEST_F(CrossThreadCallTest, MarkerChildEveryStubReturnsAtOnce) {
    // Runs only in the child started by the next test, which passes the marker.
    if (!CPlugin::HasSessionMarker()) {
        GTEST_SKIP() << "runs in a child process that carries the marker";
    }
    SetLoginStatus(*m_app, 2);
    TestAppListener listener(&m_journal);
    IApplication& app = *m_app;
    ILoginManager& login = m_app->GetLoginManager();
    INetworkManager& network = m_app->GetNetworkManager();
    IMainWndManager& mainWnd = m_app->GetMainWndManager();
    // With the marker every stub returning a status must answer non-zero, and every one returning
    // a value must answer 0 without adding or calling the listener.
    const int32_t statuses[] = {
        app.AddListener(&listener, nullptr),
        app.RemoveListener(&listener),
        login.GetLoginInfo(nullptr),
        login.SyncLoginWeb(),
        login.SyncLogoutWeb(),
        login.FreeLogoutCode(1),
        login.VerifyPassword(),
    };
    for (int32_t status : statuses) {
        EXPECT_NE(status, 0);
    }
    const intptr_t results[] = {
        reinterpret_cast<intptr_t>(app.get_LoginManager()),
        reinterpret_cast<intptr_t>(app.get_NetworkManager()),
        reinterpret_cast<intptr_t>(login.get_App()),
        app.FindListener(&listener),
        login.IsLogined(),
        login.IsLoginedEx(),
        login.CancelLogining(),
        network.DownloadFile(u"f", 1, u"1", 0, 0, nullptr),
        mainWnd.Command(1, 0, 0, 0, 0),
    };
    for (intptr_t result : results) {
        EXPECT_EQ(result, 0);
    }
    EXPECT_FALSE(m_app->Listeners().Contains(&listener));
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(CrossThreadCallTest, TheSessionMarkerMakesEveryStubReturnAtOnce) {
    // The parent itself must not carry the marker, or the child test would prove nothing.
    ASSERT_FALSE(CPlugin::HasSessionMarker());
    const std::string output = (m_appData.Path() / "child.txt").string();
    // Reruns this same program, selecting only the MarkerChild test and adding the marker
    // argument.
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CrossThreadCallTest.MarkerChild*";
    std::string marker = "--session=xNimboSESSx";
    std::vector<char*> argv = {program.data(), filter.data(), marker.data(), nullptr};
    // The child's standard output goes to a file in the app-data directory, so its results can be
    // read afterwards.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string text = nimbo::test::ReadFileBytes(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // One passed test and no SKIPPED means the child really carried the marker and ran its checks.
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
}

}  // namespace
