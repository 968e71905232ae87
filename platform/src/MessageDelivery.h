// Delivery to the windows of this process, shared by the public message calls and the listener
// that serves other processes; and telling a window of another process by its handle.
#pragma once

#include "MessageQueue.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

// The process a window handle names; 0 for values no window of any process can have.
DWORD ProcessOfWindow(HWND hwnd);
// A handle that names another process, so that only that process can deliver to it.
bool IsWindowOfOtherProcess(HWND hwnd);

// FALSE with the Win32 error when the window is not one of this process's or its thread is gone.
BOOL PostToLocalWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// 0 with the Win32 error when the window is not one of this process's.
LRESULT SendToLocalWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// On the waiting thread: serves the messages other threads send to it until awaited is done.
void ServeSentUntilDone(MessageQueue& self, const SentMessage& awaited);

}  // namespace nimbo::detail
