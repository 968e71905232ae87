// The login data cache: the current account, its status and the versions and folders the
// requests carry, behind one lock. Read and written from any thread.
#pragma once

#include <mutex>
#include <string>

class CDataCacheInfo {
public:
    // What the host's toolbar shows of the cached account.
    struct AccountState {
        std::u16string userName;
        std::u16string qt;
        std::u16string headImagePath;
        std::u16string appUserDataPath;
        int accountType = 0;
        int loginStatus = 0;
        int isAuto = 0;
    };

    CDataCacheInfo(std::u16string dataFolder, std::u16string hostVersion, std::u16string ownVersion,
                   std::u16string hostName);
    CDataCacheInfo(const CDataCacheInfo&) = delete;
    CDataCacheInfo& operator=(const CDataCacheInfo&) = delete;

    AccountState GetAccountState() const;
    void SetAccountState(const AccountState& state);

    std::u16string GetDataFolder() const;
    std::u16string GetHostVersion() const;
    std::u16string GetOwnVersion() const;
    std::u16string GetHostName() const;

private:
    mutable std::mutex m_mutex;
    std::u16string m_dataFolder;
    std::u16string m_hostVersion;
    std::u16string m_ownVersion;
    std::u16string m_hostName;
    AccountState m_account;
};
