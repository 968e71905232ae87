// The network manager: turns the host's transfer requests into tasks on the sync worker and raises
// their events. Lives on the user-interface thread.
#pragma once

class CPluginApplication;

class CNetworkManager {
public:
    explicit CNetworkManager(CPluginApplication* app) : m_app(app) {}
    CNetworkManager(const CNetworkManager&) = delete;
    CNetworkManager& operator=(const CNetworkManager&) = delete;

    void Init();
    void Exit();

private:
    CPluginApplication* m_app;
};
