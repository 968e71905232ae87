// The background manager: owner of the two worker threads and of the window through which their
// results come back. Created, started and stopped on the user-interface thread.
#pragma once

class CPluginApplication;

class CBackgroundManager {
public:
    explicit CBackgroundManager(CPluginApplication* app) : m_app(app) {}
    CBackgroundManager(const CBackgroundManager&) = delete;
    CBackgroundManager& operator=(const CBackgroundManager&) = delete;

    // False when the manager's message window could not be created.
    bool Init();
    void Exit();

private:
    CPluginApplication* m_app;
};
