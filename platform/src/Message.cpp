// Window classes and windows: creation, destruction, the user-data and procedure slots, texts.
#include "nimbo/Message.h"

#include <algorithm>
#include <string>

#include "DisplayWindows.h"
#include "MessageDelivery.h"
#include "MessageThreads.h"
#include "MessageWindowRegistry.h"
#include "RemoteWindows.h"
#include "WindowListener.h"
#include "nimbo/Display.h"
#include "nimbo/System.h"

using nimbo::detail::MessageThreads;
using nimbo::detail::MessageWindow;
using nimbo::detail::MessageWindowRegistry;
using nimbo::detail::RemoteWindows;
using nimbo::detail::WindowListener;

namespace {

// Null and HWND_MESSAGE stand for no real parent. Any other parent must be a window registered in
// this process.
bool IsParentUsable(HWND parent) {
    return parent == nullptr || parent == HWND_MESSAGE ||
           MessageWindowRegistry::Instance().Find(parent) != nullptr;
}

// The end of every window: last message, then no lookup, post, send or timer reaches it.
void FinishDestroy(const MessageWindow& window) {
    // WM_NCDESTROY reaches the procedure while the window is still registered. Only afterwards is
    // the window removed from the display, the registry and its queue.
    window.Call(WM_NCDESTROY, 0, 0);
    nimbo::detail::DisplayWindows::Instance().Remove(window.Handle());
    MessageWindowRegistry::Instance().Remove(window.Handle());
    window.Queue().DetachWindow(window.Handle());
}

// A registered window of the calling thread that has not yet seen its creation messages.
std::shared_ptr<MessageWindow> NewWindow(LPCWSTR className, LPCWSTR windowName, HWND parent) {
    auto& registry = MessageWindowRegistry::Instance();
    // A null class name is treated like an unknown class.
    auto windowClass = className != nullptr ? registry.FindClass(className) : nullptr;
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!IsParentUsable(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The window is bound to the calling thread's queue, and only that thread may later destroy
    // it.
    auto queue = MessageThreads::Instance().Current(true);
    // A thread that is ending could never destroy a new window.
    if (!queue || queue->IsClosed()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The window is attached and registered before any creation message, so lookups find it while
    // WM_NCCREATE and WM_CREATE run.
    const HWND hwnd = registry.NewHandle();
    // A null window name becomes an empty text.
    auto window = std::make_shared<MessageWindow>(hwnd, queue, std::move(windowClass), parent,
                                                  windowName != nullptr ? windowName : u"");
    queue->AttachWindow(hwnd);
    registry.Add(window);
    // From its first window on, the process can be reached by other processes.
    WindowListener::Instance().EnsureStarted();
    return window;
}

// WM_NCCREATE, then WM_CREATE; false when either refused or the window did not survive them.
bool DeliverCreation(const std::shared_ptr<MessageWindow>& window, CREATESTRUCTW& create) {
    const auto& registry = MessageWindowRegistry::Instance();
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // A window whose procedure refuses WM_NCCREATE gets no WM_DESTROY. It gets only WM_NCDESTROY,
    // and only if destruction had not already begun.
    if (window->Call(WM_NCCREATE, 0, createParam) == FALSE) {
        if (window->BeginDestroy()) {
            FinishDestroy(*window);
        }
        return false;
    }
    // The procedure may have destroyed the window while handling WM_NCCREATE. Then creation fails
    // without sending WM_CREATE.
    if (!registry.Find(window->Handle())) {
        return false;
    }
    // A result of -1 from WM_CREATE destroys the window the full way, WM_DESTROY and its children
    // included.
    if (window->Call(WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(window->Handle());
        return false;
    }
    // Checked again because WM_CREATE may itself have destroyed the window.
    return registry.Find(window->Handle()) != nullptr;
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (windowClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return MessageWindowRegistry::Instance().RegisterClass(*windowClass);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    return MessageWindowRegistry::Instance().UnregisterClass(className) ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    const auto window = NewWindow(className, windowName, parent);
    if (!window) {
        return nullptr;
    }
    // A layered top-level (or owned) window is shown on the display, if there is one.
    if ((exStyle & WS_EX_LAYERED) != 0 && parent != HWND_MESSAGE) {
        nimbo::detail::DisplayWindows::Instance().Add(window->Handle(),
                                                      {x, y, x + width, y + height}, exStyle);
    }
    // Designated initializers must follow CREATESTRUCTW's member order, which is why cy comes
    // before x.
    CREATESTRUCTW create{.lpCreateParams = param,
                         .hInstance = instance,
                         .hMenu = menu,
                         .hwndParent = parent,
                         .cy = height,
                         .cx = width,
                         .y = y,
                         .x = x,
                         .style = static_cast<LONG>(style),
                         .lpszName = windowName,
                         .lpszClass = className,
                         .dwExStyle = exStyle};
    // A window that failed creation has already been destroyed, so null is returned.
    return DeliverCreation(window, create) ? window->Handle() : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    // Only the thread that owns a window may destroy it.
    if (window->ThreadId() != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A procedure that destroys its window again while handling WM_DESTROY changes nothing.
    if (!window->BeginDestroy()) {
        return TRUE;
    }
    window->Call(WM_DESTROY, 0, 0);
    // Children are destroyed after the parent's WM_DESTROY and before its WM_NCDESTROY. A child
    // owned by another thread is left alone.
    for (const auto& child : MessageWindowRegistry::Instance().ChildrenOf(hwnd)) {
        if (child->ThreadId() == window->ThreadId()) {
            DestroyWindow(child->Handle());
        }
    }
    FinishDestroy(*window);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (nimbo::detail::IsWindowOfOtherProcess(hwnd)) {
        return RemoteWindows::Instance().IsWindow(hwnd) ? TRUE : FALSE;
    }
    return MessageWindowRegistry::Instance().Find(hwnd) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    switch (index) {
        case GWLP_USERDATA:
            return window->UserData();
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->Proc());
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    switch (index) {
        case GWLP_USERDATA:
            // The exchange returns the previous value, which SetWindowLongPtrW reports.
            return window->ExchangeUserData(value);
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(
                window->ExchangeProc(reinterpret_cast<WNDPROC>(value)));
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

// WM_NCCREATE returns TRUE so creation proceeds, and WM_CLOSE destroys the window. Every other
// message returns 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        default:
            return 0;
    }
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (nimbo::detail::IsWindowOfOtherProcess(hwnd)) {
        return RemoteWindows::Instance().ThreadProcessId(hwnd, processId);
    }
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return 0;
    }
    // A window found in the local registry always belongs to this process.
    if (processId != nullptr) {
        *processId = GetCurrentProcessId();
    }
    return window->ThreadId();
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    // Windows of this process are searched first. Only when none matches does the search go to
    // other processes.
    if (const HWND own = MessageWindowRegistry::Instance().FindTopLevel(className, windowName)) {
        return own;
    }
    return RemoteWindows::Instance().FindWindow(className, windowName);
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    // maxCount counts the terminator. For example, text "Hello" with maxCount 4 copies "Hel" and
    // returns 3.
    if (!window || text == nullptr || maxCount <= 0) {
        return 0;
    }
    const std::u16string current = window->Text();
    const size_t count = std::min(current.size(), static_cast<size_t>(maxCount - 1));
    std::copy_n(current.begin(), count, text);
    text[count] = u'\0';
    return static_cast<int>(count);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    const auto window = MessageWindowRegistry::Instance().FindOrFail(hwnd);
    if (!window) {
        return FALSE;
    }
    // A null text clears the window text.
    window->SetText(text != nullptr ? text : u"");
    return TRUE;
}
