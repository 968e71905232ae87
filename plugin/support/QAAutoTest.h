// The automated-test hook of the start sequence; its start and stop never fail. Used on the
// user-interface thread.
#pragma once

class CQAAutoTest {
public:
    CQAAutoTest() = default;
    CQAAutoTest(const CQAAutoTest&) = delete;
    CQAAutoTest& operator=(const CQAAutoTest&) = delete;

    bool Init();
    void Exit();
};
