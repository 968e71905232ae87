// The notification event window: the plug-in's side of the conversation with the desktop
// notification program. Lives on the user-interface thread.
#pragma once

class CPluginApplication;

class COrbNotifyEvent {
public:
    explicit COrbNotifyEvent(CPluginApplication* app) : m_app(app) {}
    COrbNotifyEvent(const COrbNotifyEvent&) = delete;
    COrbNotifyEvent& operator=(const COrbNotifyEvent&) = delete;

    // 0 when the window could not be set up.
    int Init();
    void Exit();

private:
    CPluginApplication* m_app;
};
