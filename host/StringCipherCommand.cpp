#include "StringCipherCommand.h"

#include <algorithm>
#include <ostream>

#include "AccountSession.h"
#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

// The tag the plug-in's encrypted texts begin with; the format carries no check of its own.
constexpr std::u16string_view kTag = u"(75044394C3CC334d25A48AF9835C9A7A)";

bool IsTagged(std::u16string_view text) {
    return text.substr(0, kTag.size()) == kTag;
}

// The ciphertext is whole 16-byte blocks; a cut text decrypts its first blocks to a prefix of the
// plain text, so only its length tells.
bool HasWholeBlocks(std::u16string_view tagged) {
    const std::u16string_view body = tagged.substr(kTag.size());
    if (body.size() % 4 != 0) {
        return false;
    }
    const size_t padding = body.size() - body.find_last_not_of(u'=') - 1;
    const size_t bytes = body.size() / 4 * 3 - std::min<size_t>(padding, 2);
    return bytes % 16 == 0;
}

// A wrong key, a wrong context or a cut or changed text decrypts to bytes that are no text: empty,
// not UTF-8 (read back as U+FFFD), or control characters other than tab and line ends.
bool IsPlausibleText(std::u16string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char16_t c : text) {
        if (c == u'\uFFFD' || (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F) {
            return false;
        }
    }
    return true;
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
    if (!session->AwaitAccountKey(err)) {
        return 1;
    }
    const std::u16string context = Utf8ToWide(options.commandArguments.at(0));
    const std::u16string text = Utf8ToWide(options.commandArguments.at(1));
    if (encrypt && IsTagged(text)) {
        out << "The text already carries the tag of an encrypted text; it was left as it is: "
            << options.commandArguments.at(1) << "\n";
        return 0;
    }
    BSTR result = nullptr;
    const int32_t done =
        encrypt ? session->Manager().EncryptString(context.c_str(), text.c_str(), &result)
                : session->Manager().DecryptString(context.c_str(), text.c_str(), &result);
    const std::u16string answer =
        result != nullptr ? std::u16string(result, SysStringLen(result)) : std::u16string();
    SysFreeString(result);
    if (done != 1) {
        err << "nimbo-host: the text could not be " << (encrypt ? "encrypted" : "decrypted")
            << "\n";
        return 1;
    }
    if (!encrypt && IsTagged(text) && text.size() > kTag.size() &&
        (!HasWholeBlocks(text) || !IsPlausibleText(answer))) {
        err << "nimbo-host: the text does not decrypt under this account's key and context: it "
               "was encrypted under another, or it was cut or changed\n";
        return 1;
    }
    out << (encrypt ? "Encrypted: " : "Decrypted: ") << WideToUtf8(answer) << "\n";
    return 0;
}

}  // namespace nimbo::host
