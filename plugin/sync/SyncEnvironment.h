// The sync configuration's view of the plug-in: main-window commands through the main-window
// manager, the notification program through the notification event window, the password manager
// module's file, the network test on the account worker, the host's options export and the usage
// counters. Lives as long as the login manager that owns it; used on the user-interface thread.
#pragma once

#include "DovezIduve3/Automation.h"
#include "dispatch/EventsContainer.h"
#include "sync/SyncConfig.h"
#include "sync/SyncLoginListener.h"
#include "sync/SyncNetworkListener.h"

class CBackgroundManager;
class CDataCacheInfo;
class CHostTables;
class CMainWndManager;
class COrbNotifyEvent;

class CSyncEnvironment : public CSyncConfig::IEnvironment {
public:
    // The components it reaches; the login manager owns it and may still be under construction.
    // Of the login and network managers it only registers its listeners.
    struct Components {
        CEventsContainer<DovezIduve3::ILoginManager>& login;
        CEventsContainer<DovezIduve3::INetworkManager>& network;
        CMainWndManager& mainWnd;
        COrbNotifyEvent& notifier;
        const CDataCacheInfo& cache;
        CBackgroundManager& background;
        const CHostTables& hostTables;
    };

    explicit CSyncEnvironment(const Components& components) : m_components(components) {}

    // <app data>/nimbo/apps/SignHelper/SignHelper.so
    static std::u16string PasswordModulePath();
    // <app data>/nimbo/temp/config.tmp, its folder made when missing.

    void RegisterListeners() override;
    // Takes the listeners back from the managers; the login manager's exit calls it.
    void RemoveListeners();
    int SendCommand(int32_t command, int32_t value1, int32_t value2, intptr_t* answer) override;
    bool IsNotifierRunning() override;
    bool IsNotifierInstalled() override;
    int GetNotifierAccountCount() override;
    void SendGetSetting() override;
    void SendSetSetting(int on) override;
    std::u16string PasswordModuleVersion() override;
    bool IsPasswordModuleLoaded() override;
    void StartNetworkTest() override;
    bool ExportOptions(const std::u16string& path) override;
    std::u16string ExportedOptionsPath() override;
    void CountUsage(int counter) override;

private:
    Components m_components;
    CSyncLoginListener m_loginListener;
    CSyncNetworkListener m_networkListener;
};
