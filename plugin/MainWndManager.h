// The main-window manager: owner of the plug-in's main window, the static automation object
// behind IMainWndManager and the events container of the main-window commands. Its interface
// methods are cross-thread stubs; everything else runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "EventsContainer.h"

class CPluginApplication;

class CMainWndManager : public CEventsContainer<DovezIduve3::IMainWndManager> {
public:
    // The request and events of a raised command; the event's value points to three int32_t:
    // the command, its first and its second value.
    static constexpr int32_t kRequestCommand = 2000;
    static constexpr int32_t kEventCommand = 2000;
    static constexpr int32_t kEventCommandEx = 2001;

    explicit CMainWndManager(CPluginApplication* app);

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
    // Hands the command to the command router, which comes with the main-window commands;
    // answers 0.
    int32_t CommandImpl(int32_t command, int32_t value1, int32_t value2, intptr_t reserved1,
                        intptr_t reserved2);

private:
    void DispatchMethod(const PluginCall& call) override;
};
