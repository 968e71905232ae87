// The automated-test hook of the start sequence; its start and stop never fail. Used on the
// user-interface thread.
#pragma once

class CPluginApplication;

class CQAAutoTest {
public:
    explicit CQAAutoTest(CPluginApplication* app) : m_app(app) {}
    CQAAutoTest(const CQAAutoTest&) = delete;
    CQAAutoTest& operator=(const CQAAutoTest&) = delete;

    bool Init();
    void Exit();

private:
    CPluginApplication* m_app;
};
