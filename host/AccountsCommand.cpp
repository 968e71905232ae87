/*
 * Lists the accounts saved on this machine, after a plug-in session has started and its automatic
 * login has been awaited. The current account comes from LoadLoginInfo and the list from
 * LoadLoginInfos. An entry is marked current when its zid, as UTF-8 text, equals the current
 * account's zid.
 */
#include "AccountsCommand.h"

#include <ostream>

#include "AccountSession.h"
#include "HostLoginInfoList.h"
#include "TerminalText.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

// Frees the BSTR after converting it, so each get_ result passed in is released; a null BSTR gives
// an empty string.
std::string Text(BSTR text) {
    const std::string value =
        text != nullptr ? TerminalText::Line(std::u16string_view(text, SysStringLen(text)))
                        : std::string();
    SysFreeString(text);
    return value;
}

}  // namespace

int AccountsCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<AccountSession> session = AccountSession::Start(options, out, err);
    if (!session) {
        return 1;
    }
    DovezIduve3::IApplication& app = session->Application();
    HostLoginInfo current;
    // Only an answer of 1 counts as having a current account; otherwise no entry is marked
    // current.
    const bool hasCurrent = app.LoadLoginInfo(&current) == 1;
    HostLoginInfoList accounts;
    app.LoadLoginInfos(&accounts);
    if (accounts.Size() == 0) {
        out << "No account is saved on this machine.\n";
        return 0;
    }
    out << "Saved accounts (" << accounts.Size() << "):\n";
    for (size_t index = 0; index < accounts.Size(); ++index) {
        DovezIduve3::ILoginInfo* account = accounts.LoginInfoAt(index);
        // A null entry is skipped, though it still counts in the total printed above.
        if (account == nullptr) {
            continue;
        }
        const std::string zid = Text(account->get_OrbZID());
        out << "  " << Text(account->get_UserName()) << " (zid " << zid << ")"
            << (account->get_IsSavePass() != 0 ? ", cookies saved" : "")
            << (hasCurrent && WideToUtf8(current.Get().orbZid) == zid ? ", current" : "") << "\n";
    }
    return 0;
}

}  // namespace nimbo::host
