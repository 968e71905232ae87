/*
 * Builds the URLs and form bodies that the account tasks send, with each query signed by SignQuery
 * under the configured application key. Login and registration digest the password and sign over
 * the raw user name and token, but send them escaped. The picture-code, head-shot and
 * password-check URLs are signed over the ANSI bytes of the wide query and sent as they were
 * signed. Server addresses come from ConfigFileManager, where the caller's flag picks the secure
 * or plain variant, and SwitchAccountScheme moves a built URL between the two.
 */
#include "tasks/AccountRequests.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ConfigFileManager.h"
#include "common/Digest.h"
#include "common/SecretText.h"
#include "common/UrlEncode.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "support/MachineIdentity.h"

namespace {

using Server = ConfigFileManager::Server;

constexpr const char16_t* kIntfPath = u"/intf.php?";
constexpr const char16_t* kCheckPwcPath = u"/checkpwc.php?";

std::u16string Address(Server server) {
    return ConfigFileManager::Instance().ServerAddress(server);
}

std::u16string AccountEndpoint(bool secure) {
    return Address(secure ? Server::AccountServer : Server::AccountServerPlain) + kIntfPath;
}

std::string ApplicationKey() {
    return ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::ApplicationKey);
}

std::string Decimal(int32_t value) {
    return std::to_string(value);
}

// The wide query is signed over its ANSI bytes and sent as it is.
std::u16string SignedAsSent(const std::u16string& endpoint, const std::u16string& query) {
    // The sig is appended last and is not part of the text it signs.
    const std::string sig = SignQuery(nimbo::WideToAnsi(query), ApplicationKey());
    return endpoint + query + u"&sig=" + nimbo::AnsiToWide(sig);
}

std::u16string WithMachineParams(std::u16string query, const std::u16string& machineParams) {
    if (!machineParams.empty()) {
        // Empty machine parameters add nothing, not even the separator.
        query += u"&" + machineParams;
    }
    return query;
}

std::string CaptchaPieces(const std::string& token, const std::string& code) {
    std::string pieces;
    // Each piece is left out when empty. The same helper builds both the signed and the sent text,
    // so both carry the same pieces.
    if (!token.empty()) {
        pieces += "&sc=" + token;
    }
    if (!code.empty()) {
        pieces += "&uc=" + code;
    }
    return pieces;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
    // An empty prefix never matches, so an empty address cannot claim every URL.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsReserved(unsigned char c) {
    return std::string_view("$&+,/:;=?@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::u16string FormatMachineParams(const std::u16string& machineId,
                                   const std::u16string& hardwareId,
                                   const CDataCacheInfo::Versions& versions) {
    return u"mid=" + machineId + u"&guid=" + hardwareId + u"&main_version=" + versions.hostVersion +
           u"&usercenter_version=" + versions.ownVersion + u"&pid=" + versions.hostName;
}

std::u16string BuildMachineParams(const CDataCacheInfo::Versions& versions) {
    return FormatMachineParams(GetMachineId(), GetHardwareId(), versions);
}

bool AccountHttpAllowed() {
    return ConfigFileManager::Instance().AllowHttpFallback();
}

// The password's ANSI bytes are wiped once digested.
std::string PasswordDigest(std::u16string_view password) {
    std::string ansi = nimbo::WideToAnsi(password);
    const std::string digest = CDigest::Md5Hex(ansi);
    CSecretText::WipeString(ansi);
    return digest;
}

namespace {

// The user name as the login request carries it: reserved characters pass, but an "&" would end
// the value, so it is escaped too.
std::string EscapeLoginName(const std::string& user) {
    std::string escaped;
    for (const char c : EscapeQueryValue(user, false)) {
        // EscapeQueryValue lets reserved characters such as "&" through unchanged. Replacing it
        // here keeps "a&b" from ending the username value, giving "a%26b" instead.
        escaped += c == '&' ? std::string("%26") : std::string(1, c);
    }
    return escaped;
}

}  // namespace

std::u16string BuildLoginUrl(const std::u16string& userName, std::u16string_view password,
                             int secure, const std::u16string& captchaToken,
                             const std::u16string& typedCode, int32_t checkNumber) {
    const std::string user = nimbo::WideToUtf8(userName);
    const std::string token = nimbo::WideToAnsi(captchaToken);
    const std::string code = nimbo::WideToAnsi(typedCode);
    const std::string middle = "&password=" + PasswordDigest(password) +
                               "&is_keep_alive=1&fields=zid,username,loginemail,head_pic" +
                               "&head_type=s&from=" + nimbo::WideToAnsi(kAccountFrom) +
                               "&v=" + nimbo::WideToAnsi(kAccountVersion) +
                               "&format=json&vt=" + Decimal(checkNumber);
    const std::string head = "method=UserIntf.login&username=";
    // The signature covers the user name before escaping and the token before URL encoding, while
    // the sent text carries the escaped forms. The password digest and the fixed fields are the
    // same in both.
    const std::string sig =
        SignQuery(head + user + middle + CaptchaPieces(token, code), ApplicationKey());
    const std::string sent = head + EscapeLoginName(user) + middle +
                             CaptchaPieces(UrlEncode(token, kLongestEncodedToken), code) +
                             "&sig=" + sig;
    // secure picks between the account server's secure and plain addresses, and any non-zero value
    // counts as secure.
    return AccountEndpoint(secure != 0) + nimbo::AnsiToWide(sent);
}

std::u16string BuildEnrolUrl(const std::u16string& email, std::u16string_view password, int secure,
                             const std::u16string& captchaToken, const std::u16string& typedCode) {
    const std::string token = nimbo::WideToAnsi(captchaToken);
    const std::string code = nimbo::WideToAnsi(typedCode);
    const std::string front =
        "method=UserIntf.registerByEmail&loginemail=" + nimbo::WideToAnsi(email) +
        "&password=" + PasswordDigest(password) + "&from=" + nimbo::WideToAnsi(kAccountFrom) +
        "&v=" + nimbo::WideToAnsi(kAccountVersion) + "&format=json";
    // The email is unescaped in both the signed and the sent text; only the token differs between
    // them.
    const std::string sig = SignQuery(front + CaptchaPieces(token, code), ApplicationKey());
    const std::string sent =
        front + CaptchaPieces(UrlEncode(token, kLongestEncodedToken), code) + "&sig=" + sig;
    return AccountEndpoint(secure != 0) + nimbo::AnsiToWide(sent);
}

std::u16string BuildCaptchaUrl(const std::u16string& machineParams) {
    const std::u16string query = std::u16string(u"method=UserIntf.getCaptcha&from=") +
                                 kAccountFrom + u"&v=" + kAccountVersion + u"&format=json";
    // The machine parameters are part of the signed query, so they are appended before signing.
    return SignedAsSent(AccountEndpoint(false), WithMachineParams(query, machineParams));
}

std::u16string BuildHeadShotUrl(const std::u16string& zid, const std::u16string& machineParams) {
    const std::u16string query = u"method=UserIntf.getHeadShotByZid&zid=" + zid +
                                 u"&head_type=s&from=" + kAccountFrom + u"&v=" + kAccountVersion +
                                 u"&format=json";
    return SignedAsSent(AccountEndpoint(false), WithMachineParams(query, machineParams));
}

std::u16string BuildCheckPwcUrl(int secure, int32_t checkNumber,
                                const std::u16string& machineParams) {
    const std::u16string endpoint =
        Address(secure != 0 ? Server::PasswordCheckServer : Server::PasswordCheckServerPlain) +
        kCheckPwcPath;
    // The query starts with "&", so the signed pieces begin with an empty one, which adds nothing
    // to the joined text. The sent URL reads "checkpwc.php?&from=...".
    const std::u16string query = std::u16string(u"&from=") + kAccountFrom + u"&v=" +
                                 kAccountVersion + u"&head_type=s&vt=" +
                                 nimbo::AnsiToWide(Decimal(checkNumber));
    return SignedAsSent(endpoint, WithMachineParams(query, machineParams));
}

std::string BuildCookieForm(const std::u16string& qt) {
    std::string form = nimbo::WideToUtf8(qt);
    // Example: "Q=a\r\nT=b" becomes "Q=a&T=b", and the search resumes just past the inserted "&".
    for (size_t at = form.find("\r\n"); at != std::string::npos; at = form.find("\r\n", at + 1)) {
        form.replace(at, 2, "&");
    }
    return form;
}

std::u16string BuildEndSessionUrl() {
    return Address(Server::PasswordCheckServer) + u"/logout.php";
}

std::u16string SwitchAccountScheme(const std::u16string& url, bool toSecure) {
    static constexpr std::pair<Server, Server> kPairs[] = {
        {Server::AccountServer, Server::AccountServerPlain},
        {Server::PasswordCheckServer, Server::PasswordCheckServerPlain},
    };
    for (const auto& [secureServer, plainServer] : kPairs) {
        const std::u16string from = Address(toSecure ? plainServer : secureServer) + u"/";
        if (StartsWith(url, from)) {
            return Address(toSecure ? secureServer : plainServer) + url.substr(from.size() - 1);
        }
    }
    if (toSecure && StartsWith(url, u"http:")) {
        return u"https" + url.substr(4);
    }
    if (!toSecure && StartsWith(url, u"https:")) {
        return u"http" + url.substr(5);
    }
    return url;
}

std::string SignQuery(std::string_view query, std::string_view applicationKey) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = query.find('&', start);
        // An empty query or two "&" in a row give empty pieces, which sort first and add nothing
        // to the text.
        pieces.push_back(query.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // Example: "b=2&a=1" with key K sorts to "a=1", "b=2" and digests "a=1b=2K". The sort compares
    // bytes, so "A" comes before "a".
    std::sort(pieces.begin(), pieces.end());
    std::string text;
    for (std::string_view piece : pieces) {
        text += piece;
    }
    text += applicationKey;
    return CDigest::Md5Hex(text);
}

std::string EscapeQueryValue(std::string_view bytes, bool escapeReserved) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte) || (!escapeReserved && IsReserved(byte))) {
            out += c;
        } else if (c == ' ') {
            out += "%20";
        } else {
            char escaped[4];
            // The buffer holds "%", two hex digits and the terminator. For example, 0xC3 gives
            // "%C3", and 0x0A gives "% A" because %2X pads with a blank.
            std::snprintf(escaped, sizeof escaped, "%%%2X", byte);
            out += escaped;
        }
    }
    return out;
}

int32_t MakeVerifyToken() {
    // The casts make the sum unsigned, so it wraps at 2^32 instead of overflowing, and the result
    // is then read back as signed.
    const uint32_t sum = static_cast<uint32_t>(GetCurrentThreadId()) +
                         static_cast<uint32_t>(GetCurrentProcessId()) +
                         static_cast<uint32_t>(GetTickCount());
    return static_cast<int32_t>(sum);
}
