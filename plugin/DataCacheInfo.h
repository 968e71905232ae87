// The login data cache: the current account with the result of its last exchange, the account
// key, the last notice-board result and the version strings the requests carry. Every operation on
// the changing state takes the cache's lock for its whole duration and never calls out of the cache
// while holding it; the folders and versions are fixed at creation. Any thread may use it; readers
// get copies.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "storage/LoginResultInfo.h"

class CDataCacheInfo {
public:
    // What the host's toolbar shows of the cached account.
    struct AccountState {
        std::u16string userName;
        std::u16string qt;
        std::u16string headImagePath;
        std::u16string appUserDataPath;
        int accountType = 0;
        LoginStatus loginStatus = LoginStatus::LoggedOut;
        int isAuto = 0;
    };

    // The notice of one backup category and the mark the sync tasks test.
    struct CategoryNotice {
        std::u16string text;
        int mark = 0;
        bool operator==(const CategoryNotice&) const = default;
    };

    // The last notice-board result.
    struct ServerState {
        int noAnswer = 0;
        std::u16string text1;
        std::u16string text2;
        std::map<int, CategoryNotice> notices;  // by backup category
        bool operator==(const ServerState&) const = default;
    };

    struct Versions {
        std::u16string hostVersion;
        std::u16string ownVersion;
        std::u16string hostName;
    };

    // dataFolder ends with '/'; the logged-out account's data folder is dataFolder + "data/".
    CDataCacheInfo(std::u16string dataFolder, std::u16string hostVersion, std::u16string ownVersion,
                   std::u16string hostName);
    CDataCacheInfo(const CDataCacheInfo&) = delete;
    CDataCacheInfo& operator=(const CDataCacheInfo&) = delete;

    void SetLoginInfo(const LoginResultInfo& info);
    LoginResultInfo GetLoginInfo() const;
    // LoggedOut also forgets the account key, the cookies, the head picture and the server state
    // and points the data folder at the logged-out folder; the user name and the zid stay.
    void SetLoginStatus(LoginStatus status);
    LoginStatus GetLoginStatus() const;
    bool IsLogined() const;
    bool IsLoggedOut() const;
    // Logged in, or logging out.
    bool IsLoginedEx() const;

    // The error code of the cached account: the last error the windows show.
    void SetLastErrorCode(int errorCode);
    int GetLastErrorCode() const;

    // Keeps the bytes up to the first zero byte.
    void SetAccountKey(const std::string& key);
    std::string GetAccountKey() const;
    // The string key of an ANSI context under the account key; false with an empty key when there
    // is no account key.
    bool GetStringKey(const std::string& context, std::string& stringKey) const;

    std::u16string GetAppUserDataPath() const;
    // GetAppUserDataPath() + "HeadImage.jpg".
    std::u16string GetHeadImagePath() const;
    std::u16string GetQT() const;

    Versions GetVersions() const;
    std::u16string GetDataFolder() const;
    std::u16string GetLoggedOutFolder() const;
    std::u16string GetHostVersion() const;
    std::u16string GetOwnVersion() const;
    std::u16string GetHostName() const;

    void SetServerState(const ServerState& state);
    ServerState GetServerState() const;

    // The toolbar's view of the cached account; setting it changes only those fields.
    AccountState GetAccountState() const;
    void SetAccountState(const AccountState& state);

private:
    void ForgetAccountSecretsLocked();

    mutable std::mutex m_mutex;
    const std::u16string m_dataFolder;
    const Versions m_versions;
    LoginResultInfo m_loginInfo;
    std::string m_accountKey;
    ServerState m_serverState;
};
