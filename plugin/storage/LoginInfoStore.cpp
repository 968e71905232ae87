/*
 * Reads and writes account login records in login.ini under the data folder through the Windows
 * private-profile functions. [NowLogin] holds the current account, [General] application-wide
 * values, and every other section one saved account, normally named by its zid. A section is read
 * in a single call and parsed by SectionValues; a write merges the store's keys into the existing
 * entries and replaces the whole section, so keys the store does not know survive. The Q, T and QT
 * cookies are sealed for the current user with CryptProtectData and Base64-encoded. The class also
 * picks each account's data folder by MD5 keys and keeps the SyncLoginWeb flag in nimbo.ini.
 */
#include "storage/LoginInfoStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "common/Base64.h"
#include "common/Digest.h"
#include "common/PluginPaths.h"
#include "nimbo/Format.h"
#include "nimbo/Profile.h"
#include "nimbo/Protect.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"
#include "support/StatStore.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kNowLogin = u"NowLogin";
constexpr const char16_t* kGeneral = u"General";
// Buffer size in characters including the terminator, so a value read with it holds at most 259
// characters.
constexpr DWORD kTextChars = 260;
// Buffer sizes for the section-name list and for one section's contents; the API cuts anything
// longer.
constexpr DWORD kSectionNameChars = 32767;
constexpr DWORD kSectionChars = 32767;
// A sealed cookie is accepted up to this many bytes.
constexpr size_t kSealedBytes = 4096;
// Room for the Base64 text of the largest sealed cookie, so whatever is written reads back.
constexpr DWORD kCookieChars = (kSealedBytes + 2) / 3 * 4 + 1;

// Keys removed from [NowLogin] when its account is deleted.
constexpr const char16_t* kNowLoginAccountKeys[] = {u"NickName",
                                                    u"email",
                                                    u"NowUser",
                                                    u"UserType",
                                                    u"BindType",
                                                    u"Uid",
                                                    u"Zid",
                                                    u"IsSavePass",
                                                    u"QT",
                                                    u"Q",
                                                    u"T",
                                                    u"AppUserDataPath",
                                                    u"UserHeadPath",
                                                    u"UserHeadUrl",
                                                    u"HeadImageType",
                                                    u"UserMd5"};

// The output buffers of CryptProtectData and CryptUnprotectData have to be released with
// LocalFree.
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The UTF-16 path goes through UTF-8 on its way to std::filesystem.
fs::path PathOf(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

// Only blanks and tabs are removed: "  ab\t" becomes "ab", and a string of blanks becomes empty.
std::u16string Trimmed(const std::u16string& text) {
    const size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos) {
        return std::u16string();
    }
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

// Any non-zero value is written as "1", so 2 is stored as "1".
std::u16string Flag(int value) {
    return value != 0 ? u"1" : u"0";
}

std::u16string Decimal(int value) {
    return nimbo::FormatWide(u"%d", value);
}

// The values of one section as the private-profile readers give them: one pair of surrounding
// quotes dropped, cut to the reader's buffer; integers as decimal digits after an optional sign.
class SectionValues {
public:
    explicit SectionValues(std::vector<std::pair<std::u16string, std::u16string>> entries)
        : m_entries(std::move(entries)) {}

    // One pair of matching quotes is dropped: "abc" in double quotes becomes abc, while 'abc"
    // keeps its quotes. The result is then cut to bufferChars - 1 characters, as the API would
    // return it.
    std::u16string Text(std::u16string_view key, DWORD bufferChars) const {
        std::u16string value = Find(key).value_or(std::u16string());
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value.substr(0, bufferChars - 1);
    }

    // Only a missing or empty value gives defaultValue; strtol reads leading digits, so "12abc"
    // gives 12 and "x" gives 0.
    int Int(std::u16string_view key, int defaultValue) const {
        const std::string value = nimbo::WideToUtf8(Find(key).value_or(std::u16string()));
        return value.empty() ? defaultValue
                             : static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    }

private:
    // Keys match without regard to case, and the first match wins over later duplicates.
    std::optional<std::u16string> Find(std::u16string_view key) const {
        for (const auto& [name, value] : m_entries) {
            if (nimbo::CompareNoCase(name, key) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }

    std::vector<std::pair<std::u16string, std::u16string>> m_entries;
};

// The user's sealed form of the bytes and their terminating zero; false when sealing fails or the
// result is too large.
bool Seal(const std::string& bytes, std::string& sealed) {
    std::string plain = bytes;
    // The terminating zero is sealed too, so Unseal can cut the text at it.
    plain.push_back('\0');
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    DATA_BLOB out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        return false;
    }
    // From here on the output buffer is freed on every return.
    const std::unique_ptr<BYTE, LocalFreeDeleter> owned(out.pbData);
    // The size cap keeps the Base64 form within kCookieChars, so a written cookie always fits the
    // read buffer.
    if (out.cbData > kSealedBytes) {
        return false;
    }
    sealed.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    return true;
}

// The unsealed text up to its terminating zero; false for bytes that were not sealed for us.
bool Unseal(const std::string& sealed, std::string& text) {
    // DATA_BLOB takes a non-const pointer, so the input is copied first.
    std::string copy = sealed;
    DATA_BLOB in{static_cast<DWORD>(copy.size()), reinterpret_cast<BYTE*>(copy.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return false;
    }
    const std::unique_ptr<BYTE, LocalFreeDeleter> owned(out.pbData);
    const std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // Without a zero byte, find returns npos and all the bytes are kept.
    text = bytes.substr(0, bytes.find('\0'));
    return true;
}

// The application's usage counters are those of the first statistics store.
void SetUsageCounter(int number, int value) {
    CStatStore::First().SetCounter(number, value);
}

}  // namespace

// Uses the plugin's data folder, the given cache and the shared usage counters; the empty alphabet
// makes Base64Alphabet fall back to the shared configuration.
CLoginInfoStore::CLoginInfoStore(const CDataCacheInfo* cache)
    : CLoginInfoStore(
          Environment{CPluginPaths::DataFolder(), cache, SetUsageCounter, std::string()}) {}

CLoginInfoStore::CLoginInfoStore(Environment environment)
    : m_env(std::move(environment)), m_loginIni(m_env.dataFolder + u"login.ini") {}

int CLoginInfoStore::LoadLoginInfo(LoginInfoRecord& record, bool preferOwnSection) const {
    // A missing login.ini still returns 1 and leaves the record as it was.
    if (!LoginIniExists()) {
        return 1;
    }
    // [NowLogin] fills the record and IsAuto first; the account's own section can then overwrite
    // every field it reads, including sectionName, while isAuto keeps the [NowLogin] value.
    ReadSection(kNowLogin, record, &record.isAuto);
    if (preferOwnSection && !record.orbZid.empty() && HasSection(record.orbZid)) {
        ReadSection(record.orbZid, record);
    }
    return 1;
}

int CLoginInfoStore::SaveLoginInfo(const LoginInfoRecord& record, bool alsoOwnSection) const {
    // The read-only mark is removed first, because the write functions fail on a read-only file.
    ClearReadOnly();
    // IsLogined is "1" only for LoggedIn; every other status is stored as "0".
    bool written =
        WriteSection(kNowLogin, record,
                     {{u"IsAuto", Flag(record.isAuto)},
                      {u"IsLogined", Flag(record.loginStatus == LoginStatus::LoggedIn)}});
    if (alsoOwnSection) {
        // The own section is written even after the [NowLogin] write failed; either failure makes
        // the result 0.
        written = WriteSection(record.orbZid, record) && written;
    }
    return written ? 1 : 0;
}

// Records are appended to list without clearing it, in the file's section order.
int CLoginInfoStore::LoadLoginInfos(std::vector<LoginInfoRecord>& list) const {
    if (!LoginIniExists()) {
        return 1;
    }
    for (const std::u16string& section : SectionNames()) {
        if (nimbo::CompareNoCase(section, kNowLogin) == 0 ||
            nimbo::CompareNoCase(section, kGeneral) == 0) {
            continue;
        }
        LoginInfoRecord record;
        ReadSection(section, record);
        list.push_back(std::move(record));
    }
    return 1;
}

int CLoginInfoStore::SaveLoginInfos(const std::vector<LoginInfoRecord>& list) const {
    // Each record goes to the section named by its orbZid; the first failure returns 0, and
    // records before it stay written. An empty orbZid fails.
    for (const LoginInfoRecord& record : list) {
        ClearReadOnly();
        if (!WriteSection(record.orbZid, record)) {
            return 0;
        }
    }
    return 1;
}

int CLoginInfoStore::LoadSectionLoginInfo(const std::u16string& section,
                                          LoginInfoRecord& record) const {
    // Only an empty section name gives 0; a section that does not exist gives 1 and a record of
    // empty texts and default numbers.
    return ReadSection(section, record) ? 1 : 0;
}

int CLoginInfoStore::SaveSectionLoginInfo(const std::u16string& section,
                                          const LoginInfoRecord& record) const {
    ClearReadOnly();
    return WriteSection(section, record) ? 1 : 0;
}

int CLoginInfoStore::DeleteLoginInfo(const std::u16string& zid, bool alsoNowLogin) const {
    // An empty zid deletes nothing and counts as success.
    if (zid.empty()) {
        return 1;
    }
    ClearReadOnly();
    bool written = true;
    // [NowLogin] is cleared only when its Zid matches exactly, case included. A null value deletes
    // the key, and IsLogined is set to "0" rather than removed.
    if (alsoNowLogin && ReadText(kNowLogin, u"Zid") == zid) {
        for (const char16_t* key : kNowLoginAccountKeys) {
            written =
                WritePrivateProfileStringW(kNowLogin, key, nullptr, m_loginIni.c_str()) && written;
        }
        written = WriteText(kNowLogin, u"IsLogined", u"0") && written;
    }
    if (HasSection(zid)) {
        // A null key deletes the whole section. HasSection matches without regard to case.
        written = WritePrivateProfileStringW(zid.c_str(), nullptr, nullptr, m_loginIni.c_str()) &&
                  written;
    }
    return written ? 1 : 0;
}

int CLoginInfoStore::SaveLastLoginTime() const {
    using namespace std::chrono;
    // Seconds since the Unix epoch, written as decimal.
    const long long now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return WriteText(kGeneral, u"LastLoginTime2", nimbo::FormatWide(u"%lld", now)) ? 1 : 0;
}

int CLoginInfoStore::GetThirdAccount() const {
    return ReadInt(kGeneral, u"ThirdAccount", 0);
}

int CLoginInfoStore::SetThirdAccount(int value) const {
    return WriteText(kGeneral, u"ThirdAccount", Decimal(value)) ? 1 : 0;
}

int CLoginInfoStore::GetSyncLoginWeb() const {
    // Section FAV of nimbo.ini, not login.ini; a missing key reads as 0.
    return static_cast<int>(
        GetPrivateProfileIntW(u"FAV", u"SyncLoginWeb", 0, NimboIniPath().c_str()));
}

int CLoginInfoStore::SetSyncLoginWeb(int value) const {
    return WritePrivateProfileStringW(u"FAV", u"SyncLoginWeb", Decimal(value).c_str(),
                                      NimboIniPath().c_str())
               ? 1
               : 0;
}

std::u16string CLoginInfoStore::NimboIniPath() const {
    // The cache's app user data path wins when a cache is given; otherwise the file is in "data/"
    // under the data folder.
    const std::u16string folder =
        m_env.cache != nullptr ? m_env.cache->GetAppUserDataPath() : m_env.dataFolder + u"data/";
    return folder + u"nimbo.ini";
}

std::u16string CLoginInfoStore::FolderKey(const std::u16string& identifier) {
    // The folder name is the MD5 hex of the trimmed ANSI text; case is kept here, and
    // ChooseAccountDataFolder lowercases user names itself.
    return nimbo::Utf8ToWide(CDigest::Md5Hex(nimbo::WideToAnsi(Trimmed(identifier))));
}

std::u16string CLoginInfoStore::ZidFromQt(const std::u16string& qt) {
    // The zid sits between "zid%3D" and the next "%26" in the percent-encoded QT text:
    // "a%26zid%3D123%26b" gives "123". Without a closing "%26" the result is empty.
    static constexpr std::u16string_view kStart = u"zid%3D";
    const size_t start = qt.find(kStart);
    if (start == std::u16string::npos) {
        return std::u16string();
    }
    const size_t from = start + kStart.size();
    const size_t end = qt.find(u"%26", from);
    return end == std::u16string::npos ? std::u16string() : qt.substr(from, end - from);
}

bool CLoginInfoStore::ChooseAccountDataFolder(LoginInfoRecord& record, bool create) const {
    // Indexed by account type; only types 2 to 4 use a suffix, every other type uses none.
    static constexpr const char16_t* kSuffixes[] = {u"", u"", u"_sina", u"_renren", u"_mail"};
    // Type 5 has no name key and needs a zid; with neither key nothing is chosen and false is
    // returned.
    const bool hasNameKey = record.accountType != 5;
    const bool hasZidKey = !record.orbZid.empty();
    if (!hasNameKey && !hasZidKey) {
        return false;
    }
    std::u16string nameKey;
    if (hasNameKey) {
        const int type = record.accountType;
        const char16_t* suffix = type >= 2 && type <= 4 ? kSuffixes[type] : u"";
        // Example: type 3 with user name " Bob " gives the MD5 hex of "bob" followed by the type-3
        // suffix.
        nameKey = FolderKey(nimbo::ToLowerCase(Trimmed(record.userName)) + suffix);
    }
    const std::u16string zidKey = hasZidKey ? FolderKey(record.orbZid) : std::u16string();
    const std::u16string nameFolder = m_env.dataFolder + nameKey + u"/";
    const std::u16string zidFolder = m_env.dataFolder + zidKey + u"/";
    std::error_code error;
    // Errors are ignored, so a failing check reads as no folder.
    const bool nameFolderExists = hasNameKey && fs::is_directory(PathOf(nameFolder), error);
    const bool zidFolderExists = hasZidKey && fs::is_directory(PathOf(zidFolder), error);
    bool useZid = false;
    // With an existing name folder, the zid folder is used only if it also exists and holds no
    // entry named after the name key. With no name folder, the zid folder is used whenever a zid
    // is known.
    if (nameFolderExists) {
        useZid = zidFolderExists && !fs::exists(PathOf(zidFolder + nameKey), error);
    } else {
        useZid = hasZidKey;
    }
    const std::u16string& folder = useZid ? zidFolder : nameFolder;
    record.appUserDataPath = folder;
    record.userMd5 = useZid ? zidKey : nameKey;
    record.userHeadPath = folder + u"HeadImage.jpg";
    if (create) {
        // Creation errors are ignored, and the result is true whatever happens here.
        fs::create_directories(PathOf(folder), error);
    }
    return true;
}

bool CLoginInfoStore::ReadSection(const std::u16string& section, LoginInfoRecord& record,
                                  int* isAuto) const {
    if (section.empty()) {
        return false;
    }
    // One read of the file, so that a save in between cannot mix two versions of the account.
    const SectionValues values(ReadEntries(section));
    // Every field is overwritten, so a missing key clears what the record held before.
    record.sectionName = section;
    record.nickName = values.Text(u"NickName", kTextChars);
    record.email = values.Text(u"email", kTextChars);
    const std::u16string nowUser = values.Text(u"NowUser", kTextChars);
    // The user name falls back from NowUser to NickName to email.
    record.userName = !nowUser.empty()           ? nowUser
                      : !record.nickName.empty() ? record.nickName
                                                 : record.email;
    // A missing UserType or BindType reads as 1.
    record.accountType = values.Int(u"UserType", 1);
    record.bindType = values.Int(u"BindType", 1);
    record.uid = values.Text(u"Uid", kTextChars);
    record.orbZid = values.Text(u"Zid", kTextChars);
    // Cookies use the larger buffer so the Base64 of a sealed cookie reads back whole.
    record.t = ReadCookie(values.Text(u"T", kCookieChars));
    record.q = ReadCookie(values.Text(u"Q", kCookieChars));
    record.qt = ReadCookie(values.Text(u"QT", kCookieChars));
    // IsSavePass counts only when a QT cookie was read; otherwise it is 0.
    record.isSavePass = record.qt.empty() ? 0 : values.Int(u"IsSavePass", 0);
    // A missing Zid is recovered from the QT cookie when one is present.
    if (!record.qt.empty() && record.orbZid.empty()) {
        record.orbZid = ZidFromQt(record.qt);
    }
    record.appUserDataPath = values.Text(u"AppUserDataPath", kTextChars);
    record.userHeadPath = values.Text(u"UserHeadPath", kTextChars);
    record.userHeadUrl = values.Text(u"UserHeadUrl", kTextChars);
    record.userMd5 = values.Text(u"UserMd5", kTextChars);
    if (isAuto != nullptr) {
        *isAuto = values.Int(u"IsAuto", 1);
    }
    return true;
}

// The account keys, and extra after them, replace their values in the section in one write of
// the file; keys of the section that the store does not know stay as they are.
bool CLoginInfoStore::WriteSection(const std::u16string& section, const LoginInfoRecord& record,
                                   const std::vector<Entry>& extra) const {
    // An empty section name, such as a record without a zid, writes nothing and fails.
    if (section.empty()) {
        return false;
    }
    // A cookie reaches the disk sealed or not at all: without sealing the account is saved
    // without its cookies and asks for the password next time.
    std::u16string sealedQt;
    std::u16string sealedQ;
    std::u16string sealedT;
    bool savePass = record.isSavePass != 0;
    // If any of the three cookies cannot be sealed, all three are dropped and IsSavePass is stored
    // as 0. SealCookie accepts an empty cookie.
    if (savePass && !(SealCookie(record.qt, sealedQt) && SealCookie(record.q, sealedQ) &&
                      SealCookie(record.t, sealedT))) {
        DIAG_LOG(2, u"CLoginInfoStore::WriteSection失败，Cookie无法加密，帐号[%s]不保存Cookie！",
                 section.c_str());
        savePass = false;
        sealedQt.clear();
        sealedQ.clear();
        sealedT.clear();
    }
    // With IsSavePass 0 the cookie keys are still written, empty, which removes any cookie stored
    // before.
    std::vector<Entry> entries = {
        {u"NickName", record.nickName},
        {u"email", record.email},
        {u"NowUser", record.userName},
        {u"UserType", Decimal(record.accountType)},
        {u"BindType", Decimal(record.bindType)},
        {u"Uid", record.uid},
        {u"Zid", record.orbZid},
        {u"IsSavePass", Flag(savePass)},
        {u"QT", sealedQt},
        {u"Q", sealedQ},
        {u"T", sealedT},
        {u"AppUserDataPath", record.appUserDataPath},
        {u"UserHeadPath", record.userHeadPath},
        {u"UserHeadUrl", record.userHeadUrl},
        {u"UserMd5", record.userMd5},
    };
    // extra comes after the account keys; ReplaceEntries applies them in order, so an extra key
    // with the name of an account key wins.
    entries.insert(entries.end(), extra.begin(), extra.end());
    return ReplaceEntries(section, entries);
}

bool CLoginInfoStore::ReplaceEntries(const std::u16string& section,
                                     const std::vector<Entry>& entries) const {
    // The file is created first so the section write has a file with owner-only rights.
    EnsureLoginIni();
    std::vector<Entry> merged = ReadEntries(section);
    for (const Entry& entry : entries) {
        // An existing key is matched without regard to case and keeps its spelling; keys not
        // present are appended at the end.
        const auto same = std::find_if(merged.begin(), merged.end(), [&](const Entry& kept) {
            return nimbo::CompareNoCase(kept.first, entry.first) == 0;
        });
        if (same != merged.end()) {
            same->second = entry.second;
        } else {
            merged.push_back(entry);
        }
    }
    // The section is rebuilt as key=value strings, each ending in a zero, with a second zero after
    // the last one, as WritePrivateProfileSectionW expects.
    std::u16string list;
    for (const auto& [key, value] : merged) {
        list += key + u"=" + value + u'\0';
    }
    list += u'\0';
    return WritePrivateProfileSectionW(section.c_str(), list.c_str(), m_loginIni.c_str()) != FALSE;
}

std::vector<CLoginInfoStore::Entry> CLoginInfoStore::ReadEntries(
    const std::u16string& section) const {
    std::u16string buffer(kSectionChars, u'\0');
    const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), kSectionChars,
                                                   m_loginIni.c_str());
    std::vector<Entry> entries;
    // Each zero-ended line is split at its first '=', so a value may itself contain '='; lines
    // without '=' are left out and are not written back by ReplaceEntries.
    for (size_t at = 0; at < length;) {
        const size_t end = buffer.find(u'\0', at);
        const std::u16string entry = buffer.substr(at, end - at);
        const size_t equals = entry.find(u'=');
        if (equals != std::u16string::npos) {
            entries.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
        at = end + 1;
    }
    return entries;
}

std::u16string CLoginInfoStore::ReadText(const std::u16string& section, const char16_t* key) const {
    char16_t buffer[kTextChars] = {};
    const DWORD length =
        GetPrivateProfileStringW(section.c_str(), key, u"", buffer, kTextChars, m_loginIni.c_str());
    // The returned length excludes the terminator; a missing key gives empty text.
    return std::u16string(buffer, length);
}

int CLoginInfoStore::ReadInt(const std::u16string& section, const char16_t* key,
                             int defaultValue) const {
    return static_cast<int>(
        GetPrivateProfileIntW(section.c_str(), key, defaultValue, m_loginIni.c_str()));
}

bool CLoginInfoStore::WriteText(const std::u16string& section, const char16_t* key,
                                const std::u16string& value) const {
    EnsureLoginIni();
    return WritePrivateProfileStringW(section.c_str(), key, value.c_str(), m_loginIni.c_str()) !=
           FALSE;
}

// Bad Base64 or an empty result gives an empty cookie.
std::u16string CLoginInfoStore::ReadCookie(const std::u16string& value) const {
    std::string decoded;
    if (!CBase64(Base64Alphabet()).Decode(nimbo::WideToAnsi(value), decoded) || decoded.empty()) {
        return std::u16string();
    }
    std::string text;
    // Bytes that do not unseal are used as they are, so cookies stored unsealed still load.
    if (!Unseal(decoded, text)) {
        text = decoded;
    }
    std::u16string wide = nimbo::AnsiToWide(text);
    // A leading U+FEFF byte-order mark is dropped.
    if (!wide.empty() && wide.front() == u'\xFEFF') {
        wide.erase(0, 1);
    }
    return wide;
}

// Counter 46 tells how the last cookie went: 1 sealed, 2 not sealable (and not written).
bool CLoginInfoStore::SealCookie(const std::u16string& value, std::u16string& text) const {
    const std::string ansi = nimbo::WideToAnsi(value);
    text.clear();
    // An empty cookie counts as sealed, gives empty text and leaves the counter untouched.
    if (ansi.empty()) {
        return true;
    }
    std::string sealed;
    const bool isSealed = Seal(ansi, sealed);
    if (m_env.setCounter) {
        // Set once per non-empty cookie, so after a whole record the counter reflects the last one
        // sealed.
        m_env.setCounter(kCookieProtectionCounter, isSealed ? kCookieSealed : kCookiePlain);
    }
    if (isSealed) {
        text = nimbo::AnsiToWide(CBase64(Base64Alphabet()).Encode(sealed));
    }
    return isSealed;
}

std::vector<std::u16string> CLoginInfoStore::SectionNames() const {
    std::u16string buffer(kSectionNameChars, u'\0');
    const DWORD length =
        GetPrivateProfileSectionNamesW(buffer.data(), kSectionNameChars, m_loginIni.c_str());
    std::vector<std::u16string> names;
    for (size_t at = 0; at < length;) {
        const size_t end = buffer.find(u'\0', at);
        // The list ends with an empty name, and the loop stops there or at the returned length.
        if (end == at || end == std::u16string::npos || end > length) {
            break;
        }
        names.push_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

bool CLoginInfoStore::HasSection(const std::u16string& section) const {
    // Reads the whole list of names on each call.
    for (const std::u16string& name : SectionNames()) {
        if (nimbo::CompareNoCase(name, section) == 0) {
            return true;
        }
    }
    return false;
}

bool CLoginInfoStore::LoginIniExists() const {
    std::error_code error;
    // A failed check counts as no file.
    return fs::is_regular_file(PathOf(m_loginIni), error);
}

void CLoginInfoStore::EnsureLoginIni() const {
    if (LoginIniExists()) {
        return;
    }
    const fs::path path = PathOf(m_loginIni);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // "x": never opens a file another writer made meanwhile.
    const std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "wx"));
    // Only the call that created the file sets its rights; the handle closes at the end of scope,
    // leaving an empty file for the profile functions to fill.
    if (file != nullptr) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, error);
    }
}

void CLoginInfoStore::ClearReadOnly() const {
    std::error_code error;
    // A missing file is left alone, and errors are ignored.
    if (LoginIniExists()) {
        fs::permissions(PathOf(m_loginIni), fs::perms::owner_write, fs::perm_options::add, error);
    }
}

std::string CLoginInfoStore::Base64Alphabet() const {
    // A non-empty alphabet from the environment wins; otherwise the shared configuration supplies
    // it.
    if (!m_env.base64Alphabet.empty()) {
        return m_env.base64Alphabet;
    }
    return ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::Base64Alphabet);
}
