// One browser start for an account command: loads the plug-in, listens to the login manager's
// events (printing each as it arrives), starts the plug-in, lets the automatic login of the saved
// account finish, and stops and releases the plug-in when it ends. Runs on the thread that made
// it, which serves the user-interface thread's messages while it waits.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "DovezIduve3/Automation.h"
#include "HostCommandLine.h"
#include "HostDeadline.h"
#include "HostLoginInfo.h"
#include "HostSession.h"
#include "LoginListener.h"

namespace nimbo::host {

class AccountSession {
public:
    // How long an exchange with the account servers may take before a command gives up.
    static constexpr std::chrono::seconds kAnswerLimit{60};
    // How long a whole account command may run before the process gives up.
    static constexpr std::chrono::seconds kCommandLimit{300};

    // Whether Start waits for the automatic login of the saved account to end.
    enum class AutomaticLogin { Await, DoNotAwait };

    // Null after writing the reason to err.
    static std::unique_ptr<AccountSession> Start(const HostOptions& options, std::ostream& out,
                                                 std::ostream& err,
                                                 AutomaticLogin automatic = AutomaticLogin::Await);
    ~AccountSession();
    AccountSession(const AccountSession&) = delete;
    AccountSession& operator=(const AccountSession&) = delete;

    // The application is static in the plug-in: its pointer stays valid without a reference.
    DovezIduve3::IApplication& Application() { return *m_application; }
    DovezIduve3::ILoginManager& Manager() { return *m_manager; }
    // The application's other managers (no reference added, as get_ hands them out).
    DovezIduve3::INetworkManager* NetworkManager() { return m_application->get_NetworkManager(); }
    DovezIduve3::IMainWndManager* MainWndManager() { return m_application->get_MainWndManager(); }
    const LoginListener& Listener() const { return m_listener; }
    // The account the login data cache holds now.
    HostLoginInfo::Fields Account();
    // The current account as login.ini holds it now, read through the application.
    HostLoginInfo::Fields SavedAccount();
    bool IsLoggedIn() { return m_manager->IsLogined() == 1; }

    // Serves messages until done() holds or limit has passed; done() at the end.
    bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Serves messages until the named event arrives; its value, or empty after the limit.
    std::optional<intptr_t> WaitForEvent(const std::string& name, std::chrono::milliseconds limit);

    // Waits for the account key after the automatic login; false, with the reason on err, when
    // it did not come.
    bool AwaitAccountKey(std::ostream& err);

    // The host's frame window, which owns the plug-in's windows.
    HWND FrameHandle() { return m_session->Frame().Handle(); }
    // An export of the plug-in; null when it has none of that name.
    void* PluginExport(const char* name) const;

    // "error CODE: MESSAGE" of the last login or registration.
    std::string LastErrorText() const;
    // "NAME (zid Z)".
    static std::string Describe(const HostLoginInfo::Fields& account);

private:
    AccountSession(std::unique_ptr<HostSession> session, std::ostream& out);
    bool Listen(std::ostream& err);
    void AwaitAutomaticLogin();

    // Declared first: it watches the plug-in's stop too.
    HostDeadline m_deadline{kCommandLimit, "the command"};
    std::unique_ptr<HostSession> m_session;
    std::ostream& m_out;
    DovezIduve3::IApplication* m_application = nullptr;
    DovezIduve3::ILoginManager* m_manager = nullptr;
    LoginListener m_listener;
};

}  // namespace nimbo::host
