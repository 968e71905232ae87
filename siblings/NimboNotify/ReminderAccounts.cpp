/*
 * Finds and keeps one account's reminder files under the user root: the folder taken from the zid,
 * the one-account-a-line list, the confirmed server MD5 in Sync.ini and the upload time file, plus
 * the shared Total in AccountInfo.ini. Every per-account path is built from Folder(), and Prepare
 * is the call that creates that folder, so it runs before the writes that go into it. Nothing is
 * cached: each call reads or writes the files again.
 */
#include "ReminderAccounts.h"

#include <algorithm>
#include <filesystem>

#include "NotifierFile.h"
#include "nimbo/Paths.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace {

// Section name in Sync.ini; the same number as kCategory.
constexpr const char16_t* kSection = u"4";
constexpr const char16_t* kLastServerMd5 = u"LastServerMd5";
constexpr size_t kMd5Chars = 260;

// Sample i takes kind i mod 3, so the kinds repeat in this order.
const char* const kSampleKinds[] = {"mail", "microblog", "forum"};

}  // namespace

CReminderAccounts::CReminderAccounts(std::u16string zid) : m_zid(std::move(zid)) {}

std::u16string CReminderAccounts::UserRoot() {
    return nimbo::GetAppDataFolder() + u"/OrbNotify/Data/User/";
}

void CReminderAccounts::WriteTotal(int total) {
    std::error_code error;
    // Errors creating the root are dropped; WriteTotal has no result to report them.
    std::filesystem::create_directories(nimbo::WideToUtf8(UserRoot()), error);
    const std::u16string text = nimbo::Utf8ToWide(std::to_string(total));
    WritePrivateProfileStringW(u"0", u"Total", text.c_str(),
                               (UserRoot() + u"AccountInfo.ini").c_str());
}

// A zid names a folder of its own: a plain name, never a path.
std::u16string CReminderAccounts::Folder() const {
    // Empty, "." and ".." are refused, as is any name containing '/', so the zid cannot leave the
    // user root.
    const bool plain = !m_zid.empty() && m_zid != u"." && m_zid != u".." &&
                       m_zid.find(u'/') == std::u16string::npos;
    return plain ? UserRoot() + m_zid + u"/" : std::u16string();
}

bool CReminderAccounts::Prepare(int samples) const {
    if (Folder().empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path folder = nimbo::WideToUtf8(Folder());
    // Permissions are set only when the folder is new; an existing folder keeps its own, and
    // create_directories returns false without an error for it.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    // An error from either filesystem call ends Prepare.
    if (error) {
        return false;
    }
    if (samples > 0 && !CNotifierFile::Exists(AccountsFile())) {
        std::string text;
        for (int i = 0; i < samples; ++i) {
            text += std::string(kSampleKinds[i % std::size(kSampleKinds)]) + "\treader" +
                    std::to_string(i + 1) + "@example.test\n";
        }
        if (!CNotifierFile::Replace(AccountsFile(), text)) {
            return false;
        }
    }
    // Total is written whether or not samples were made, from what Count reads back.
    WriteTotal(Count());
    return true;
}

int CReminderAccounts::Count() const {
    std::string text;
    if (!CNotifierFile::Read(AccountsFile(), text)) {
        return 0;
    }
    // "a\nb" counts 1 newline plus 1 unfinished line, giving 2; "a\nb\n" gives 2; an empty file
    // gives 0.
    const auto lines = std::count(text.begin(), text.end(), '\n');
    const bool unfinished = !text.empty() && text.back() != '\n';
    return static_cast<int>(lines) + (unfinished ? 1 : 0);
}

std::string CReminderAccounts::LastServerMd5() const {
    char16_t md5[kMd5Chars] = {};
    GetPrivateProfileStringW(kSection, kLastServerMd5, u"", md5, kMd5Chars,
                             (Folder() + u"Sync.ini").c_str());
    return nimbo::WideToUtf8(md5);
}

void CReminderAccounts::SetLastServerMd5(const std::string& md5) const {
    WritePrivateProfileStringW(kSection, kLastServerMd5, nimbo::Utf8ToWide(md5).c_str(),
                               (Folder() + u"Sync.ini").c_str());
}

bool CReminderAccounts::MarkUploaded(std::time_t when) const {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    // Local time to the minute; the file holds only this text and is replaced whole.
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &local);
    return CNotifierFile::Replace(Folder() + u"Duvozozovi.upload", text);
}
