// What a host built only against the public headers can do with the running plug-in's object
// model: query every interface by name, resolve method numbers, and register listeners.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "ApplicationListener.h"
#include "DovezIduve3/Automation.h"
#include "DovezIduve3/AutomationIds.h"
#include "NimboHost.h"
#include "PluginLibrary.h"
#include "TempDir.h"

namespace nimbo::host {
namespace {

using namespace DovezIduve3;

// Returns null whenever QueryInterface does not return S_OK. In that case no reference was added,
// so none is released.
template <typename Interface>
Interface* Query(IPVCUnknown* object, const char16_t* name) {
    void* result = nullptr;
    if (object->QueryInterface(name, &result) != S_OK) {
        return nullptr;
    }
    object->Release();  // the objects are static; balance the reference the query added
    return static_cast<Interface*>(result);
}

class ObjectModelFromHostTest : public testing::Test {
protected:
    void SetUp() override {
        // NIMBO_APPDATA points the plug-in at a fresh temporary folder. It must be set before the
        // library is loaded and initialised.
        setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        std::string error;
        m_library = PluginLibrary::Load(PluginLibrary::DefaultPath(), error);
        ASSERT_TRUE(m_library) << error;
        // extInit, with this NimboHost as the host, must succeed before getApplication hands out
        // the application object.
        ASSERT_EQ(m_library->Exports().extInit(&m_host, 0, 0, 101, 0, 0), 0);
        void* application = nullptr;
        m_library->Exports().getApplication(&application);
        // The raw object is queried by its interface name, so the test reaches it the way a host
        // would.
        m_app = Query<IApplication>(static_cast<IApplication*>(application),
                                    InterfaceName::kIApplication);
        ASSERT_NE(m_app, nullptr);
    }

    void TearDown() override {
        // m_library stays null when loading failed, and then there is no plug-in to stop.
        if (m_library) {
            m_library->Exports().stop();
        }
    }

    nimbo::test::TempDir m_appData;
    NimboHost m_host;
    std::unique_ptr<PluginLibrary> m_library;
    IApplication* m_app = nullptr;
};

TEST_F(ObjectModelFromHostTest, EveryInterfaceAnswersItsNameAndItsMethodNumbers) {
    ILoginManager* login = m_app->get_LoginManager();
    INetworkManager* network = m_app->get_NetworkManager();
    IMainWndManager* mainWnd = m_app->get_MainWndManager();
    ASSERT_TRUE(login && network && mainWnd);

    struct Case {
        IPVCDispatch* object;
        const char16_t* interfaceName;
        const char16_t* method;
        int32_t id;
    };
    // Method lookup ignores case: get_loginmanager resolves to 1000. An interface name the object
    // does not know, such as x, still resolves FindListener.
    const Case cases[] = {
        {m_app, InterfaceName::kIApplication, u"get_loginmanager", 1000},
        {m_app, InterfaceName::kIApplication, u"SetExitingFlag", 2009},
        {m_app, u"x", u"FindListener", 102},
        {login, InterfaceName::kILoginManager, u"IsLoginedEx", 2023},
        {login, InterfaceName::kILoginManager, u"AddListener", 100},
        {network, InterfaceName::kINetworkManager, u"DownloadHeadImage", 2004},
        {mainWnd, InterfaceName::kIMainWndManager, u"COMMAND", 2000},
    };
    for (const Case& c : cases) {
        int32_t id = -1;
        EXPECT_EQ(c.object->GetIDsOfNames(c.interfaceName, c.method, &id), S_OK);
        // The method name is narrowed one character at a time for the failure message.
        EXPECT_EQ(id, c.id) << std::string(c.method,
                                           c.method + std::char_traits<char16_t>::length(c.method));
    }
    int32_t untouched = -7;
    // The name of another known interface makes the lookup fail with E_FAIL, and the id is left as
    // it was.
    EXPECT_EQ(login->GetIDsOfNames(InterfaceName::kIApplication, u"IsLoginedEx", &untouched),
              E_FAIL);
    EXPECT_EQ(untouched, -7);

    EXPECT_EQ(Query<ILoginManager>(login, InterfaceName::kILoginManager), login);
    EXPECT_EQ(Query<INetworkManager>(network, InterfaceName::kINetworkManager), network);
    EXPECT_EQ(Query<IMainWndManager>(mainWnd, InterfaceName::kIMainWndManager), mainWnd);
    // Each manager also answers IEventsContainer, but a manager never answers IApplication.
    EXPECT_NE(Query<IEventsContainer>(login, InterfaceName::kIEventsContainer), nullptr);
    EXPECT_EQ(Query<IApplication>(login, InterfaceName::kIApplication), nullptr);
}

TEST_F(ObjectModelFromHostTest, ListenersAreAddedFoundAndRemovedInEveryContainer) {
    ApplicationListener listener;
    IEventsContainer* containers[] = {m_app, m_app->get_LoginManager(), m_app->get_NetworkManager(),
                                      m_app->get_MainWndManager()};
    // Each container starts without the listener. FindListener reports 1 only between AddListener
    // and RemoveListener, and both calls return 0 when they succeed.
    for (IEventsContainer* container : containers) {
        EXPECT_EQ(container->FindListener(&listener), 0);
        EXPECT_EQ(container->AddListener(&listener, ApplicationListener::Module()), 0);
        EXPECT_EQ(container->FindListener(&listener), 1);
        EXPECT_EQ(container->RemoveListener(&listener), 0);
        EXPECT_EQ(container->FindListener(&listener), 0);
    }
}

}  // namespace
}  // namespace nimbo::host
