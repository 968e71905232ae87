// The background manager: owner of the two worker threads (account and sync) and of the message
// window through which their results come back to the user-interface thread, where it raises
// each finished task's event in the container the task names. It is also an events container of
// its own: its listeners hear the events of every other container, through the second listener
// map it installs in them while it runs. Created, started, stopped and served on the
// user-interface thread; only its listener stubs may be called from other threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatch/EventsContainer.h"
#include "dispatch/MsgWnd.h"
#include "dispatch/Task.h"
#include "dispatch/WorkerThread.h"

class CBackgroundManager : public CEventsContainer<DovezIduve3::IEventsContainer>,
                           private CMsgWnd::IHandler {
public:
    // The worker notifications, also by the manager's name.
    using NotifyType = TaskNotifyType;
    using enum TaskNotifyType;

    // The receivers of the notifications that belong to the login side: the login manager's
    // handlers, the login data cache and the sync configuration. Each call owns the data it is
    // handed. Installed by the login side when it starts; without one those notifications are
    // dropped.
    class INotificationReceiver {
    public:
        // 500, 503, 504, 505, 506, 507 and 509: the login manager's handler for that type.
        virtual void OnLoginNotification(int type, intptr_t data) = 0;
        // 501 with a record: stores it in the login data cache, then deletes it.
        virtual void StoreServerState(intptr_t record) = 0;
        // 508: the login manager hands a copy of the text to the external API object.
        virtual void ForwardToApi(const std::u16string& text) = 0;
        // 510, and after 509: the sync configuration refreshes its login-dependent state; it only
        // learns whether the notification carried data (after 509 the record may be gone).
        virtual void RefreshSyncState(bool hasData) = 0;

    protected:
        ~INotificationReceiver() = default;
    };

    // The application's side of the worker results that are the application's own events.
    class IApplicationEvents {
    public:
        virtual void RaiseServerStateChanged() = 0;
        // info is the notification's record, which the event's receivers own.
        virtual void RaiseFileSyncInfoChanged(intptr_t info) = 0;

    protected:
        ~IApplicationEvents() = default;
    };

    // The containers a finished task names by its target class, and those that hear this
    // manager's listeners while it runs; all outlive the manager's Exit.
    struct Targets {
        CEventSource& application;
        CEventSource& loginManager;
        CEventSource& networkManager;
        CEventSource& mainWndManager;
        IApplicationEvents& applicationEvents;
    };

    CBackgroundManager(ICallCarrier& carrier, const Targets& targets);
    ~CBackgroundManager() override;

    // Creates the window, starts both workers and installs the listener map in the other
    // containers; false when the window could not be created (the rest happens anyway).
    bool Init();
    // Removes the listener map, stops both workers (waiting for their running tasks), handles
    // the results still on their way and destroys the window.
    void Exit();

    // Null before Init and after Exit.
    CWorkerThread* GetAccountWorker() const { return m_accountWorker.get(); }
    CWorkerThread* GetSyncWorker() const { return m_syncWorker.get(); }
    HWND GetHwnd() const { return m_msgWnd.GetHwnd(); }

    void SetNotificationReceiver(INotificationReceiver* receiver) { m_receiver = receiver; }

    // The manager raises no events of its own: its listeners hear other containers' events.
    int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) override;

private:
    int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTaskDone(TASKINFO* task, intptr_t result);
    void OnNotification(int type, intptr_t data);
    void OnServerState(intptr_t record);
    void OnHeadPictureUrl(intptr_t text);
    void InstallListenerMap(CListenerMap* listeners);
    void HandlePendingResults();
    static void StopWorker(std::unique_ptr<CWorkerThread>& worker);

    CMsgWnd m_msgWnd;
    std::unique_ptr<CWorkerThread> m_accountWorker;
    std::unique_ptr<CWorkerThread> m_syncWorker;
    Targets m_targets;
    INotificationReceiver* m_receiver = nullptr;
};
