#include "DataCacheInfo.h"

CDataCacheInfo::CDataCacheInfo(std::u16string dataFolder, std::u16string hostVersion,
                               std::u16string ownVersion, std::u16string hostName)
    : m_dataFolder(std::move(dataFolder)),
      m_hostVersion(std::move(hostVersion)),
      m_ownVersion(std::move(ownVersion)),
      m_hostName(std::move(hostName)) {}

CDataCacheInfo::AccountState CDataCacheInfo::GetAccountState() const {
    std::lock_guard lock(m_mutex);
    return m_account;
}

void CDataCacheInfo::SetAccountState(const AccountState& state) {
    std::lock_guard lock(m_mutex);
    m_account = state;
}

std::u16string CDataCacheInfo::GetDataFolder() const {
    std::lock_guard lock(m_mutex);
    return m_dataFolder;
}

std::u16string CDataCacheInfo::GetHostVersion() const {
    std::lock_guard lock(m_mutex);
    return m_hostVersion;
}

std::u16string CDataCacheInfo::GetOwnVersion() const {
    std::lock_guard lock(m_mutex);
    return m_ownVersion;
}

std::u16string CDataCacheInfo::GetHostName() const {
    std::lock_guard lock(m_mutex);
    return m_hostName;
}
