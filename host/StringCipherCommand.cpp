#include "StringCipherCommand.h"

#include <ostream>

#include "AccountSession.h"
#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

// The account key arrives after the automatic login: its download ends, or it was there already.
bool AwaitAccountKey(AccountSession& session, std::ostream& err) {
    if (session.Manager().IsEnhSecurity() == 1) {
        return true;
    }
    const std::optional<intptr_t> downloaded =
        session.WaitForEvent("OnDownloadKey_End", AccountSession::kAnswerLimit);
    session.ServeUntil([&] { return session.Listener().LastValue("OnUpdateKey").has_value(); },
                       std::chrono::seconds(5));
    if (session.Manager().IsEnhSecurity() == 1) {
        return true;
    }
    if (!downloaded) {
        err << "nimbo-host: the account key did not arrive within "
            << AccountSession::kAnswerLimit.count() << " seconds\n";
    } else {
        err << "nimbo-host: the account key could not be downloaded (OnDownloadKey_End("
            << *downloaded << "))\n";
    }
    return false;
}

}  // namespace

int StringCipherCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    const bool encrypt = options.command == "encrypt";
    std::unique_ptr<AccountSession> session = AccountSession::Start(options, out, err);
    if (!session) {
        return 1;
    }
    if (!session->IsLoggedIn()) {
        err << "nimbo-host: nobody is logged in; the texts are encrypted under the account's key\n";
        return 1;
    }
    if (!AwaitAccountKey(*session, err)) {
        return 1;
    }
    const std::u16string context = Utf8ToWide(options.commandArguments.at(0));
    const std::u16string text = Utf8ToWide(options.commandArguments.at(1));
    BSTR result = nullptr;
    const int32_t done =
        encrypt ? session->Manager().EncryptString(context.c_str(), text.c_str(), &result)
                : session->Manager().DecryptString(context.c_str(), text.c_str(), &result);
    const std::string printed =
        result != nullptr ? WideToUtf8(std::u16string_view(result, SysStringLen(result))) : "";
    SysFreeString(result);
    if (done != 1) {
        err << "nimbo-host: the text could not be " << (encrypt ? "encrypted" : "decrypted")
            << "\n";
        return 1;
    }
    out << (encrypt ? "Encrypted: " : "Decrypted: ") << printed << "\n";
    return 0;
}

}  // namespace nimbo::host
