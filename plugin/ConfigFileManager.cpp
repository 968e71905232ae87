/*
 * Reads every plug-in setting from an INI file through GetPrivateProfileStringW, checks each value
 * against its setting's form, and puts the default in its place when the form fails. Each setting
 * table lists section, key, default and check in the order of its enum, so Read walks the tables
 * by index and fills one Values record. Server addresses then pass an HTTPS rule and lose trailing
 * slashes, keys become UTF-8 bytes and timeouts become ints. Load builds a new record outside the
 * lock and swaps it in, and each accessor copies one field out under the same mutex.
 */
#include "ConfigFileManager.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>
#include <string_view>

#include "NimboPublisherKey.h"

#include "common/PluginPaths.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

using Check = bool (*)(std::u16string_view);

// One setting: where it lives, its default, and the form a value must have.
struct Setting {
    const char16_t* section;
    const char16_t* key;
    const char16_t* defaultValue;
    // Every value read passes through check, including the default when the key or file is
    // missing; a false result makes ReadSetting return defaultValue instead.
    Check check;
};

constexpr const char16_t* kSecure = u"https://127.0.0.1:8443";
constexpr const char16_t* kPlain = u"http://127.0.0.1:8080";
// Upper bound for IsTimeout: 3,600,000 is accepted, 3,600,001 is refused.
constexpr int kLongestTimeoutMs = 3600000;

// Space, every control character below it, and DEL; one such character anywhere makes a URL or
// non-blank text invalid.
bool IsBlankOrControl(char16_t c) {
    return c <= u' ' || c == 0x7F;
}

bool IsPrintableAscii(char16_t c) {
    return c > u' ' && c < 0x7F;
}

// Keys may hold blanks (written in quotes in the file, which keep them).
bool IsKeyCharacter(char16_t c) {
    // The range starts at the space itself, one character wider than IsPrintableAscii.
    return c >= u' ' && c < 0x7F;
}

bool IsLowerHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

bool IsHexDigit(char16_t c) {
    return IsLowerHexDigit(c) || (c >= u'A' && c <= u'F');
}

bool IsDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The part after "http://" or "https://"; empty for any other scheme.
std::u16string_view AfterScheme(std::u16string_view url) {
    for (const std::u16string_view scheme : {u"http://", u"https://"}) {
        if (url.starts_with(scheme)) {
            return url.substr(scheme.size());
        }
    }
    return {};
}

bool IsUrl(std::u16string_view url) {
    const std::u16string_view rest = AfterScheme(url);
    const std::u16string_view host = rest.substr(0, rest.find(u'/'));
    return !host.empty() && std::none_of(url.begin(), url.end(), IsBlankOrControl);
}

// A base address that requests extend with "/path": no query or fragment of its own.
bool IsServerAddress(std::u16string_view url) {
    return IsUrl(url) && url.find_first_of(u"?#") == std::u16string_view::npos;
}

bool IsDomain(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) {
        return IsPrintableAscii(c) && c != u';' && c != u'/' && c != u',';
    });
}

bool IsNonBlankText(std::u16string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), IsBlankOrControl);
}

bool IsAnyText(std::u16string_view) {
    return true;
}

template <size_t Length>
bool IsLowerHexKey(std::u16string_view text) {
    // Only '0'-'9' and 'a'-'f' count, so one upper-case digit fails, as does any length other than
    // Length.
    return text.size() == Length && std::all_of(text.begin(), text.end(), IsLowerHexDigit);
}

template <size_t Length>
bool IsAsciiKey(std::u16string_view text) {
    return text.size() == Length && std::all_of(text.begin(), text.end(), IsKeyCharacter);
}

bool IsAsciiPrefix(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsKeyCharacter);
}

bool IsBase64Alphabet(std::u16string_view text) {
    // The set drops repeats, so its size reaches 64 only when all 64 characters differ.
    const std::set<char16_t> distinct(text.begin(), text.end());
    return text.size() == 64 && distinct.size() == 64 && !distinct.contains(u'=') &&
           std::all_of(text.begin(), text.end(), IsPrintableAscii);
}

bool IsPublisherKey(std::u16string_view text) {
    // Empty passes; otherwise exactly 64 digits, in either case.
    return text.empty() || (text.size() == 64 && std::all_of(text.begin(), text.end(), IsHexDigit));
}

// MD5 digests (32 lower-case hexadecimal digits) separated by commas.
bool IsDigestList(std::u16string_view text) {
    // Each pass checks the text before the next comma, or all of it on the last pass, so an empty
    // list, an empty piece or a trailing comma fails. Example: two 32-digit digests joined by one
    // comma pass in two passes.
    for (;;) {
        const size_t comma = text.find(u',');
        if (!IsLowerHexKey<32>(text.substr(0, comma))) {
            return false;
        }
        if (comma == std::u16string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

bool IsFlag(std::u16string_view text) {
    return text == u"0" || text == u"1";
}

// Decimal digits with an optional '-', within the range of an int.
bool ParseInt(std::u16string_view text, int& value) {
    const bool negative = text.starts_with(u'-');
    const std::u16string_view digits = negative ? text.substr(1) : text;
    // At most 10 digits pass this test; from_chars then refuses anything beyond int, e.g.
    // "2147483648" gives out_of_range and false, while "-2147483648" parses.
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), IsDecimalDigit)) {
        return false;
    }
    // from_chars takes char, so the text is narrowed one unit per byte; the digit test above means
    // every unit fits. The '-' stays in, and from_chars reads it as the sign.
    const std::string ascii(text.begin(), text.end());
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return error == std::errc() && end == ascii.data() + ascii.size();
}

bool IsInteger(std::u16string_view text) {
    int value = 0;
    return ParseInt(text, value);
}

bool IsTimeout(std::u16string_view text) {
    int value = 0;
    // Example: "0" and "3600001" fail and "600000" passes; on failure ReadSetting substitutes the
    // setting's default.
    return !text.starts_with(u'-') && ParseInt(text, value) && value >= 1 &&
           value <= kLongestTimeoutMs;
}

constexpr const char16_t* kServers = u"Servers";
constexpr const char16_t* kSites = u"Sites";
constexpr const char16_t* kKeys = u"Keys";
constexpr const char16_t* kNetwork = u"Network";

// In the order of ConfigFileManager::Server.
constexpr Setting kServerSettings[] = {
    {kServers, u"AccountServer", kSecure, IsServerAddress},
    {kServers, u"AccountServerPlain", kPlain, IsServerAddress},
    {kServers, u"PasswordCheckServer", kSecure, IsServerAddress},
    {kServers, u"PasswordCheckServerPlain", kPlain, IsServerAddress},
    {kServers, u"DataServer", kSecure, IsServerAddress},
    {kServers, u"BrowserWebSite", kPlain, IsServerAddress},
    {kServers, u"SyncServer1", kSecure, IsServerAddress},
    {kServers, u"SyncServer2", kSecure, IsServerAddress},
    {kServers, u"SyncServer3", kSecure, IsServerAddress},
    {kServers, u"SyncServer4", kSecure, IsServerAddress},
    {kServers, u"TaskServer", kSecure, IsServerAddress},
    {kServers, u"PushServer", kPlain, IsServerAddress},
    {kServers, u"NoticeServer", kPlain, IsServerAddress},
    {kServers, u"StatisticsServer", kPlain, IsServerAddress},
    {kServers, u"ReportServer", kSecure, IsServerAddress},
    {kServers, u"ProfileServer", kPlain, IsServerAddress},
    {kSites, u"AccountWebSite", kSecure, IsServerAddress},
    {kSites, u"UserCenterSite", kSecure, IsServerAddress},
    {kSites, u"AppSite", kPlain, IsServerAddress},
    {kSites, u"RestorePage", u"https://127.0.0.1:8443/recover/", IsUrl},
    {kSites, u"MicroblogPage", u"http://127.0.0.1:8080/microblog/", IsUrl},
};
// Only the count is checked; each entry must still sit at its enum's position, because Read and
// ServerAddress both index by that value.
static_assert(std::size(kServerSettings) == static_cast<size_t>(ConfigFileManager::Server::Count));

// The public half of the key this build signs the sibling modules with.
const std::u16string kBuildPublisherKey(std::begin(kNimboBuildPublisherKey),
                                        std::end(kNimboBuildPublisherKey) - 1);

// In the order of ConfigFileManager::SharedKey.
const Setting kKeySettings[] = {
    {kKeys, u"ApplicationKey", u"5d1f0a3c9e", IsLowerHexKey<10>},
    {kKeys, u"ReportKey", u"lanternfishwebkey7788aabbccddeef", IsAsciiKey<32>},
    {kKeys, u"UserCenterSalt", u"Kq7uXc2Lm9Pz4Rt8W", IsAsciiKey<17>},
    {kKeys, u"NoticeSigningKey", u"8c3e5a71f09b4d26a1e7c5b3d9f20486", IsLowerHexKey<32>},
    {kKeys, u"PushDigestPrefix", u"OrbLoginPush2012", IsAsciiPrefix},
    {kKeys, u"LegacyCookieXorKey", u"o3b", IsAsciiKey<3>},
    {kKeys, u"Base64Alphabet", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
     IsBase64Alphabet},
    {kKeys, u"PublisherKey", kBuildPublisherKey.c_str(), IsPublisherKey},
    {kKeys, u"DefaultHeadPictures",
     u"bbca69cca126d9672fc6d3fe32a59f0a,8f02f5e21c8456b468fa3130ca826a8d", IsDigestList},
};
static_assert(std::size(kKeySettings) == static_cast<size_t>(ConfigFileManager::SharedKey::Count));

// In the order of ConfigFileManager::Timeout.
constexpr Setting kTimeoutSettings[] = {
    {kNetwork, u"ConnectTimeoutMs", u"20000", IsTimeout},
    {kNetwork, u"SendTimeoutMs", u"40000", IsTimeout},
    {kNetwork, u"ReceiveTimeoutMs", u"40000", IsTimeout},
    {kNetwork, u"OpenUrlTimeoutMs", u"20000", IsTimeout},
    {u"Login", u"LogoutWaitMs", u"60000", IsTimeout},
    {kNetwork, u"ExchangeDeadlineMs", u"600000", IsTimeout},
};
static_assert(std::size(kTimeoutSettings) ==
              static_cast<size_t>(ConfigFileManager::Timeout::Count));

constexpr Setting kSyncVtOffset = {kKeys, u"SyncVtOffset", u"7", IsInteger};
constexpr Setting kAccountWebDomain = {kSites, u"AccountWebDomain", u"127.0.0.1", IsDomain};
constexpr Setting kBrowserConfigPage = {kSites, u"BrowserConfigPage", u"nimbo://settings/",
                                        IsNonBlankText};
// IsAnyText accepts everything, an empty value included, so CaFile never falls back to its
// default.
constexpr Setting kCaFile = {kNetwork, u"CaFile", u"", IsAnyText};
constexpr Setting kAllowHttpFallback = {kNetwork, u"AllowHttpFallback", u"0", IsFlag};

// The setting's value in file, or its default when the key is missing or malformed.
std::u16string ReadSetting(const Setting& setting, const std::u16string& file) {
    // GetPrivateProfileStringW copies at most kValueChars - 1 characters plus a terminator and
    // returns how many it copied, so longer values arrive cut off.
    constexpr DWORD kValueChars = 4096;
    std::u16string value(kValueChars, u'\0');
    const DWORD length =
        GetPrivateProfileStringW(setting.section, setting.key, setting.defaultValue, value.data(),
                                 kValueChars, file.c_str());
    // Drops the unused zero characters so the check and the caller see exactly the copied text.
    value.resize(length);
    if (setting.check(value)) {
        return value;
    }
    DIAG_LOG(2, u"ConfigFileManager::Load失败，[%s]%s的值“%s”无效，改用默认值“%s”！",
             setting.section, setting.key, value.c_str(), setting.defaultValue);
    return setting.defaultValue;
}

// An address where a secret travels (its default speaks HTTPS) may name plain HTTP only when the
// configuration allows falling back to it; otherwise it is refused for the default.
std::u16string SecretsOverHttpsOnly(const Setting& setting, std::u16string address,
                                    bool allowHttpFallback) {
    const std::u16string_view defaultValue = setting.defaultValue;
    if (allowHttpFallback || !defaultValue.starts_with(u"https://") ||
        !address.starts_with(u"http://")) {
        return address;
    }
    DIAG_LOG(2,
             u"ConfigFileManager::Load失败，[%s]%s的地址“%s”不是HTTPS，AllowHttpFallback为0时"
             u"不能使用，改用默认值“%s”！",
             setting.section, setting.key, address.c_str(), setting.defaultValue);
    return setting.defaultValue;
}

std::u16string WithoutTrailingSlash(std::u16string address) {
    while (address.ends_with(u'/')) {
        address.pop_back();
    }
    return address;
}

int ToInt(const std::u16string& text) {
    int value = 0;
    // The result of ParseInt is ignored, so text that does not parse yields 0.
    ParseInt(text, value);
    return value;
}

template <typename Enum>
size_t IndexOf(Enum key) {
    // The enum's value is the index into both the tables and the Values arrays; Count lies past
    // the end, which at() in the accessors rejects with std::out_of_range.
    return static_cast<size_t>(key);
}

}  // namespace

ConfigFileManager& ConfigFileManager::Instance() {
    // A function-local static is initialised once, even when threads race to the first call.
    static ConfigFileManager instance(DefaultFile());
    return instance;
}

std::u16string ConfigFileManager::DefaultFile() {
    return CPluginPaths::DataFolder() + kFileName;
}

// Values are built in the initialiser, before any other thread can reach the object, so no lock is
// taken.
ConfigFileManager::ConfigFileManager(const std::u16string& file) : m_values(Read(file)) {}

void ConfigFileManager::Load(const std::u16string& file) {
    // Reading before locking keeps accessors returning the old values during file access; they
    // then see the whole new set at once.
    Values values = Read(file);
    std::lock_guard lock(m_mutex);
    m_values = std::move(values);
}

ConfigFileManager::Values ConfigFileManager::Read(const std::u16string& file) {
    Values values;
    // Read first because the server loop needs it to decide whether plain HTTP addresses may
    // stand.
    values.allowHttpFallback = ReadSetting(kAllowHttpFallback, file) == u"1";
    for (size_t i = 0; i < values.servers.size(); ++i) {
        std::u16string address = SecretsOverHttpsOnly(
            kServerSettings[i], ReadSetting(kServerSettings[i], file), values.allowHttpFallback);
        values.servers[i] =
            kServerSettings[i].check == IsServerAddress ? WithoutTrailingSlash(address) : address;
    }
    for (size_t i = 0; i < values.keys.size(); ++i) {
        // Every key form is ASCII, so its UTF-8 bytes are its characters.
        values.keys[i] = nimbo::WideToUtf8(ReadSetting(kKeySettings[i], file));
    }
    for (size_t i = 0; i < values.timeouts.size(); ++i) {
        values.timeouts[i] = ToInt(ReadSetting(kTimeoutSettings[i], file));
    }
    values.syncVtOffset = ToInt(ReadSetting(kSyncVtOffset, file));
    values.accountWebDomain = ReadSetting(kAccountWebDomain, file);
    values.browserConfigPage = ReadSetting(kBrowserConfigPage, file);
    values.caFile = ReadSetting(kCaFile, file);
    return values;
}

std::u16string ConfigFileManager::ServerAddress(Server server) const {
    std::lock_guard lock(m_mutex);
    return m_values.servers.at(IndexOf(server));
}

std::vector<std::u16string> ConfigFileManager::SyncServers() const {
    std::lock_guard lock(m_mutex);
    const auto first = m_values.servers.begin() + IndexOf(Server::SyncServer1);
    // Relies on SyncServer1 to SyncServer4 being adjacent in Server; the result holds exactly
    // those four addresses in that order.
    return std::vector<std::u16string>(first, first + 4);
}

std::string ConfigFileManager::Key(SharedKey key) const {
    std::lock_guard lock(m_mutex);
    return m_values.keys.at(IndexOf(key));
}

int ConfigFileManager::TimeoutMs(Timeout timeout) const {
    std::lock_guard lock(m_mutex);
    return m_values.timeouts.at(IndexOf(timeout));
}

int ConfigFileManager::SyncVtOffset() const {
    std::lock_guard lock(m_mutex);
    return m_values.syncVtOffset;
}

std::u16string ConfigFileManager::AccountWebDomain() const {
    std::lock_guard lock(m_mutex);
    return m_values.accountWebDomain;
}

std::u16string ConfigFileManager::BrowserConfigPage() const {
    std::lock_guard lock(m_mutex);
    return m_values.browserConfigPage;
}

std::u16string ConfigFileManager::CaFile() const {
    std::lock_guard lock(m_mutex);
    return m_values.caFile;
}

bool ConfigFileManager::AllowHttpFallback() const {
    std::lock_guard lock(m_mutex);
    return m_values.allowHttpFallback;
}
