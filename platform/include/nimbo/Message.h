// Windows and window messages: window classes and procedures, message-only and top-level windows,
// per-thread message queues with sent and posted messages, and WM_TIMER timers, with the Win32
// names, argument orders and results.
//
// Threads. Every thread gets its message queue on first use (creating a window, setting a timer,
// reading or waiting for messages, posting to itself, sending to another thread's window). A
// window belongs to the thread that created it: its procedure runs only there. When a thread ends,
// its queue goes away (posts to it fail) and its windows are destroyed (WM_DESTROY, WM_NCDESTROY);
// threads still waiting in SendMessageW on it get 0.
//
// Handles. A window handle is pointer-sized and names its process: (process id << 32) | serial,
// the serial starting at random and never reused within the process. No handle is ever
// dereferenced, so a stale handle simply fails.
//
// Other processes. PostMessageW, SendMessageW, IsWindow and GetWindowThreadProcessId also take a
// window of another process of the same user, and FindWindowW looks there after this process.
// Parameters travel as plain values: a pointer means nothing in the other process, so data goes
// through shared memory. A process can be reached from the time it creates its first window;
// messages from processes of other users are refused. A window whose process has ended is gone.
//
// Window class names and FindWindowW compare without regard to case. Classes are process-wide
// (the instance is recorded, not part of the name). FindWindowW sees top-level windows only, not
// message-only or child windows.
#pragma once

#include "nimbo/Export.h"
#include "nimbo/WinError.h"
#include "nimbo/WinTypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// time is the tick count when the message was queued; there is no pointer position, so pt is 0.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// cbSize must be sizeof(WNDCLASSEXW). Icons, cursor and brush are kept as plain handles.
struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HANDLE hIcon;
    HANDLE hCursor;
    HANDLE hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HANDLE hIconSm;
};

// Handed to the window procedure as the second parameter of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;

// Timer periods are clamped to this range, as on Windows.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The parent that makes a window message-only.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// Window classes. A class name may also be given as the ATOM RegisterClassExW returned, cast to
// a pointer (MAKEINTATOM). UnregisterClassW fails while windows of the class exist.
NIMBO_EXTERN_C NIMBO_API ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
NIMBO_EXTERN_C NIMBO_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Sends WM_NCCREATE (FALSE fails the creation) and WM_CREATE (-1 fails it) with a CREATESTRUCTW.
// parent: null for a top-level window, HWND_MESSAGE for a message-only window, else a window.
NIMBO_EXTERN_C NIMBO_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                              DWORD style, int x, int y, int width, int height,
                                              HWND parent, HMENU menu, HINSTANCE instance,
                                              void* param);
// Only on the owner thread. Sends WM_DESTROY, destroys the window's children of the same thread,
// sends WM_NCDESTROY; then the window's timers, pending posts and waiting senders are dropped.
NIMBO_EXTERN_C NIMBO_API BOOL DestroyWindow(HWND hwnd);
NIMBO_EXTERN_C NIMBO_API BOOL IsWindow(HWND hwnd);
// GWLP_USERDATA and GWLP_WNDPROC; any other index fails with ERROR_INVALID_INDEX.
NIMBO_EXTERN_C NIMBO_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
NIMBO_EXTERN_C NIMBO_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
// WM_NCCREATE gives TRUE and WM_CLOSE destroys the window; every other message gives 0.
NIMBO_EXTERN_C NIMBO_API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam);
NIMBO_EXTERN_C NIMBO_API DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// className and windowName may each be null (any); in this process the most recently created
// match wins, then the first match another process reports.
NIMBO_EXTERN_C NIMBO_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// Copies at most maxCount - 1 units and a terminating zero; gives the number of units copied.
NIMBO_EXTERN_C NIMBO_API int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount);
NIMBO_EXTERN_C NIMBO_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

// On the owner thread: a direct call of the window procedure. From another thread or process:
// queued to the owner, the caller blocks and meanwhile serves messages sent to its own thread (so
// two threads sending to each other do not deadlock). 0 with ERROR_INVALID_WINDOW_HANDLE when the
// window, or its process, is gone or goes away meanwhile.
NIMBO_EXTERN_C NIMBO_API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);
// hwnd null posts to the calling thread's own queue. FALSE when the window or thread is gone.
NIMBO_EXTERN_C NIMBO_API BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
NIMBO_EXTERN_C NIMBO_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam,
                                                 LPARAM lParam);
NIMBO_EXTERN_C NIMBO_API void PostQuitMessage(int exitCode);

// Retrieval order: sent messages are served first (they never come out of these calls), then
// posted messages in order, then WM_QUIT, then due timers. hwnd filters: null takes everything of
// the thread, (HWND)-1 only thread messages, a window only that window's. first/last 0 take every
// message number; WM_QUIT passes every filter. GetMessageW blocks, gives FALSE on WM_QUIT and -1
// for a filter window that does not exist.
NIMBO_EXTERN_C NIMBO_API BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last);
NIMBO_EXTERN_C NIMBO_API BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last,
                                           UINT removeFlags);
// Calls the window procedure on the owner thread; a WM_TIMER carrying a TIMERPROC calls that
// instead, provided the timer is still set.
NIMBO_EXTERN_C NIMBO_API LRESULT DispatchMessageW(const MSG* msg);
// There is no keyboard translation: always FALSE.
NIMBO_EXTERN_C NIMBO_API BOOL TranslateMessage(const MSG* msg);
// TRUE while the calling thread runs a window procedure for a message another thread sent.
NIMBO_EXTERN_C NIMBO_API BOOL InSendMessage();

// WM_TIMER (wParam the id, lParam the TIMERPROC) comes through the owner thread's message loop when
// nothing is posted; a due timer is reported once however late, then runs a new period. Setting an
// existing id replaces that timer. hwnd must belong to the calling thread; with hwnd null the timer
// belongs to the calling thread and gets a fresh id unless idEvent names one of its timers.
NIMBO_EXTERN_C NIMBO_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse,
                                           TIMERPROC timerProc);
NIMBO_EXTERN_C NIMBO_API BOOL KillTimer(HWND hwnd, UINT_PTR idEvent);

namespace nimbo {

// A descriptor that polls readable while the calling thread's queue has input: a sent or posted
// message, a quit request, or a due timer. A display back end puts it into its poll set and then
// empties the queue with PeekMessageW(PM_REMOVE); it stays readable as long as input is left.
// Owned by the queue (do not close it); valid until the thread ends. -1 on failure.
NIMBO_API int GetQueueWakeFd();

// Waits until the calling thread's queue has input (as above), or the time (INFINITE allowed) runs
// out; true when there is input. Serves nothing: follow it with PeekMessageW.
NIMBO_API bool WaitForQueueInput(DWORD milliseconds);

}  // namespace nimbo
