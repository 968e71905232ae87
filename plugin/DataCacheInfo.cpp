/*
 * Keeps one account's login result, account key and last notice-board state behind one mutex,
 * copying values in on set and out on get. SetLoginStatus with LoggedOut also wipes the secrets
 * through ForgetAccountSecretsLocked in the same locked step, so no reader sees a logged-out
 * status with the old qt, t or q still cached. The data folder and version strings are const
 * members set at construction and read without the lock.
 */
#include "DataCacheInfo.h"

#include "Security/DataEncryptEx.h"
#include "support/DiagLog.h"

CDataCacheInfo::CDataCacheInfo(std::u16string dataFolder, std::u16string hostVersion,
                               std::u16string ownVersion, std::u16string hostName)
    : m_dataFolder(std::move(dataFolder)),
      m_versions{std::move(hostVersion), std::move(ownVersion), std::move(hostName)} {
    // Until a login result arrives, GetHeadImagePath yields dataFolder + "data/HeadImage.jpg".
    m_loginInfo.appUserDataPath = GetLoggedOutFolder();
}

void CDataCacheInfo::SetLoginInfo(const LoginResultInfo& info) {
    {
        std::lock_guard lock(m_mutex);
        m_loginInfo = info;
    }
    // Logs after the inner block ends, so the lock is already released.
    DIAG_LOG(4, u"登录状态改变->CDataCacheInfo::SetLoginInfo(%d)",
             static_cast<int>(info.loginStatus));
}

LoginResultInfo CDataCacheInfo::GetLoginInfo() const {
    std::lock_guard lock(m_mutex);
    return m_loginInfo;
}

void CDataCacheInfo::SetLoginStatus(LoginStatus status) {
    {
        std::lock_guard lock(m_mutex);
        m_loginInfo.loginStatus = status;
        if (status == LoginStatus::LoggedOut) {
            // Runs while m_mutex is still held, so the status change and the wipe appear to
            // readers as one step.
            ForgetAccountSecretsLocked();
        }
    }
    DIAG_LOG(4, u"登录状态改变->CDataCacheInfo::SetLoginStatus(%d)", static_cast<int>(status));
}

// Caller must hold m_mutex. userName, errorCode and the fields not named here survive the wipe.
void CDataCacheInfo::ForgetAccountSecretsLocked() {
    m_accountKey.clear();
    m_loginInfo.qt.clear();
    m_loginInfo.t.clear();
    m_loginInfo.q.clear();
    m_loginInfo.userHeadPath.clear();
    m_loginInfo.userHeadUrl.clear();
    m_loginInfo.appUserDataPath = GetLoggedOutFolder();
    // Back to a default ServerState: noAnswer 0, empty texts, no category notices.
    m_serverState = ServerState();
}

LoginStatus CDataCacheInfo::GetLoginStatus() const {
    std::lock_guard lock(m_mutex);
    return m_loginInfo.loginStatus;
}

bool CDataCacheInfo::IsLogined() const {
    return GetLoginStatus() == LoginStatus::LoggedIn;
}

bool CDataCacheInfo::IsLoggedOut() const {
    return GetLoginStatus() == LoginStatus::LoggedOut;
}

bool CDataCacheInfo::IsLoginedEx() const {
    const LoginStatus status = GetLoginStatus();
    // LoggingOut counts here, so work still running during a logout sees an account.
    return status == LoginStatus::LoggedIn || status == LoginStatus::LoggingOut;
}

void CDataCacheInfo::SetLastErrorCode(int errorCode) {
    LoginStatus status = LoginStatus::LoggedOut;
    {
        std::lock_guard lock(m_mutex);
        m_loginInfo.errorCode = errorCode;
        // Status is copied under the lock only for the log line after it.
        status = m_loginInfo.loginStatus;
    }
    DIAG_LOG(4, u"登录状态改变->CDataCacheInfo::SetLoginInfo(%d)", static_cast<int>(status));
}

int CDataCacheInfo::GetLastErrorCode() const {
    std::lock_guard lock(m_mutex);
    return m_loginInfo.errorCode;
}

void CDataCacheInfo::SetAccountKey(const std::string& key) {
    std::lock_guard lock(m_mutex);
    // Example: "ab\0cd" is stored as "ab"; with no zero byte find gives npos and the whole key is
    // kept.
    m_accountKey = key.substr(0, key.find('\0'));
}

std::string CDataCacheInfo::GetAccountKey() const {
    std::lock_guard lock(m_mutex);
    return m_accountKey;
}

bool CDataCacheInfo::GetStringKey(const std::string& context, std::string& stringKey) const {
    std::lock_guard lock(m_mutex);
    // The derivation runs under the lock, so SetAccountKey cannot replace the key midway.
    return CDataEncryptEx::DeriveStringKey(m_accountKey, context, stringKey);
}

std::u16string CDataCacheInfo::GetAppUserDataPath() const {
    std::lock_guard lock(m_mutex);
    return m_loginInfo.appUserDataPath;
}

std::u16string CDataCacheInfo::GetHeadImagePath() const {
    std::lock_guard lock(m_mutex);
    return m_loginInfo.appUserDataPath + u"HeadImage.jpg";
}

std::u16string CDataCacheInfo::GetQT() const {
    std::lock_guard lock(m_mutex);
    return m_loginInfo.qt;
}

CDataCacheInfo::Versions CDataCacheInfo::GetVersions() const {
    // No lock: m_versions and m_dataFolder are const after construction.
    return m_versions;
}

std::u16string CDataCacheInfo::GetDataFolder() const {
    return m_dataFolder;
}

std::u16string CDataCacheInfo::GetLoggedOutFolder() const {
    // Example: "C:/x/" gives "C:/x/data/".
    return m_dataFolder + u"data/";
}

std::u16string CDataCacheInfo::GetHostVersion() const {
    return m_versions.hostVersion;
}

std::u16string CDataCacheInfo::GetOwnVersion() const {
    return m_versions.ownVersion;
}

std::u16string CDataCacheInfo::GetHostName() const {
    return m_versions.hostName;
}

void CDataCacheInfo::SetServerState(const ServerState& state) {
    std::lock_guard lock(m_mutex);
    m_serverState = state;
}

CDataCacheInfo::ServerState CDataCacheInfo::GetServerState() const {
    std::lock_guard lock(m_mutex);
    return m_serverState;
}

CDataCacheInfo::AccountState CDataCacheInfo::GetAccountState() const {
    std::lock_guard lock(m_mutex);
    AccountState state;
    state.userName = m_loginInfo.userName;
    state.qt = m_loginInfo.qt;
    state.headImagePath = m_loginInfo.userHeadPath;
    state.appUserDataPath = m_loginInfo.appUserDataPath;
    state.accountType = m_loginInfo.accountType;
    state.loginStatus = m_loginInfo.loginStatus;
    state.isAuto = m_loginInfo.isAuto;
    return state;
}

// Unlike SetLoginStatus, a LoggedOut state here clears nothing else; the account key and server
// state stay.
void CDataCacheInfo::SetAccountState(const AccountState& state) {
    std::lock_guard lock(m_mutex);
    m_loginInfo.userName = state.userName;
    m_loginInfo.qt = state.qt;
    m_loginInfo.userHeadPath = state.headImagePath;
    m_loginInfo.appUserDataPath = state.appUserDataPath;
    m_loginInfo.accountType = state.accountType;
    m_loginInfo.loginStatus = state.loginStatus;
    m_loginInfo.isAuto = state.isAuto;
}
