/*
 * Answers the sync configuration's requests by forwarding each one to a component given at
 * construction; the file and module checks are done here. RegisterListeners and RemoveListeners
 * add and take back the same two listeners on the login and network managers. Requests to the
 * notifier carry the cached login info.
 */
#include "sync/SyncEnvironment.h"

#include <filesystem>

#include "BackgroundManager.h"
#include "DataCacheInfo.h"
#include "HostTables.h"
#include "OrbNotifyEvent.h"
#include "common/LocalFile.h"
#include "mainwnd/MainWndManager.h"
#include "nimbo/Module.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "support/StatStore.h"
#include "tasks/TaskNetTest.h"

namespace {

constexpr const char16_t* kPasswordModuleName = u"SignHelper.so";
constexpr const char16_t* kUnreadableVersion = u"0.0.0.0";
constexpr const char16_t* kDefaultProfile = u"default";

}  // namespace

std::u16string CSyncEnvironment::PasswordModulePath() {
    return nimbo::GetAppDataFolder() + u"/nimbo/apps/SignHelper/" + kPasswordModuleName;
}

void CSyncEnvironment::RegisterListeners() {
    m_components.login.AddListenerImpl(&m_loginListener, nullptr);
    m_components.network.AddListenerImpl(&m_networkListener, nullptr);
}

void CSyncEnvironment::RemoveListeners() {
    m_components.login.RemoveListenerImpl(&m_loginListener);
    m_components.network.RemoveListenerImpl(&m_networkListener);
}

int CSyncEnvironment::SendCommand(int32_t command, int32_t value1, int32_t value2,
                                  intptr_t* answer) {
    return m_components.mainWnd.SendCommand(command, value1, value2, answer);
}

bool CSyncEnvironment::IsNotifierRunning() {
    return m_components.notifier.IsNotifierRunning();
}

bool CSyncEnvironment::IsNotifierInstalled() {
    return COrbNotifyEvent::IsNotifierInstalled();
}

int CSyncEnvironment::GetNotifierAccountCount() {
    return COrbNotifyEvent::GetNotifierAccountCount();
}

void CSyncEnvironment::SendGetSetting() {
    m_components.notifier.SendGetSetting(m_components.cache.GetLoginInfo());
}

void CSyncEnvironment::SendSetSetting(int on) {
    m_components.notifier.SendSetSetting(on, m_components.cache.GetLoginInfo());
}

// A module file without a readable version takes part as the oldest version.
std::u16string CSyncEnvironment::PasswordModuleVersion() {
    const std::u16string path = PasswordModulePath();
    if (!CLocalFile::Exists(path)) {
        return {};
    }
    const std::u16string version = nimbo::GetFileVersionText(path);
    // A file without a readable version still counts as present, so the password row can be marked
    // offline even though it is hidden.
    return version.empty() ? kUnreadableVersion : version;
}

bool CSyncEnvironment::IsPasswordModuleLoaded() {
    // Matches by file name among the modules loaded in this process, whatever folder they came
    // from.
    return GetModuleHandleW(kPasswordModuleName) != nullptr;
}

void CSyncEnvironment::StartNetworkTest() {
    // Without an account worker no test runs and no result comes back, so the network check stays
    // pending.
    if (CWorkerThread* worker = m_components.background.GetAccountWorker()) {
        worker->Enqueue(std::make_unique<CTaskNetTest>());
    }
}

bool CSyncEnvironment::ExportOptions(const std::u16string& path) {
    // A nonzero answer from the host means the file was written.
    return m_components.hostTables.SyncValues(kDefaultProfile, path.c_str()) != 0;
}

// The user's own temporary folder under the application data, not the machine's shared one, where
// another user could plant a file of that name.
std::u16string CSyncEnvironment::ExportedOptionsPath() {
    const std::u16string folder = nimbo::GetAppDataFolder() + u"/nimbo/temp/";
    std::error_code error;
    // An error is ignored, and the same path is returned either way.
    std::filesystem::create_directories(nimbo::WideToUtf8(folder), error);
    return folder + u"config.tmp";
}

void CSyncEnvironment::CountUsage(int counter) {
    CStatStore::Second().SetCounter(counter, -1);
}
