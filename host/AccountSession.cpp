/*
 * Starts one plug-in session for an account command and does all of its waiting by serving the
 * thread's message queue. Start checks the app-data folder, opens the session, attaches the
 * listener to the login manager before Init so that events raised while the plug-in starts are
 * recorded, and can then wait for the automatic login. ServeUntil is the only waiting loop:
 * WaitForEvent, AwaitAutomaticLogin and AwaitAccountKey all go through it, so posted messages keep
 * being dispatched on this thread while it waits. The destructor removes the listener only if
 * Listen added it, then stops the session.
 */
#include "AccountSession.h"

#include <filesystem>
#include <ostream>

#include "DovezIduve3/LoginErrorExport.h"
#include "HostPaths.h"
#include "TerminalText.h"
#include "nimbo/Message.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

std::unique_ptr<AccountSession> AccountSession::Start(const HostOptions& options, std::ostream& out,
                                                      std::ostream& err, AutomaticLogin automatic) {
    // The given folder is switched to only when one was passed; the check below runs in either
    // case, on whichever folder is then in use.
    if (options.appData && !HostPaths::UseAppDataFolder(*options.appData, err)) {
        return nullptr;
    }
    if (!HostPaths::CheckAppDataFolder(err)) {
        return nullptr;
    }
    std::string error;
    // Without a plug-in option, the library at PluginLibrary::DefaultPath is opened; on failure
    // Open's reason comes back through error.
    std::unique_ptr<HostSession> session =
        HostSession::Open(options.plugin.value_or(PluginLibrary::DefaultPath()), error);
    if (!session) {
        err << "nimbo-host: " << error << "\n";
        return nullptr;
    }
    // The constructor is private, which make_unique cannot reach, so new is used directly.
    std::unique_ptr<AccountSession> account(new AccountSession(std::move(session), out));
    // Returning null here destroys account. Its destructor skips RemoveListener, because Listen
    // leaves m_manager null on failure, but still stops the session.
    if (!account->Listen(err)) {
        return nullptr;
    }
    // Any nonzero answer from Init counts as a failure; the listener is already attached, so the
    // destructor removes it.
    if (account->m_session->Init() != 0) {
        err << "nimbo-host: the plug-in did not start\n";
        return nullptr;
    }
    if (automatic == AutomaticLogin::Await) {
        account->AwaitAutomaticLogin();
    }
    return account;
}

AccountSession::AccountSession(std::unique_ptr<HostSession> session, std::ostream& out)
    : m_session(std::move(session)), m_out(out) {
    // The observer captures this, which is sound because the listener is a member and goes with
    // the session.
    m_listener.SetObserver(
        [this](const ListenedEvent& event) { m_out << "event " << event.ToText() << "\n"; });
}

AccountSession::~AccountSession() {
    if (m_manager != nullptr) {
        m_manager->RemoveListener(&m_listener);
    }
    // Stop comes after the listener has been removed from the manager.
    m_session->Stop();
}

// The login manager as a browser reaches it: the application, then its login manager, which hands
// out no reference.
bool AccountSession::Listen(std::ostream& err) {
    void* object = nullptr;
    // A missing getApplication export leaves object null, which is then reported as no
    // application.
    if (m_session->Library().Exports().getApplication != nullptr) {
        m_session->Library().Exports().getApplication(&object);
    }
    void* answered = nullptr;
    // The reference QueryInterface adds is dropped right after the login manager is fetched; the
    // header notes that the application pointer stays valid without it.
    if (object == nullptr || static_cast<DovezIduve3::IPVCUnknown*>(object)->QueryInterface(
                                 DovezIduve3::InterfaceName::kIApplication, &answered) != S_OK) {
        err << "nimbo-host: the plug-in offers no application\n";
        return false;
    }
    m_application = static_cast<DovezIduve3::IApplication*>(answered);
    m_manager = m_application->get_LoginManager();
    m_application->Release();
    // Only an answer of 0 from AddListener counts. On any other answer m_manager is cleared, so
    // the destructor never removes a listener that was not added.
    if (m_manager == nullptr || m_manager->AddListener(&m_listener, nullptr) != 0) {
        m_manager = nullptr;
        err << "nimbo-host: the plug-in's login manager takes no listener\n";
        return false;
    }
    return true;
}

// A saved account that logs in automatically is logged in at once and checked with the server
// afterwards; nothing else happens at start.
void AccountSession::AwaitAutomaticLogin() {
    // There is nothing to wait for when nobody is logged in, or when OnLogin_End was already
    // heard, for example during Init.
    if (!IsLoggedIn() || m_listener.LastValue("OnLogin_End")) {
        return;
    }
    m_out << "Checking the saved account " << Describe(Account()) << " with the server.\n";
    // A time-out is only reported; Start still returns the session.
    if (!WaitForEvent("OnLogin_End", kAnswerLimit)) {
        m_out << "The server did not answer within " << kAnswerLimit.count() << " seconds.\n";
    }
}

// The account key arrives after the automatic login: its download ends, or it was there already.
bool AccountSession::AwaitAccountKey(std::ostream& err) {
    // An answer of 1 means the key is already at hand. The same check is repeated after the waits,
    // since the key may arrive while they run.
    if (m_manager->IsEnhSecurity() == 1) {
        return true;
    }
    const std::optional<intptr_t> downloaded = WaitForEvent("OnDownloadKey_End", kAnswerLimit);
    // After the download wait, up to five more seconds are served so that an OnUpdateKey that
    // follows can still be recorded.
    ServeUntil([&] { return m_listener.LastValue("OnUpdateKey").has_value(); },
               std::chrono::seconds(5));
    if (m_manager->IsEnhSecurity() == 1) {
        return true;
    }
    // downloaded is empty only after a time-out; otherwise it holds the event's value, which is
    // printed as the code of the failed download.
    if (!downloaded) {
        err << "nimbo-host: the account key did not arrive within " << kAnswerLimit.count()
            << " seconds\n";
    } else {
        err << "nimbo-host: the account key could not be downloaded (OnDownloadKey_End("
            << *downloaded << "))\n";
    }
    return false;
}

HostLoginInfo::Fields AccountSession::Account() {
    HostLoginInfo info;
    m_manager->GetLoginInfo(&info);
    return info.Get();
}

HostLoginInfo::Fields AccountSession::SavedAccount() {
    HostLoginInfo info;
    m_application->LoadLoginInfo(&info);
    return info.Get();
}

bool AccountSession::ServeUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Each pass waits at most 100 ms for queue input and then dispatches every pending message.
    // done is asked once more after the deadline, so an arrival in the last pass still counts.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        nimbo::WaitForQueueInput(100);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    return done();
}

std::optional<intptr_t> AccountSession::WaitForEvent(const std::string& name,
                                                     std::chrono::milliseconds limit) {
    // Only events recorded after this call count. With heard = 3, entries 0 to 2 are ignored even
    // when one of them has the same name.
    const size_t heard = m_listener.Events().size();
    const auto arrived = [&] {
        for (size_t i = heard; i < m_listener.Events().size(); ++i) {
            if (m_listener.Events()[i].name == name) {
                return true;
            }
        }
        return false;
    };
    if (!ServeUntil(arrived, limit)) {
        return std::nullopt;
    }
    return m_listener.LastValue(name);
}

void* AccountSession::PluginExport(const char* name) const {
    // The plug-in's module is found from the address of its extInit export, so other exports are
    // looked up in that same module.
    const HMODULE module = GetModuleHandleFromAddress(
        reinterpret_cast<const void*>(m_session->Library().Exports().extInit));
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

std::string AccountSession::LastErrorText() const {
    const auto lastError =
        reinterpret_cast<ApiGetLastLoginErrorFn>(PluginExport(DovezIduve3::kApiGetLastLoginError));
    int32_t code = 0;
    char16_t message[1024] = {};
    // An answer of 0 from the export counts as no error. The buffer is 1024 UTF-16 units and
    // starts zeroed.
    if (lastError == nullptr || lastError(&code, message, 1024) == 0) {
        return "no error code available";
    }
    const std::string text = TerminalText::Line(std::u16string_view(message));
    // For example, code 7 with an empty message gives "error 7", and code 7 with message "x" gives
    // "error 7: x".
    return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

std::string AccountSession::Describe(const HostLoginInfo::Fields& account) {
    // The zid part is left out when the account has no zid.
    return TerminalText::Line(account.userName) +
           (account.orbZid.empty() ? "" : " (zid " + TerminalText::Line(account.orbZid) + ")");
}

}  // namespace nimbo::host
