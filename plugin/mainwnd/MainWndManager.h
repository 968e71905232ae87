// The main-window manager: the static automation object behind IMainWndManager and the events
// container of the main-window commands, which it routes to the sync configuration's executor.
// Its interface methods are cross-thread stubs; everything else runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "dispatch/EventsContainer.h"
#include "mainwnd/MainWndCommand.h"

class IMainWndCommandExecutor;

class CMainWndManager : public CEventsContainer<DovezIduve3::IMainWndManager> {
public:
    // The request and events of a raised command; the event's value points to three int32_t:
    // the command, its first and its second value.
    static constexpr int32_t kRequestCommand = 2000;
    static constexpr int32_t kEventCommand = 2000;
    static constexpr int32_t kEventCommandEx = 2001;

    // application is what get_App hands out.
    CMainWndManager(ICallCarrier& carrier, DovezIduve3::IApplication& application);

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

private:
    void DispatchMethod(const PluginCall& call) override;

    DovezIduve3::IApplication& m_application;
    IMainWndCommandExecutor* m_executor = nullptr;
};
