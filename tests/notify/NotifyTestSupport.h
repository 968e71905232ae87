// What the notification tests share: a main-window listener that keeps every command it hears
// with both values, an executor that stands in for the sync configuration, and a window of the
// test's thread that stands in for the notification program, and the fixture of the notification
// event window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "OrbNotifyEvent.h"
#include "TestListeners.h"
#include "Watchdog.h"
#include "mainwnd/MainWndCommand.h"
#include "mainwnd/MainWndCommandExecutor.h"
#include "nimbo/Message.h"

namespace nimbo::test {

struct HeardCommand {
    int32_t event;  // 2000 OnCommand, 2001 OnCommandEx
    int32_t command;
    int32_t value1;
    int32_t value2;
    bool operator==(const HeardCommand&) const = default;
};

class CommandListener : public TestListener<DovezIduve3::IMainWndManagerEvent> {
public:
    CommandListener() : TestListener(&journal) {}

    HRESULT OnCommand(int32_t command, int32_t value1, int32_t value2,
                      DovezIduve3::IEventParamsInfo* params) override {
        heard.push_back({2000, command, value1, value2});
        return Hear(2000, command, params);
    }
    HRESULT OnCommandEx(int32_t command, int32_t value1, int32_t value2,
                        DovezIduve3::IEventParamsInfo* params, int32_t* answer) override {
        heard.push_back({2001, command, value1, value2});
        Hear(2001, command, params);
        *answer = beginAnswer;
        return S_OK;
    }

    Journal journal;
    std::vector<HeardCommand> heard;
};

// Keeps a copy of every record it is asked to execute.
class RecordingExecutor : public IMainWndCommandExecutor {
public:
    void ExecuteCommand(MainWndCommand& record) override {
        executed.push_back(record);
        if (onExecute) {
            onExecute(record);
        }
    }

    std::vector<MainWndCommand> executed;
    std::function<void(const MainWndCommand&)> onExecute;
};

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window titled like the notification program that keeps what it is posted.
// Dispatches every message waiting in the test thread's queue.
inline void DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

class StandInNotifier {
public:
    explicit StandInNotifier(const std::u16string& title) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &StandInNotifier::Proc;
        windowClass.lpszClassName = u"NotifyTestStandIn";
        RegisterClassExW(&windowClass);
        m_window = CreateWindowExW(0, u"NotifyTestStandIn", title.c_str(), 0, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~StandInNotifier() { DestroyWindow(m_window); }

    // Serves the test thread's queue until the stand-in has received `count` messages.
    void WaitFor(size_t count) {
        const nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "stand-in notifier");
        MSG msg;
        while (posted.size() < count && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    HWND Window() const { return m_window; }
    std::vector<Posted> posted;

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<StandInNotifier*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message >= WM_APP) {
            self->posted.push_back({message, wParam, lParam});
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
};

// A notification event window of the fixture's application, set up as the application would,
// with a recording executor installed as the sync configuration.
class NotifyFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        m_notify = std::make_unique<COrbNotifyEvent>(
            m_app->GetMainWndManager(), m_app->GetDataCache(), m_app->GetLoginInfoStore());
        ASSERT_EQ(m_notify->Init(), 1);
        m_app->GetMainWndManager().SetCommandExecutor(&m_executor);
    }
    void TearDown() override { m_notify->Exit(); }

    std::unique_ptr<COrbNotifyEvent> m_notify;
    RecordingExecutor m_executor;
};

}  // namespace nimbo::test
