/*
 * Posts a task's messages to its worker's owner window, handing heap records to the window only
 * when the post succeeds.
 */
#include "dispatch/Task.h"

#include "dispatch/WorkerThread.h"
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

bool CTask::PostTaskDone(std::unique_ptr<TASKINFO>& info, intptr_t result) const {
    // A null info is refused before anything is posted.
    if (info == nullptr ||
        !PostToOwner(WM_TASK_DONE, reinterpret_cast<WPARAM>(info.get()), result)) {
        return false;
    }
    // The owner window's handler now owns the record, so it is released here rather than deleted,
    // leaving exactly one owner.
    info.release();
    return true;
}
