// The user-centre tracker: follows logins to fetch the user's level and experience and report
// online time. Started and stopped on the user-interface thread.
#pragma once

class CPluginApplication;

class CUserCenterTracker {
public:
    explicit CUserCenterTracker(CPluginApplication* app) : m_app(app) {}
    CUserCenterTracker(const CUserCenterTracker&) = delete;
    CUserCenterTracker& operator=(const CUserCenterTracker&) = delete;

    void Start();
    void Stop();

private:
    CPluginApplication* m_app;
};
