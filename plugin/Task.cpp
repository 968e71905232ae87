#include "Task.h"

#include "WorkerThread.h"
#include "nimbo/Message.h"

BOOL CTask::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) const {
    const CWorkerThread* worker = GetWorker();
    // A null window would post to this thread's own queue, where nobody reads the result.
    if (worker == nullptr || worker->GetOwnerWindow() == nullptr) {
        return FALSE;
    }
    return PostMessageW(worker->GetOwnerWindow(), message, wParam, lParam);
}

BOOL CTask::PostNotification(int type, intptr_t data) const {
    return PostToOwner(WM_TASK_NOTIFY, static_cast<WPARAM>(type), static_cast<LPARAM>(data));
}
