// The browser's password manager module as the host installs and loads it, and what the plug-in
// makes of it: the signed SignHelper.so is copied into the application-data folder and loaded from
// there only when its signature verifies; with it, the plug-in's refresh after a login takes the
// password row in (command 25) and asks for the number of saved passwords (command 27). Each case
// loads modules for good, so each needs a process of its own (CTest runs each case alone).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/AutomationIds.h"
#include "HostSession.h"
#include "PasswordModule.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"

namespace nimbo::host {
namespace {

namespace fs = std::filesystem;
using namespace DovezIduve3;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Loaded(const fs::path& module) {
    return GetModuleHandleW(Utf8ToWide(module.string()).c_str()) != nullptr;
}

// Keeps the numbers of the main-window commands raised to it.
class CommandRecorder final : public IMainWndManagerEvent {
public:
    std::set<int32_t> heard;

    HRESULT QueryInterface(const char16_t* name, void** object) override {
        const std::u16string_view asked = name != nullptr ? name : u"";
        if (object == nullptr ||
            (asked != InterfaceName::kIMainWndManagerEvent &&
             asked != InterfaceName::kIPVCDispatch && asked != InterfaceName::kIPVCUnknown)) {
            return E_NOINTERFACE;
        }
        *object = static_cast<IMainWndManagerEvent*>(this);
        return S_OK;
    }
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void Destroy(int32_t) override {}
    HRESULT GetIDsOfNames(const char16_t*, const char16_t* method, int32_t* id) override {
        if (CompareNoCase(method, u"OnCommand") == 0) {
            *id = MethodId::MainWndManagerEvent::OnCommand;
            return S_OK;
        }
        if (CompareNoCase(method, u"OnCommandEx") == 0) {
            *id = MethodId::MainWndManagerEvent::OnCommandEx;
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }
    HRESULT OnCommand(int32_t command, int32_t, int32_t, IEventParamsInfo*) override {
        heard.insert(command);
        return S_OK;
    }
    HRESULT OnCommandEx(int32_t command, int32_t, int32_t, IEventParamsInfo*, int32_t*) override {
        heard.insert(command);
        return S_OK;
    }
};

class PasswordModuleFromHostTest : public testing::Test {
protected:
    void SetUp() override { setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1); }

    const fs::path m_browser = fs::path(NIMBO_BIN_DIR);
    nimbo::test::TempDir m_appData;
};

TEST_F(PasswordModuleFromHostTest, TheModuleIsInstalledAndLoadedOnlyWithItsOwnSignature) {
    const fs::path installed = PasswordModule::InstalledPath();
    EXPECT_EQ(installed, m_appData.Path() / "nimbo" / "apps" / "SignHelper" / "SignHelper.so");

    // A browser folder whose module carries another module's signature.
    nimbo::test::TempDir forged;
    fs::copy_file(m_browser / "SignHelper.so", forged.Path() / "SignHelper.so");
    fs::copy_file(m_browser / "OrbLogin.so.sig", forged.Path() / "SignHelper.so.sig");
    std::string error;
    EXPECT_FALSE(PasswordModule::Load(forged.Path(), error));
    EXPECT_NE(error.find("did not verify"), std::string::npos) << error;
    EXPECT_FALSE(Loaded(installed));

    // The browser's own module replaces the installed signature and loads.
    ASSERT_TRUE(PasswordModule::Load(m_browser, error)) << error;
    EXPECT_TRUE(Loaded(installed));
    EXPECT_EQ(Bytes(fs::path(installed).concat(".sig")), Bytes(m_browser / "SignHelper.so.sig"));
    std::u16string version = GetFileVersionText(Utf8ToWide(installed.string()));
    EXPECT_EQ(WideToUtf8(version), "1.0.9.1058");

    EXPECT_FALSE(PasswordModule::Load(m_appData.Path() / "nowhere", error));
}

TEST_F(PasswordModuleFromHostTest, WithTheModuleTheRefreshAfterALoginTakesThePasswordRowIn) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(60), "a refused login's refresh");
    // Account servers that refuse every connection: the login fails at once.
    fs::create_directories(m_appData.Path() / "nimbo");
    std::ofstream(m_appData.Path() / "nimbo" / "nimbo-config.ini")
        << "[Servers]\nAccountServer=https://127.0.0.1:9\nAccountServerPlain=http://127.0.0.1:9\n"
           "[Network]\nAllowHttpFallback=1\nConnectTimeoutMs=2000\n";
    std::string error;
    std::unique_ptr<HostSession> session =
        HostSession::Open(m_browser / "libDovezIduve3.so", error);
    ASSERT_TRUE(session) << error;
    ASSERT_EQ(session->Init(), 0);
    EXPECT_TRUE(Loaded(PasswordModule::InstalledPath())) << "loaded before the plug-in started";

    void* object = nullptr;
    session->Library().Exports().getApplication(&object);
    void* answered = nullptr;
    ASSERT_EQ(
        static_cast<IPVCUnknown*>(object)->QueryInterface(InterfaceName::kIApplication, &answered),
        S_OK);
    auto* application = static_cast<IApplication*>(answered);
    application->Release();
    CommandRecorder recorder;
    ASSERT_EQ(application->get_MainWndManager()->AddListener(&recorder, nullptr), 0);
    ASSERT_EQ(application->get_LoginManager()->LoginByAccount(u"nobody@example.test", u"secret", 0,
                                                              0, 0, nullptr),
              1)
        << "the login started";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    MSG message;
    while (!(recorder.heard.count(25) && recorder.heard.count(27)) &&
           std::chrono::steady_clock::now() < deadline) {
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        } else {
            WaitForQueueInput(100);
        }
    }
    EXPECT_EQ(recorder.heard.count(25), 1u) << "the password row takes part";
    EXPECT_EQ(recorder.heard.count(27), 1u) << "its count of saved passwords is asked";
    application->get_MainWndManager()->RemoveListener(&recorder);
    session->Stop();
}

}  // namespace
}  // namespace nimbo::host
