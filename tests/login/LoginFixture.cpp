/*
 * Runs each login test against its own orb-server. SetUp points the application-data variable at a
 * fresh folder, adds the test account on the server, starts the server so it writes the plug-in
 * configuration, and loads that configuration. StartApp and StopApp build and tear down the
 * application around the shared listener and dialogs. The pumping helpers serve the thread's
 * messages while the application's work completes. The listener fills m_journal, which Events,
 * LastValue and LogIn read.
 */
#include "LoginFixture.h"

#include <stdlib.h>

#include <filesystem>

#include "ConfigFileManager.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace nimbo::test {

namespace fs = std::filesystem;

void LoginFixture::SetUp() {
    ::setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
    ::unsetenv("NIMBO_COOKIE_FILE");
    fs::create_directories(m_appData.Path() / "nimbo" / "apps" / "logs");
    ASSERT_EQ(orb::test::RunServerCommand({"adduser", "--data", m_serverData.Str(), kEmail},
                                          std::string(kPassword) + "\n")
                  .exitStatus,
              0);
    m_server = std::make_unique<orb::test::ServerProcess>(
        m_serverData.Str(), std::vector<std::string>{"--client-config", WideToUtf8(ConfigFile())});
    ASSERT_TRUE(m_server->Running());
    // Loaded only after the server has started, because the server writes this file through
    // --client-config.
    ConfigFileManager::Instance().Load(ConfigFile());
}

void LoginFixture::TearDown() {
    StopApp();
    if (m_server) {
        m_server->Stop();
    }
}

std::u16string LoginFixture::ConfigFile() const {
    return Utf8ToWide((m_appData.Path() / "nimbo" / "nimbo-config.ini").string());
}

void LoginFixture::Configure(const char16_t* section, const char16_t* key,
                             const std::u16string& value) {
    WritePrivateProfileStringW(section, key, value.c_str(), ConfigFile().c_str());
    // The configuration is reloaded after each write so the manager sees the new value.
    ConfigFileManager::Instance().Load(ConfigFile());
}

void LoginFixture::StartApp() {
    // Any running application is shut down first, so StartApp also serves as a restart.
    StopApp();
    m_app = std::make_unique<CPluginApplication>();
    Manager().SetDialogs(&m_dialogs);
    Manager().AddListenerImpl(&m_listener, nullptr);
    m_app->Init();
}

void LoginFixture::StopApp() {
    if (!m_app) {
        return;
    }
    Watchdog watchdog(std::chrono::seconds(90), "the application's exit");
    // The listener is removed before Exit, so events raised during the exit do not reach the
    // journal.
    Manager().RemoveListenerImpl(&m_listener);
    m_app->Exit();
    m_app.reset();
}

bool LoginFixture::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Each round waits briefly for input, then dispatches every queued message before done()
        // is checked again.
        nimbo::WaitForQueueInput(50);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    // done() is evaluated once more, so a condition met by the last dispatched messages still
    // counts.
    return done();
}

void LoginFixture::Pump(std::chrono::milliseconds period) {
    PumpUntil([] { return false; }, period);
}

std::vector<int32_t> LoginFixture::Events() const {
    std::vector<int32_t> events;
    for (const nimbo::test::Heard& heard : m_journal) {
        events.push_back(heard.event);
    }
    return events;
}

intptr_t LoginFixture::LastValue(int32_t event) const {
    for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it) {
        if (it->event == event) {
            return it->value;
        }
    }
    // -1 stands for "not heard", so Heard treats an event whose value is -1 as unheard.
    return -1;
}

void LoginFixture::ForgetSavedAccounts() {
    std::error_code error;
    fs::remove(m_appData.Path() / "nimbo" / "login.ini", error);
}

void LoginFixture::LogIn() {
    ClearJournal();
    ASSERT_EQ(Manager().LoginByAccountImpl(kEmail16, kPassword16, 0, 0, 0, nullptr), 1);
    // 2000 is OnLogin_End and 2005 ends the key download; both must arrive before the result is
    // read.
    ASSERT_TRUE(PumpUntil([this] { return Heard(2000) && Heard(2005); }));
    // A login value of 1 is success; on failure the message shows the cache's last error code.
    ASSERT_EQ(LastValue(2000), 1) << "error " << Cache().GetLastErrorCode();
}

std::string LoginFixture::NowLoginValue(const char16_t* key) const {
    // The fixed 4096-character buffer has an empty default, so a missing key gives an empty
    // string.
    char16_t value[4096] = {};
    const std::u16string ini = Utf8ToWide((m_appData.Path() / "nimbo" / "login.ini").string());
    GetPrivateProfileStringW(u"NowLogin", key, u"", value, 4096, ini.c_str());
    return WideToUtf8(value);
}

}  // namespace nimbo::test
