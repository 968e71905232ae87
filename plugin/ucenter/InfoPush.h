// The login push service: fetches and shows the push messages of a login on its own worker thread.
// Created and stopped on the user-interface thread.
#pragma once

class CInfoPush {
public:
    CInfoPush() = default;
    CInfoPush(const CInfoPush&) = delete;
    CInfoPush& operator=(const CInfoPush&) = delete;

    bool Init();
    void Exit();
};
