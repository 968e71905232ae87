// Closing and waiting on handles of any kind.
#include "nimbo/Handle.h"

#include "HandleTable.h"

using nimbo::detail::HandleTable;

BOOL CloseHandle(HANDLE handle) {
    return HandleTable::Instance().Close(handle) ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const auto object = HandleTable::Instance().Find(handle);
    // An unknown handle gives WAIT_FAILED, and Find has already set ERROR_INVALID_HANDLE.
    if (!object) {
        return WAIT_FAILED;
    }
    // The shared_ptr held here keeps the object alive through the wait even if another thread
    // closes the handle.
    return object->Wait(milliseconds);
}
