// The main-window manager: owner of the plug-in's main window and the events container of the
// main-window commands. Lives on the user-interface thread.
#pragma once

class CPluginApplication;

class CMainWndManager {
public:
    explicit CMainWndManager(CPluginApplication* app) : m_app(app) {}
    CMainWndManager(const CMainWndManager&) = delete;
    CMainWndManager& operator=(const CMainWndManager&) = delete;

    void Init();
    void Exit();

private:
    CPluginApplication* m_app;
};
