/*
 * Logs the current account out. It starts the session and stops when nobody is logged in. It calls
 * Logout, adding the clear-saved-password key only when the forget option is set. It then waits
 * for OnLogout_End and checks that the saved record no longer logs in automatically.
 */
#include "LogoutCommand.h"

#include <ostream>

#include "AccountSession.h"
#include "HostEventParams.h"
#include "HostPaths.h"

namespace nimbo::host {

namespace {

// Other components may hold the logout back for up to a minute.
constexpr std::chrono::seconds kLogoutLimit{90};

}  // namespace

int LogoutCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<AccountSession> session = AccountSession::Start(options, out, err);
    if (!session) {
        return 1;
    }
    // Read before the logout, so the account can still be named in the final message.
    const HostLoginInfo::Fields account = session->Account();
    if (!session->IsLoggedIn()) {
        err << "nimbo-host: nobody is logged in\n";
        return 1;
    }
    // Without a parent window there is no confirmation to ask.
    HostEventParams params;
    if (options.forget) {
        params.put_KeyValue(DovezIduve3::kClearSavedPasswordKey, u"1");
    }
    session->Manager().Logout(nullptr, 0, &params);
    if (!session->WaitForEvent("OnLogout_End", kLogoutLimit)) {
        err << "nimbo-host: the logout did not finish within " << kLogoutLimit.count()
            << " seconds\n";
        return 1;
    }
    // isAuto still set after a finished logout means login.ini was not rewritten.
    if (session->SavedAccount().isAuto != 0) {
        err << "nimbo-host: the account was logged out, but "
            << (HostPaths::AppDataFolder() / "nimbo" / "login.ini").string()
            << " could not be written: the next start logs in automatically again\n";
        return 1;
    }
    if (options.forget) {
        out << "The saved cookies are forgotten, and the server is asked to end their session.\n";
    }
    out << "Logged out " << AccountSession::Describe(account)
        << "; the next start does not log in automatically.\n";
    return 0;
}

}  // namespace nimbo::host
