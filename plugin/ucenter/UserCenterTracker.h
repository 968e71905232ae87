// The user-centre tracker: follows logins to fetch the user's level and experience and report
// online time. Started and stopped on the user-interface thread.
#pragma once

class CUserCenterTracker {
public:
    CUserCenterTracker() = default;
    CUserCenterTracker(const CUserCenterTracker&) = delete;
    CUserCenterTracker& operator=(const CUserCenterTracker&) = delete;

    void Start();
    void Stop();
};
