// The saved-account store over login.ini in the data folder: the current account in [NowLogin],
// every saved account in a section named by its zid, and the small settings beside them
// ([General] of login.ini, [FAV] of the current account's nimbo.ini). The three login cookies are
// sealed with the user's data protection (CryptProtectData) and written as Base64; when sealing
// fails the account is saved without its cookies (IsSavePass 0), and usage counter 46 tells which
// happened (1 sealed, 2 not sealable). Plain Base64 cookies of older files still read back.
// login.ini is created readable by its owner only.
//
// The store keeps nothing in memory: each call reads or writes the files through the
// private-profile functions, each of which is whole and atomic, so any thread may call it without
// a lock. Results are 1 for success and 0 for failure.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "storage/LoginInfoRecord.h"

class CDataCacheInfo;

class CLoginInfoStore {
public:
    // Where the store works; the application's uses the plug-in's folders and services.
    struct Environment {
        // Ends with '/': holds login.ini and the account data folders.
        std::u16string dataFolder;
        // The current account, whose data folder holds nimbo.ini; null: none.
        const CDataCacheInfo* cache = nullptr;
        // Sets a usage counter (number, value).
        std::function<void(int, int)> setCounter;
        // The Base64 alphabet of the stored cookies; empty: the configured one at each use.
        std::string base64Alphabet;
    };

    static constexpr int kCookieProtectionCounter = 46;
    static constexpr int kCookieSealed = 1;
    static constexpr int kCookiePlain = 2;

    // The plug-in's store: its data folder and usage counters, the account of cache (null: none).
    explicit CLoginInfoStore(const CDataCacheInfo* cache);
    explicit CLoginInfoStore(Environment environment);
    CLoginInfoStore(const CLoginInfoStore&) = delete;
    CLoginInfoStore& operator=(const CLoginInfoStore&) = delete;

    const std::u16string& LoginIniPath() const { return m_loginIni; }

    // [NowLogin] into the record, then IsAuto; with preferOwnSection the account keys again from
    // the section of the record's zid when it exists. A missing file leaves the record unchanged.
    int LoadLoginInfo(LoginInfoRecord& record, bool preferOwnSection) const;
    // The account keys, IsAuto and IsLogined into [NowLogin]; with alsoOwnSection the account keys
    // into the zid's section too, which fails for an empty zid ([NowLogin] is written by then).
    int SaveLoginInfo(const LoginInfoRecord& record, bool alsoOwnSection) const;
    // Appends every account section in file order; [NowLogin] and [General] are skipped.
    int LoadLoginInfos(std::vector<LoginInfoRecord>& list) const;
    // Each record into its zid's section; stops with 0 at the first failure.
    int SaveLoginInfos(const std::vector<LoginInfoRecord>& list) const;
    int LoadSectionLoginInfo(const std::u16string& section, LoginInfoRecord& record) const;
    int SaveSectionLoginInfo(const std::u16string& section, const LoginInfoRecord& record) const;
    // Removes the zid's section; with alsoNowLogin also the account keys of [NowLogin] when it
    // holds that zid (IsLogined becomes "0"). An empty zid changes nothing.
    int DeleteLoginInfo(const std::u16string& zid, bool alsoNowLogin) const;

    int SaveLastLoginTime() const;
    int GetThirdAccount() const;
    int SetThirdAccount(int value) const;
    int GetSyncLoginWeb() const;
    int SetSyncLoginWeb(int value) const;

    // Fills AppUserDataPath, UserMd5 and UserHeadPath from the account's name and zid: the name
    // folder, unless the zid folder exists and is not marked as belonging to that name. With
    // create the chosen folder is made when missing. False (record unchanged) when the account
    // has neither a name key nor a zid.
    bool ChooseAccountDataFolder(LoginInfoRecord& record, bool create) const;
    // The 32-digit folder key of an identifier (trimmed, ANSI, MD5).
    static std::u16string FolderKey(const std::u16string& identifier);
    // The zid a combined cookie text carries: what stands between "zid%3D" and the next "%26";
    // empty when either marker is missing.
    static std::u16string ZidFromQt(const std::u16string& qt);

private:
    // isAuto, when given, gets the section's IsAuto from the same read.
    bool ReadSection(const std::u16string& section, LoginInfoRecord& record,
                     int* isAuto = nullptr) const;
    using Entry = std::pair<std::u16string, std::u16string>;
    bool WriteSection(const std::u16string& section, const LoginInfoRecord& record,
                      const std::vector<Entry>& extra = {}) const;
    bool ReplaceEntries(const std::u16string& section, const std::vector<Entry>& entries) const;
    std::vector<Entry> ReadEntries(const std::u16string& section) const;
    std::u16string ReadText(const std::u16string& section, const char16_t* key) const;
    int ReadInt(const std::u16string& section, const char16_t* key, int defaultValue) const;
    bool WriteText(const std::u16string& section, const char16_t* key,
                   const std::u16string& value) const;
    // The cookie of a stored value: unsealed, or the plain Base64 of older files.
    std::u16string ReadCookie(const std::u16string& value) const;
    // The Base64 text of the sealed cookie (empty for an empty cookie); false when it cannot be
    // sealed.
    bool SealCookie(const std::u16string& value, std::u16string& text) const;
    std::vector<std::u16string> SectionNames() const;
    bool HasSection(const std::u16string& section) const;
    bool LoginIniExists() const;
    // Creates login.ini (owner only) when missing, so no secret is ever written to a wider file.
    void EnsureLoginIni() const;
    // Gives back the owner's write permission taken by another program.
    void ClearReadOnly() const;
    std::string Base64Alphabet() const;
    std::u16string NimboIniPath() const;

    Environment m_env;
    std::u16string m_loginIni;
};
