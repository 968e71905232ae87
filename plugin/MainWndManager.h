// The main-window manager: owner of the plug-in's main window, the static automation object
// behind IMainWndManager and the events container of the main-window commands. Its interface
// methods are cross-thread stubs; everything else runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "EventsContainer.h"
#include "MainWndCommand.h"

class CLoginManager;
class CPluginApplication;
class IMainWndCommandExecutor;

namespace X {
class CUiCommandWnd;
}

class CMainWndManager : public CEventsContainer<DovezIduve3::IMainWndManager> {
public:
    // The request and events of a raised command; the event's value points to three int32_t:
    // the command, its first and its second value.
    static constexpr int32_t kRequestCommand = 2000;
    static constexpr int32_t kEventCommand = 2000;
    static constexpr int32_t kEventCommandEx = 2001;

    explicit CMainWndManager(CPluginApplication* app);
    ~CMainWndManager() override;

    // Creates the UI command window, through which the login manager opens its windows unless
    // other windows were installed.
    void Init();
    void Exit();

    // IMainWndManager stubs.
    DovezIduve3::IApplication* get_App() override;
    int32_t Command(int32_t command, int32_t value1, int32_t value2, intptr_t reserved1,
                    intptr_t reserved2) override;

    // Delivers a command to one listener: OnCommand answers 0, OnCommandEx what the listener
    // wrote.
    int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) override;

    // The implementations, run on the user-interface thread.
    DovezIduve3::IApplication* GetAppImpl();
    // Routes the command with the sync configuration as its target (request and event 0);
    // answers 0 whatever the route gave.
    int32_t CommandImpl(int32_t command, int32_t value1, int32_t value2, intptr_t reserved1,
                        intptr_t reserved2);

    // A command of the user interface or the sync configuration, raised here (request and event
    // 2000): the route's result; *answer (may be null) receives the answer to 27 and 28.
    int SendCommand(int32_t command, int32_t value1, int32_t value2, intptr_t* answer = nullptr);

    // The sync configuration's executor of commands; null (the default) executes nothing.
    void SetCommandExecutor(IMainWndCommandExecutor* executor) { m_executor = executor; }
    IMainWndCommandExecutor* GetCommandExecutor() const { return m_executor; }

    // The window that takes the login window's commands; null before Init or when it could not
    // be made.
    HWND UiCommandWindow() const;

private:
    void DispatchMethod(const PluginCall& call) override;

    // Made after this manager: used only once the application runs.
    CLoginManager& m_login;
    IMainWndCommandExecutor* m_executor = nullptr;
    std::unique_ptr<X::CUiCommandWnd> m_uiCommands;
};
