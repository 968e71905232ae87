/*
 * Tests ListenerRegistration against a fake application that a fake getApplication entry hands
 * out. Add must ask only for the IApplication interface and pass the listener and module to
 * AddListener. It must also release the reference its query added. Remove must pass the same
 * listener to RemoveListener, and only once. A table of cases drives Add down each failure path:
 * no entry, no application, no interface, and a nonzero AddListener status. Every failure must
 * leave the reference count at zero and nothing to remove.
 */
#include "ListenerRegistration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplicationListener.h"

namespace nimbo::host {
namespace {

using namespace DovezIduve3;

// An application that keeps what the host asked of it: the interfaces, the references it holds
// and the listener calls.
class FakeApplication final : public IApplication {
public:
    // Every name asked for is kept, in order. The fake answers only IApplication, and only while
    // answers is true; a successful answer adds a reference, so references counts the ones still
    // outstanding.
    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override {
        asked.emplace_back(interfaceName);
        if (!answers || asked.back() != InterfaceName::kIApplication) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IApplication*>(this);
        AddRef();
        return S_OK;
    }
    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void Destroy(int32_t) override {}
    HRESULT GetIDsOfNames(const char16_t*, const char16_t*, int32_t*) override { return E_FAIL; }
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }
    // The fake stores the listener and module, then returns status, which each test sets to steer
    // the outcome of Add.
    int32_t AddListener(IPVCUnknown* listener, HMODULE module) override {
        added = listener;
        addedModule = module;
        return status;
    }
    int32_t RemoveListener(IPVCUnknown* listener) override {
        removed = listener;
        return status;
    }
    int32_t FindListener(IPVCUnknown*) override { return 0; }
    ILoginManager* get_LoginManager() override { return nullptr; }
    INetworkManager* get_NetworkManager() override { return nullptr; }
    IMainWndManager* get_MainWndManager() override { return nullptr; }
    int32_t GetServerNotices(int32_t, int32_t*, BSTR*) override { return 0; }
    int32_t LoadLoginInfo(ILoginInfo*) override { return 0; }
    int32_t GetLoginInfosCount() override { return 0; }
    int32_t GetLoginInfos(int32_t, ILoginInfo*) override { return 0; }
    int32_t SaveLoginInfo(ILoginInfo*) override { return 0; }
    int32_t LoadLoginInfos(ILoginInfoCollection*) override { return 0; }
    int32_t SaveLoginInfos(ILoginInfoCollection*) override { return 0; }
    int32_t LoadSectionLoginInfo(const char16_t*, ILoginInfo*) override { return 0; }
    int32_t SaveSectionLoginInfo(const char16_t*, ILoginInfo*) override { return 0; }
    void SetExitingFlag(int32_t) override {}

    bool answers = true;
    int32_t status = 0;
    int32_t references = 0;
    std::vector<std::u16string> asked;
    IPVCUnknown* added = nullptr;
    HMODULE addedModule = nullptr;
    IPVCUnknown* removed = nullptr;
};

// What the fake PluginGetApplication hands out.
IApplication* g_application = nullptr;

// The fake always returns 1, whatever it hands out. So a null g_application reaches the
// registration as a null application, not as a failed call.
int32_t GetFakeApplication(void** application) {
    *application = g_application;
    return 1;
}

class ListenerRegistrationTest : public testing::Test {
protected:
    void SetUp() override {
        // The fake entry is a plain function pointer and cannot carry the fixture, so it reaches
        // the application through this global.
        g_application = &m_application;
        m_exports.getApplication = &GetFakeApplication;
    }
    // Clearing the global keeps a later test from reaching an application that has already been
    // destroyed.
    void TearDown() override { g_application = nullptr; }

    ListenerRegistration::Outcome Add() {
        return m_registration.Add(m_exports, &m_listener, m_module);
    }

    FakeApplication m_application;
    ApplicationListener m_listener;
    // Any non-null value works here, because the fake only stores the module and compares it.
    HMODULE m_module = reinterpret_cast<HMODULE>(0x400000);
    PluginExports m_exports;
    ListenerRegistration m_registration;
};

TEST_F(ListenerRegistrationTest, AddsThroughTheApplicationInterfaceAndBalancesItsReference) {
    ASSERT_EQ(Add(), ListenerRegistration::Outcome::kAdded);
    EXPECT_EQ(m_application.asked, std::vector<std::u16string>{InterfaceName::kIApplication});
    // The reference that QueryInterface added must have been released, bringing the count back to
    // 0.
    EXPECT_EQ(m_application.references, 0);
    EXPECT_EQ(m_application.added, &m_listener);
    EXPECT_EQ(m_application.addedModule, m_module);

    // Remove passes on RemoveListener's status, here 1. A second Remove yields nullopt, so a
    // listener is removed at most once.
    m_application.status = 1;
    EXPECT_EQ(m_registration.Remove(), 1);
    EXPECT_EQ(m_application.removed, &m_listener);
    EXPECT_EQ(m_registration.Remove(), std::nullopt);
}

TEST_F(ListenerRegistrationTest, ReportsWhyNoListenerWasAdded) {
    const struct {
        const char* what;
        bool exported;
        bool application;
        bool answers;
        int32_t status;
        ListenerRegistration::Outcome expected;
    } cases[] = {
        {"no entry", false, true, true, 0, ListenerRegistration::Outcome::kNoEntry},
        {"no application", true, false, true, 0, ListenerRegistration::Outcome::kNoApplication},
        {"no interface", true, true, false, 0, ListenerRegistration::Outcome::kNoInterface},
        {"not executed", true, true, true, 1, ListenerRegistration::Outcome::kNotExecuted},
    };
    // Each case builds a fresh application, exports and registration, so no state carries from one
    // case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeApplication application;
        application.answers = c.answers;
        application.status = c.status;
        // A null g_application makes the fake entry hand out a null application.
        g_application = c.application ? &application : nullptr;
        PluginExports exports;
        exports.getApplication = c.exported ? &GetFakeApplication : nullptr;
        ListenerRegistration registration;

        EXPECT_EQ(registration.Add(exports, &m_listener, m_module), c.expected);
        // Even when Add fails, it must leave no reference outstanding and nothing for Remove to
        // undo.
        EXPECT_EQ(application.references, 0);
        EXPECT_EQ(registration.Remove(), std::nullopt);
        EXPECT_EQ(application.removed, nullptr);
    }
}

}  // namespace
}  // namespace nimbo::host
