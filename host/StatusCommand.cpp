/*
 * Starts an account session, reads the saved account and prints one line with its description,
 * login state and automatic-login setting. A session that cannot start returns 1, and every other
 * path returns 0. StateName turns the numeric login status into the words that line uses.
 */
#include "StatusCommand.h"

#include <ostream>

#include "AccountSession.h"

namespace nimbo::host {

const char* StatusCommand::StateName(int32_t loginStatus) {
    switch (loginStatus) {
        case 0:
            return "logged out";
        case 1:
            return "logging in";
        case 2:
            return "logged in";
        case 3:
            return "logging out";
        // A status outside 0 to 3 still yields a phrase that fits the sentence, so status 7 prints
        // "Account: …, in an unknown state; …".
        default:
            return "in an unknown state";
    }
}

int StatusCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<AccountSession> session = AccountSession::Start(options, out, err);
    if (!session) {
        return 1;
    }
    const HostLoginInfo::Fields account = session->Account();
    // An empty user name means no account is saved, and this counts as success rather than an
    // error.
    if (account.userName.empty()) {
        out << "No account is saved on this machine; nobody is logged in.\n";
        return 0;
    }
    out << "Account: " << AccountSession::Describe(account) << ", "
        << StateName(account.loginStatus) << "; "
        << (account.isAuto != 0 ? "logs in automatically at start"
                                : "does not log in automatically")
        << ".\n";
    return 0;
}

}  // namespace nimbo::host
