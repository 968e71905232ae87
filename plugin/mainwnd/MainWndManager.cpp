/*
 * Implements the main-window manager. Interface calls arrive as stubs that are carried over, and
 * the call table below runs the matching Impl method. Commands reach the router by two paths.
 * CommandImpl targets only the executor, so numbers that would be raised die there. SendCommand
 * targets only this manager, so numbers meant for execution are dropped. Raised commands come back
 * through ProcessEvent, once per listener, which unpacks the three values and calls the listener's
 * OnCommand or OnCommandEx.
 */
#include "mainwnd/MainWndManager.h"

#include "dispatch/DeliveryParams.h"
#include "dispatch/EventRoutes.h"
#include "mainwnd/MainWndCommandRouter.h"

namespace {

using namespace DovezIduve3;
namespace Id = DovezIduve3::MethodId::MainWndManager;

// Maps each interface method id to its Impl. DispatchMethod looks up the carried call here, so a
// new interface method needs an entry in this table.
constexpr CallEntry<CMainWndManager> kCalls[] = {
    {Id::get_App, kRunCall<&CMainWndManager::GetAppImpl>},
    {Id::Command, kRunCall<&CMainWndManager::CommandImpl>},
};

}  // namespace

// The events table and the carrier go to the container, which delivers events and carries calls
// over. The application reference must outlive this manager, because get_App hands out its
// address.
CMainWndManager::CMainWndManager(ICallCarrier& carrier, IApplication& application)
    : CEventsContainer(kMainWndManagerTable, carrier), m_application(application) {}

void CMainWndManager::DispatchMethod(const PluginCall& call) {
    RunByTable(this, call, kCalls);
}

IApplication* CMainWndManager::get_App() {
    return CallForPointer<IApplication*>(Id::get_App);
}

int32_t CMainWndManager::Command(int32_t command, int32_t value1, int32_t value2,
                                 intptr_t reserved1, intptr_t reserved2) {
    return CallForResult(Id::Command, command, value1, value2, reserved1, reserved2);
}

// The managers hand out the application that owns them.
IApplication* CMainWndManager::GetAppImpl() {
    return &m_application;
}

int32_t CMainWndManager::CommandImpl(int32_t command, int32_t value1, int32_t value2, intptr_t,
                                     intptr_t) {
    MainWndCommand record;
    record.command = command;
    record.value1 = value1;
    record.value2 = value2;
    // No manager is set, so the route raises nothing. For example, command 1 reaches Raise and
    // returns 0 at once; only numbers such as 2 or 26 do anything here.
    record.executor = m_executor;
    CMainWndCommandRouter::Route(record);
    return 0;
}

int CMainWndManager::SendCommand(int32_t command, int32_t value1, int32_t value2,
                                 intptr_t* answer) {
    MainWndCommand record;
    record.command = command;
    record.value1 = value1;
    record.value2 = value2;
    record.request = kRequestCommand;
    record.event = kEventCommand;
    // No executor is set, so a command such as 2 is dropped. Request 2000 is what lets
    // ProcessEvent accept the raise.
    record.manager = this;
    const int result = CMainWndCommandRouter::Route(record);
    if (answer != nullptr) {
        *answer = record.result;
    }
    return result;
}

int CMainWndManager::ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) {
    if (task == nullptr) {
        return 0;
    }
    const CListenerInterface<IMainWndManagerEvent> events(listener);
    // A listener without the main-window event interface, or an event of any other request, is
    // skipped with 0.
    if (events.Get() == nullptr || task->request != kRequestCommand) {
        return 0;
    }
    const auto* command = reinterpret_cast<const int32_t*>(value);
    if (command == nullptr) {
        return 0;
    }
    const CDeliveryParams params(task->params.get());
    const CMainWndManagerEventStub stub(events.Get());
    switch (task->event) {
        case kEventCommand:
            stub.Fire(kEventCommand, &IMainWndManagerEvent::OnCommand, command[0], command[1],
                      command[2], params.Get());
            return 0;
        case kEventCommandEx: {
            // Starts at 0, so a listener that writes nothing answers 0.
            int32_t answer = 0;
            stub.Fire(kEventCommandEx, &IMainWndManagerEvent::OnCommandEx, command[0], command[1],
                      command[2], params.Get(), &answer);
            return answer;
        }
        default:
            return 0;
    }
}
