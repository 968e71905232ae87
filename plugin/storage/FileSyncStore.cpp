/*
 * Keeps one account's backup bookkeeping in an INI file through the Windows private-profile
 * functions, with one section per category. Every method turns the category number into a section
 * name and then reads or writes single keys, so the object holds only the file path between calls.
 * Load and Save move a whole FileSyncRecord, percent-decoding param on read and encoding it on
 * write. MarkSynced, RecordUpload and the MD5 helpers change only the keys their event touches.
 * GetLatestBackupTime merges three categories of a store opened on the account's data folder with
 * a time mark written by the notification program.
 */
#include "storage/FileSyncStore.h"

#include <algorithm>
#include <ctime>

#include "common/LocalFile.h"
#include "common/UrlEncode.h"
#include "nimbo/Format.h"
#include "nimbo/Paths.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "storage/LoginInfoRecord.h"
#include "support/UnixTime.h"
#include "tasks/PackedFile.h"

namespace {

// Key names shared by Load, Save and the event methods; renaming one leaves the values already on
// disk unreachable.
constexpr const char16_t* kLastServerMd5 = u"LastServerMd5";
constexpr const char16_t* kLocalMd5 = u"LocalMd5";
constexpr const char16_t* kLastSyncTime = u"LastSyncTime";
constexpr const char16_t* kLastUploadTime = u"LastUploadTime";
constexpr const char16_t* kParam = u"param";
constexpr const char16_t* kUploadError = u"UploadError";

// The categories whose uploads count as a backup of the account.
constexpr int32_t kFavorites = 2;
constexpr int32_t kOptions = 100;
constexpr int32_t kPasswords = 5;

// The section name is the category in decimal, so category 100 is stored in section [100].
std::u16string SectionOf(int32_t category) {
    return nimbo::FormatWide(u"%d", category);
}

std::u16string Decimal(long long value) {
    return nimbo::FormatWide(u"%lld", value);
}

// "yyyy-mm-dd hh:mm" at the start of the notification program's upload mark, as local time.
int64_t ReadNotifierUploadTime(const std::u16string& file) {
    std::string text;
    // At most 4096 bytes are read. A missing file or one shorter than the 16 characters of the
    // pattern yields 0, which counts as no time known.
    if (!CLocalFile::Read(file, text, 4096) || text.size() < 16) {
        return 0;
    }
    std::tm local{};
    // Digits are taken at fixed offsets, so the separators at offsets 4, 7, 10 and 13 are skipped,
    // not checked.
    const auto number = [&text](size_t at, size_t digits) {
        return static_cast<int>(CUnixTime::Parse(nimbo::AnsiToWide(text.substr(at, digits))));
    };
    // struct tm counts years from 1900 and months from 0, hence the corrections; month text "01"
    // becomes tm_mon 0.
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(5, 2) - 1;
    local.tm_mday = number(8, 2);
    local.tm_hour = number(11, 2);
    local.tm_min = number(14, 2);
    // -1 lets mktime decide whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    // mktime gives -1 for a time it cannot represent; that and any other negative result become 0.
    return time < 0 ? 0 : static_cast<int64_t>(time);
}

// Account types 2 and 3 put a prefix before the identifier in the notifier's folder name; every
// other type uses the bare identifier.
std::u16string NotifierFolderPrefix(int32_t accountType) {
    switch (accountType) {
        case 2:
            return u"Sina_";
        case 3:
            return u"Renren_";
        default:
            return u"";
    }
}

}  // namespace

// The file name is appended without a separator, which is why the folder must end with '/'.
CFileSyncStore::CFileSyncStore(std::u16string folder) : m_file(std::move(folder) + kFileName) {}

std::u16string CFileSyncStore::ReadText(const std::u16string& section, const char16_t* key) const {
    // kLongestText + 1 characters leave room for the terminator. The API returns the count copied
    // without it, so the resize drops the unused zeros, and longer values come back cut to 259
    // characters.
    std::u16string value(kLongestText + 1, u'\0');
    value.resize(GetPrivateProfileStringW(section.c_str(), key, u"", value.data(),
                                          static_cast<DWORD>(value.size()), m_file.c_str()));
    return value;
}

bool CFileSyncStore::WriteText(const std::u16string& section, const char16_t* key,
                               const std::u16string& value) const {
    return WritePrivateProfileStringW(section.c_str(), key, value.c_str(), m_file.c_str()) != FALSE;
}

void CFileSyncStore::WriteNow(const std::u16string& section, const char16_t* key) const {
    WriteText(section, key, Decimal(CUnixTime::Now()));
}

std::string CFileSyncStore::DecodeParam(std::string_view text) {
    std::string plain(text);
    // Example: in "a+b%2" the '%' is at index 3 and 3 + 2 >= 5, so the text becomes "a+b" before
    // decoding.
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == '%' && i + 2 >= plain.size()) {
            plain.resize(i);
            break;
        }
    }
    // '+' turns into a blank before percent decoding, so an encoded "%2B" still yields a literal
    // '+'.
    std::replace(plain.begin(), plain.end(), '+', ' ');
    return UrlDecode(plain);
}

FileSyncRecord CFileSyncStore::Load(int32_t category) const {
    const std::u16string section = SectionOf(category);
    FileSyncRecord record;
    record.fileType = category;
    record.lastServerMd5 = ReadText(section, kLastServerMd5);
    record.localMd5 = ReadText(section, kLocalMd5);
    record.lastSyncTime = CUnixTime::Parse(ReadText(section, kLastSyncTime));
    record.lastUploadTime = CUnixTime::Parse(ReadText(section, kLastUploadTime));
    // The stored text is percent-encoded ANSI; it is narrowed, decoded and widened back, the
    // reverse of Save.
    record.param = nimbo::AnsiToWide(DecodeParam(nimbo::WideToAnsi(ReadText(section, kParam))));
    // A missing UploadError reads as 0, the same value a failed upload leaves.
    record.uploadError = static_cast<int32_t>(
        GetPrivateProfileIntW(section.c_str(), kUploadError, 0, m_file.c_str()));
    return record;
}

bool CFileSyncStore::Save(int32_t category, const FileSyncRecord& record) const {
    const std::u16string section = SectionOf(category);
    const std::u16string param =
        nimbo::AnsiToWide(UrlEncode(nimbo::WideToAnsi(record.param), kLongestEncodedParam));
    // Each write comes before the &&, so a failed key does not skip the later ones; written only
    // records whether all of them succeeded.
    bool written = WriteText(section, kLastServerMd5, record.lastServerMd5);
    written = WriteText(section, kLocalMd5, record.localMd5) && written;
    written = WriteText(section, kLastSyncTime, Decimal(record.lastSyncTime)) && written;
    written = WriteText(section, kLastUploadTime, Decimal(record.lastUploadTime)) && written;
    return WriteText(section, kParam, param) && written;
}

void CFileSyncStore::MarkSynced(int32_t category, const std::u16string* serverMd5) const {
    const std::u16string section = SectionOf(category);
    // A null serverMd5 keeps the stored LastServerMd5 and only refreshes LastSyncTime.
    if (serverMd5 != nullptr) {
        WriteText(section, kLastServerMd5, *serverMd5);
    }
    WriteNow(section, kLastSyncTime);
}

void CFileSyncStore::SetLocalMd5(int32_t category, const std::u16string& md5) const {
    WriteText(SectionOf(category), kLocalMd5, md5);
}

void CFileSyncStore::RecordUpload(int32_t category, bool success,
                                  const std::u16string* serverMd5) const {
    const std::u16string section = SectionOf(category);
    // A failed upload changes no time or MD5, so LastUploadTime keeps the last success that
    // GetLatestBackupTime reports.
    if (success) {
        if (serverMd5 != nullptr) {
            WriteText(section, kLastServerMd5, *serverMd5);
        }
        WriteNow(section, kLastUploadTime);
        WriteNow(section, kLastSyncTime);
    }
    WriteText(section, kUploadError, Decimal(success ? 1 : 0));
}

int CFileSyncStore::ValidByLocalMd5(int32_t category, const std::u16string& dataFile) const {
    const std::string md5 = CPackedFile::PackedMd5(dataFile);
    // && short-circuits, so an empty MD5 (missing or unpackable file) gives 0 without reading the
    // INI file.
    return !md5.empty() && nimbo::AnsiToWide(md5) == ReadText(SectionOf(category), kLocalMd5) ? 1
                                                                                              : 0;
}

void CFileSyncStore::UpdateByLocalMd5(int32_t category, const std::u16string& dataFile) const {
    const std::string md5 = CPackedFile::PackedMd5(dataFile);
    // An empty MD5 leaves the stored LocalMd5 as it was rather than clearing it.
    if (!md5.empty()) {
        SetLocalMd5(category, nimbo::AnsiToWide(md5));
    }
}

int64_t CFileSyncStore::GetLatestBackupTime(const LoginInfoRecord& account) {
    const CFileSyncStore store(account.appUserDataPath);
    int64_t latest = store.Load(kFavorites).lastUploadTime;
    const std::u16string mark = nimbo::GetAppDataFolder() + u"/OrbNotify/Data/User/" +
                                NotifierFolderPrefix(account.accountType) + account.orbZid +
                                u"/Duvozozovi.upload";
    // Each source gives 0 when unknown, so max picks only among real times, and the result stays 0
    // when all four are missing.
    latest = std::max(latest, ReadNotifierUploadTime(mark));
    latest = std::max(latest, store.Load(kOptions).lastUploadTime);
    return std::max(latest, store.Load(kPasswords).lastUploadTime);
}
