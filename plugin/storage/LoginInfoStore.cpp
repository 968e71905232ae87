#include "storage/LoginInfoStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "PluginApplication.h"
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
constexpr DWORD kTextChars = 260;
constexpr DWORD kSectionNameChars = 32767;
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

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

fs::path PathOf(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

std::u16string Trimmed(const std::u16string& text) {
    const size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos) {
        return std::u16string();
    }
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

std::u16string Flag(int value) {
    return value != 0 ? u"1" : u"0";
}

std::u16string Decimal(int value) {
    return nimbo::FormatWide(u"%d", value);
}

// "zid%3D" ... "%26" inside the combined cookie text; empty when either marker is missing.
std::u16string ZidFromQt(const std::u16string& qt) {
    static constexpr std::u16string_view kStart = u"zid%3D";
    const size_t start = qt.find(kStart);
    if (start == std::u16string::npos) {
        return std::u16string();
    }
    const size_t from = start + kStart.size();
    const size_t end = qt.find(u"%26", from);
    return end == std::u16string::npos ? std::u16string() : qt.substr(from, end - from);
}

// The user's sealed form of the bytes and their terminating zero; false when sealing fails or the
// result is too large.
bool Seal(const std::string& bytes, std::string& sealed) {
    std::string plain = bytes;
    plain.push_back('\0');
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        return false;
    }
    const std::unique_ptr<BYTE, LocalFreeDeleter> owned(out.pbData);
    if (out.cbData > kSealedBytes) {
        return false;
    }
    sealed.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    return true;
}

// The unsealed text up to its terminating zero; false for bytes that were not sealed for us.
bool Unseal(const std::string& sealed, std::string& text) {
    std::string copy = sealed;
    DATA_BLOB in{static_cast<DWORD>(copy.size()), reinterpret_cast<BYTE*>(copy.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return false;
    }
    const std::unique_ptr<BYTE, LocalFreeDeleter> owned(out.pbData);
    const std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
    text = bytes.substr(0, bytes.find('\0'));
    return true;
}

// The application's usage counters are those of the first statistics store.
void SetUsageCounter(int number, int value) {
    CStatStore::First().SetCounter(number, value);
}

}  // namespace

CLoginInfoStore::CLoginInfoStore(CPluginApplication* app)
    : CLoginInfoStore(Environment{CPluginPaths::DataFolder(),
                                  app != nullptr ? &app->GetDataCache() : nullptr, SetUsageCounter,
                                  std::string()}) {}

CLoginInfoStore::CLoginInfoStore(Environment environment)
    : m_env(std::move(environment)), m_loginIni(m_env.dataFolder + u"login.ini") {}

int CLoginInfoStore::LoadLoginInfo(LoginInfoRecord& record, bool preferOwnSection) const {
    if (!LoginIniExists()) {
        return 1;
    }
    ReadSection(kNowLogin, record);
    record.isAuto = ReadInt(kNowLogin, u"IsAuto", 1);
    if (preferOwnSection && !record.orbZid.empty() && HasSection(record.orbZid)) {
        ReadSection(record.orbZid, record);
    }
    return 1;
}

int CLoginInfoStore::SaveLoginInfo(const LoginInfoRecord& record, bool alsoOwnSection) const {
    ClearReadOnly();
    bool written = WriteSection(kNowLogin, record);
    written = WriteText(kNowLogin, u"IsAuto", Flag(record.isAuto)) && written;
    written = WriteText(kNowLogin, u"IsLogined", Flag(record.loginStatus == 2)) && written;
    if (alsoOwnSection) {
        written = WriteSection(record.orbZid, record) && written;
    }
    return written ? 1 : 0;
}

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
    return ReadSection(section, record) ? 1 : 0;
}

int CLoginInfoStore::SaveSectionLoginInfo(const std::u16string& section,
                                          const LoginInfoRecord& record) const {
    ClearReadOnly();
    return WriteSection(section, record) ? 1 : 0;
}

int CLoginInfoStore::DeleteLoginInfo(const std::u16string& zid, bool alsoNowLogin) const {
    if (zid.empty()) {
        return 1;
    }
    ClearReadOnly();
    bool written = true;
    if (alsoNowLogin && ReadText(kNowLogin, u"Zid") == zid) {
        for (const char16_t* key : kNowLoginAccountKeys) {
            written =
                WritePrivateProfileStringW(kNowLogin, key, nullptr, m_loginIni.c_str()) && written;
        }
        written = WriteText(kNowLogin, u"IsLogined", u"0") && written;
    }
    if (HasSection(zid)) {
        written = WritePrivateProfileStringW(zid.c_str(), nullptr, nullptr, m_loginIni.c_str()) &&
                  written;
    }
    return written ? 1 : 0;
}

int CLoginInfoStore::SaveLastLoginTime() const {
    using namespace std::chrono;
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
    const std::u16string folder =
        m_env.cache != nullptr ? m_env.cache->GetAppUserDataPath() : m_env.dataFolder + u"data/";
    return folder + u"nimbo.ini";
}

std::u16string CLoginInfoStore::FolderKey(const std::u16string& identifier) {
    return nimbo::Utf8ToWide(CDigest::Md5Hex(nimbo::WideToAnsi(Trimmed(identifier))));
}

bool CLoginInfoStore::ChooseAccountDataFolder(LoginInfoRecord& record, bool create) const {
    static constexpr const char16_t* kSuffixes[] = {u"", u"", u"_sina", u"_renren", u"_mail"};
    const bool hasNameKey = record.accountType != 5;
    const bool hasZidKey = !record.orbZid.empty();
    if (!hasNameKey && !hasZidKey) {
        return false;
    }
    std::u16string nameKey;
    if (hasNameKey) {
        const int type = record.accountType;
        const char16_t* suffix = type >= 2 && type <= 4 ? kSuffixes[type] : u"";
        nameKey = FolderKey(nimbo::ToLowerCase(Trimmed(record.userName)) + suffix);
    }
    const std::u16string zidKey = hasZidKey ? FolderKey(record.orbZid) : std::u16string();
    const std::u16string nameFolder = m_env.dataFolder + nameKey + u"/";
    const std::u16string zidFolder = m_env.dataFolder + zidKey + u"/";
    std::error_code error;
    const bool nameFolderExists = hasNameKey && fs::is_directory(PathOf(nameFolder), error);
    const bool zidFolderExists = hasZidKey && fs::is_directory(PathOf(zidFolder), error);
    bool useZid = false;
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
        fs::create_directories(PathOf(folder), error);
    }
    return true;
}

bool CLoginInfoStore::ReadSection(const std::u16string& section, LoginInfoRecord& record) const {
    if (section.empty()) {
        return false;
    }
    record.sectionName = section;
    record.nickName = ReadText(section, u"NickName");
    record.email = ReadText(section, u"email");
    const std::u16string nowUser = ReadText(section, u"NowUser");
    record.userName = !nowUser.empty()           ? nowUser
                      : !record.nickName.empty() ? record.nickName
                                                 : record.email;
    record.accountType = ReadInt(section, u"UserType", 1);
    record.bindType = ReadInt(section, u"BindType", 1);
    record.uid = ReadText(section, u"Uid");
    record.orbZid = ReadText(section, u"Zid");
    record.t = ReadCookie(section, u"T");
    record.q = ReadCookie(section, u"Q");
    record.qt = ReadCookie(section, u"QT");
    record.isSavePass = record.qt.empty() ? 0 : ReadInt(section, u"IsSavePass", 0);
    if (!record.qt.empty() && record.orbZid.empty()) {
        record.orbZid = ZidFromQt(record.qt);
    }
    record.appUserDataPath = ReadText(section, u"AppUserDataPath");
    record.userHeadPath = ReadText(section, u"UserHeadPath");
    record.userHeadUrl = ReadText(section, u"UserHeadUrl");
    record.userMd5 = ReadText(section, u"UserMd5");
    return true;
}

bool CLoginInfoStore::WriteSection(const std::u16string& section,
                                   const LoginInfoRecord& record) const {
    if (section.empty()) {
        return false;
    }
    // A cookie reaches the disk sealed or not at all: without sealing the account is saved
    // without its cookies and asks for the password next time.
    std::u16string sealedQt;
    std::u16string sealedQ;
    std::u16string sealedT;
    bool savePass = record.isSavePass != 0;
    if (savePass && !(SealCookie(record.qt, sealedQt) && SealCookie(record.q, sealedQ) &&
                      SealCookie(record.t, sealedT))) {
        DIAG_LOG(2, u"CLoginInfoStore::WriteSection失败，Cookie无法加密，帐号[%s]不保存Cookie！",
                 section.c_str());
        savePass = false;
        sealedQt.clear();
        sealedQ.clear();
        sealedT.clear();
    }
    bool written = true;
    written = WriteText(section, u"NickName", record.nickName) && written;
    written = WriteText(section, u"email", record.email) && written;
    written = WriteText(section, u"NowUser", record.userName) && written;
    written = WriteText(section, u"UserType", Decimal(record.accountType)) && written;
    written = WriteText(section, u"BindType", Decimal(record.bindType)) && written;
    written = WriteText(section, u"Uid", record.uid) && written;
    written = WriteText(section, u"Zid", record.orbZid) && written;
    written = WriteText(section, u"IsSavePass", Flag(savePass)) && written;
    written = WriteText(section, u"QT", sealedQt) && written;
    written = WriteText(section, u"Q", sealedQ) && written;
    written = WriteText(section, u"T", sealedT) && written;
    written = WriteText(section, u"AppUserDataPath", record.appUserDataPath) && written;
    written = WriteText(section, u"UserHeadPath", record.userHeadPath) && written;
    written = WriteText(section, u"UserHeadUrl", record.userHeadUrl) && written;
    written = WriteText(section, u"UserMd5", record.userMd5) && written;
    return written;
}

std::u16string CLoginInfoStore::ReadText(const std::u16string& section, const char16_t* key) const {
    char16_t buffer[kTextChars] = {};
    const DWORD length =
        GetPrivateProfileStringW(section.c_str(), key, u"", buffer, kTextChars, m_loginIni.c_str());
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

std::u16string CLoginInfoStore::ReadCookie(const std::u16string& section,
                                           const char16_t* key) const {
    std::u16string value(kCookieChars, u'\0');
    value.resize(GetPrivateProfileStringW(section.c_str(), key, u"", value.data(), kCookieChars,
                                          m_loginIni.c_str()));
    std::string decoded;
    if (!CBase64(Base64Alphabet()).Decode(nimbo::WideToAnsi(value), decoded) || decoded.empty()) {
        return std::u16string();
    }
    std::string text;
    if (!Unseal(decoded, text)) {
        text = decoded;
    }
    std::u16string wide = nimbo::AnsiToWide(text);
    if (!wide.empty() && wide.front() == u'\xFEFF') {
        wide.erase(0, 1);
    }
    return wide;
}

// Counter 46 tells how the last cookie went: 1 sealed, 2 not sealable (and not written).
bool CLoginInfoStore::SealCookie(const std::u16string& value, std::u16string& text) const {
    const std::string ansi = nimbo::WideToAnsi(value);
    text.clear();
    if (ansi.empty()) {
        return true;
    }
    std::string sealed;
    const bool isSealed = Seal(ansi, sealed);
    if (m_env.setCounter) {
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
        if (end == at || end == std::u16string::npos || end > length) {
            break;
        }
        names.push_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

bool CLoginInfoStore::HasSection(const std::u16string& section) const {
    for (const std::u16string& name : SectionNames()) {
        if (nimbo::CompareNoCase(name, section) == 0) {
            return true;
        }
    }
    return false;
}

bool CLoginInfoStore::LoginIniExists() const {
    std::error_code error;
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
    if (file != nullptr) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, error);
    }
}

void CLoginInfoStore::ClearReadOnly() const {
    std::error_code error;
    if (LoginIniExists()) {
        fs::permissions(PathOf(m_loginIni), fs::perms::owner_write, fs::perm_options::add, error);
    }
}

std::string CLoginInfoStore::Base64Alphabet() const {
    if (!m_env.base64Alphabet.empty()) {
        return m_env.base64Alphabet;
    }
    return ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::Base64Alphabet);
}
