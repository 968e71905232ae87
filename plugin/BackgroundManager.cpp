/*
 * Runs the background manager's life cycle and its result routing. Init creates the message
 * window, starts two workers that post to it and installs this container's listeners in the other
 * containers. Finished tasks and notifications arrive on the user-interface thread as window
 * messages: OnMessage passes each task to the container its target class names, and each
 * notification to the receiver or the application events. Exit undoes Init in reverse order and
 * handles results still queued before the window goes.
 */
#include "BackgroundManager.h"

#include "nimbo/Message.h"
#include "support/DiagLog.h"

// The manager is the handler of its own message window.
CBackgroundManager::CBackgroundManager(ICallCarrier& carrier, const Targets& targets)
    : CEventsContainer(kEventsContainerTable, carrier), m_msgWnd(this), m_targets(targets) {}

CBackgroundManager::~CBackgroundManager() = default;

bool CBackgroundManager::Init() {
    const bool created = m_msgWnd.Create(CMsgWnd::MakeUniqueClassName());
    if (!created) {
        DIAG_LOG(2, u"%s::InitMessageWnd失败！", u"CBackgroundManager");
    }
    // Each worker gets the window's handle here, and posts its results to that window.
    if (m_accountWorker == nullptr) {
        m_accountWorker = std::make_unique<CWorkerThread>(m_msgWnd.GetHwnd());
    }
    if (m_syncWorker == nullptr) {
        m_syncWorker = std::make_unique<CWorkerThread>(m_msgWnd.GetHwnd());
    }
    m_accountWorker->Start();
    m_syncWorker->Start();
    // Installed last, once both workers are running.
    InstallListenerMap(&Listeners());
    return created;
}

void CBackgroundManager::Exit() {
    // Listeners come out first, the workers then stop so that no new results arrive, the queued
    // results are handled next, and the window goes last.
    InstallListenerMap(nullptr);
    StopWorker(m_accountWorker);
    StopWorker(m_syncWorker);
    HandlePendingResults();
    m_msgWnd.Destroy();
}

// The pointer is cleared before the worker stops, so nobody hands it tasks meanwhile. With no
// time limit Stop returns only once the thread has ended, and the worker can go.
void CBackgroundManager::StopWorker(std::unique_ptr<CWorkerThread>& worker) {
    std::unique_ptr<CWorkerThread> stopping = std::move(worker);
    if (stopping != nullptr) {
        stopping->Stop(INFINITE);
    }
}

// Results the workers posted before they stopped own records that only their handlers free;
// destroying the window would drop them unread.
void CBackgroundManager::HandlePendingResults() {
    const HWND window = m_msgWnd.GetHwnd();
    if (window == nullptr) {
        return;
    }
    MSG msg{};
    // Takes only this window's messages in that range and handles each as a dispatch would.
    while (PeekMessageW(&msg, window, WM_TASK_NOTIFY, WM_TASK_DONE, PM_REMOVE)) {
        OnMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

void CBackgroundManager::InstallListenerMap(CListenerMap* listeners) {
    m_targets.application.SetSecondListenerMap(listeners);
    m_targets.mainWndManager.SetSecondListenerMap(listeners);
    m_targets.loginManager.SetSecondListenerMap(listeners);
    m_targets.networkManager.SetSecondListenerMap(listeners);
}

int CBackgroundManager::ProcessEvent(Listener*, TASKINFO*, intptr_t) {
    return 0;
}

// Returns 1 for the two task messages it handles and 0 for any other message.
int CBackgroundManager::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TASK_DONE:
            OnTaskDone(reinterpret_cast<TASKINFO*>(wParam), lParam);
            return 1;
        case WM_TASK_NOTIFY:
            OnNotification(static_cast<int>(wParam), lParam);
            return 1;
        default:
            return 0;
    }
}

// Raises the finished task's event in the container it names, then deletes the task. The result
// record belongs to the event's receivers.
void CBackgroundManager::OnTaskDone(TASKINFO* task, intptr_t result) {
    // Ownership is taken before the null check, so the task is deleted after FireEvent returns,
    // even when its target class matches none of the three. No task goes to mainWndManager.
    const std::unique_ptr<TASKINFO> owned(task);
    if (task == nullptr) {
        return;
    }
    if (task->targetClass == TASKINFO::kApplication) {
        m_targets.application.FireEvent(task, result);
    } else if (task->targetClass == TASKINFO::kLoginManager) {
        m_targets.loginManager.FireEvent(task, result);
    } else if (task->targetClass == TASKINFO::kNetworkManager) {
        m_targets.networkManager.FireEvent(task, result);
    }
}

void CBackgroundManager::OnNotification(int type, intptr_t data) {
    switch (type) {
        case kNotifyAccountKey:
        case kNotifyCaptcha:
        case kNotifyCookieCheck:
        case kNotifyEnrol:
        case kNotifyHeadImage:
        case kNotifyLoginInvalid:
            // These types carry their data straight to the receiver; without a receiver they are
            // dropped here.
            if (m_receiver != nullptr) {
                m_receiver->OnLoginNotification(type, data);
            }
            break;
        case kNotifyServerState:
            OnServerState(data);
            break;
        case kNotifyFileSyncInfo:
            m_targets.applicationEvents.RaiseFileSyncInfoChanged(data);
            break;
        case kNotifyHeadPictureUrl:
            OnHeadPictureUrl(data);
            break;
        case kNotifyLoginResult:
            if (m_receiver != nullptr) {
                m_receiver->OnLoginNotification(type, data);
                // Only whether data was non-zero is passed on, since the handler called before may
                // already have freed the record.
                m_receiver->RefreshSyncState(data != 0);
            }
            break;
        case kNotifySyncRefresh:
            if (m_receiver != nullptr) {
                m_receiver->RefreshSyncState(data != 0);
            }
            break;
        default:
            break;
    }
}

void CBackgroundManager::OnServerState(intptr_t record) {
    // A zero record is not stored, but the state-changed event is still raised.
    if (record != 0 && m_receiver != nullptr) {
        m_receiver->StoreServerState(record);
    }
    m_targets.applicationEvents.RaiseServerStateChanged();
}

// The text arrives as a std::u16string the task allocated; it is freed here whatever happens.
void CBackgroundManager::OnHeadPictureUrl(intptr_t text) {
    // The string is freed when url goes out of scope, even when it is empty or there is no
    // receiver; ForwardToApi must copy it if it needs the text later.
    const std::unique_ptr<std::u16string> url(reinterpret_cast<std::u16string*>(text));
    if (url != nullptr && !url->empty() && m_receiver != nullptr) {
        m_receiver->ForwardToApi(*url);
    }
}
