// The saved-account store over login.ini. Used on the user-interface thread and by tasks.
#pragma once

class CPluginApplication;

class CLoginInfoStore {
public:
    explicit CLoginInfoStore(CPluginApplication* app) : m_app(app) {}
    CLoginInfoStore(const CLoginInfoStore&) = delete;
    CLoginInfoStore& operator=(const CLoginInfoStore&) = delete;

private:
    CPluginApplication* m_app;
};
