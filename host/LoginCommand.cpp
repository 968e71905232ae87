/*
 * Logs an account in from the command line. It reads the password before starting the session,
 * refuses when someone is already logged in, starts LoginByAccount and waits for OnLogin_End. It
 * then checks that the saved record names this account with automatic login on. Without saved
 * cookies it logs straight out with the saved password cleared; otherwise it waits for the account
 * key. Each failure writes its reason to err and returns 1.
 */
#include "LoginCommand.h"

#include <istream>
#include <ostream>

#include "AccountSession.h"
#include "HostEventParams.h"
#include "HostPaths.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

// Same value as the logout command's limit, which allows for components that hold a logout back
// for up to a minute.
constexpr std::chrono::seconds kLogoutLimit{90};

// The first line of the input, without its line end; empty when there is none.
std::string ReadPassword(std::istream& in) {
    std::string password;
    std::getline(in, password);
    // A password piped with Windows line ends would otherwise keep a trailing carriage return.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

}  // namespace

int LoginCommand::Execute(const HostOptions& options, std::istream& in, std::ostream& out,
                          std::ostream& err) {
    // at throws std::out_of_range when the command line gave no user name.
    const std::string& user = options.commandArguments.at(0);
    const std::string password = ReadPassword(in);
    if (password.empty()) {
        err << "nimbo-host: no password on standard input\n";
        return 1;
    }
    std::unique_ptr<AccountSession> session = AccountSession::Start(options, out, err);
    if (!session) {
        return 1;
    }
    if (session->Account().loginStatus != 0) {
        err << "nimbo-host: " << AccountSession::Describe(session->Account())
            << " is logged in; log out first\n";
        return 1;
    }
    out << "Logging in as " << user << ".\n";
    const std::u16string user16 = Utf8ToWide(user);
    const std::u16string password16 = Utf8ToWide(password);
    // LoginByAccount answers 1 when it has started the login; the outcome arrives later through
    // OnLogin_End.
    if (session->Manager().LoginByAccount(user16.c_str(), password16.c_str(), 0, 0, 0, nullptr) !=
        1) {
        err << "nimbo-host: the plug-in did not start the login\n";
        return 1;
    }
    const std::optional<intptr_t> result =
        session->WaitForEvent("OnLogin_End", AccountSession::kAnswerLimit);
    if (!result) {
        err << "nimbo-host: no answer from the account server within "
            << AccountSession::kAnswerLimit.count() << " seconds\n";
        // The login still runs on a worker that the plug-in's stop would wait for.
        HostDeadline::Abandon(1);
    }
    // An OnLogin_End value of 1 means success; any other value reports the session's last error
    // text.
    if (*result != 1) {
        err << "nimbo-host: login failed: " << session->LastErrorText() << "\n";
        return 1;
    }
    const HostLoginInfo::Fields account = session->Account();
    out << "Logged in as " << AccountSession::Describe(account) << ".\n";
    const HostLoginInfo::Fields saved = session->SavedAccount();
    // The saved record must name the same account and have automatic login on; otherwise login.ini
    // was not written.
    if (saved.orbZid != account.orbZid || saved.isAuto == 0) {
        err << "nimbo-host: the account could not be saved: "
            << (HostPaths::AppDataFolder() / "nimbo" / "login.ini").string()
            << " is not writable; the next start does "
            << "not log in automatically\n";
        return 1;
    }
    if (saved.isSavePass == 0) {
        // Once this process ends nobody holds the cookies, so nobody could end their session.
        HostEventParams forget;
        forget.put_KeyValue(DovezIduve3::kClearSavedPasswordKey, u"1");
        session->Manager().Logout(nullptr, 0, &forget);
        const bool ended = session->WaitForEvent("OnLogout_End", kLogoutLimit).has_value();
        out << "The account was saved without its cookies: they could not be sealed with this "
               "user's key, so "
            << (ended ? "the server is asked to end their session now, and "
                      : "their session could not be ended; ")
            << "the next start asks for the password.\n";
        return ended ? 0 : 1;
    }
    // The account key follows the login; waiting for it shows its events before the stop.
    session->WaitForEvent("OnDownloadKey_End", AccountSession::kAnswerLimit);
    return 0;
}

}  // namespace nimbo::host
