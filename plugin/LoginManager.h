// The login manager: the plug-in's account state machine and the events container of the login
// events. Lives on the user-interface thread.
#pragma once

class CPluginApplication;

class CLoginManager {
public:
    explicit CLoginManager(CPluginApplication* app) : m_app(app) {}
    CLoginManager(const CLoginManager&) = delete;
    CLoginManager& operator=(const CLoginManager&) = delete;

    // 0 when the manager could not start.
    int Init();
    void Exit();

    // 1 while an account is logged in.
    int IsLogined() const;
    // The pending-logout check the application's 300 ms timer drives.
    void CheckPendingLogout();

private:
    CPluginApplication* m_app;
};
