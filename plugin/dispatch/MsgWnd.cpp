/*
 * Creates a message-only window whose procedure hands each message to the owner of the CMsgWnd
 * stored in it. Send and Post are the ways in. The window's user data points back at this object
 * from just after creation until Destroy.
 */
#include "dispatch/MsgWnd.h"

#include <atomic>

#include "nimbo/Format.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {
// Atomic, so class names made on different threads differ.
std::atomic<long> g_classCounter{0};
}

CMsgWnd::~CMsgWnd() {
    Destroy();
}

std::u16string CMsgWnd::MakeUniqueClassName() {
    const long counter = ++g_classCounter;
    return nimbo::FormatWide(u"%s%ld_%u", u"__MsgWnd__", counter, GetTickCount());
}

bool CMsgWnd::Create(const std::u16string& className) {
    // An empty name keeps the class name set before.
    if (!className.empty()) {
        m_className = className;
    }
    if (IsWindow(m_window)) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &CMsgWnd::WindowProc;
    windowClass.hInstance = nullptr;  // the process's own module
    windowClass.lpszClassName = m_className.c_str();
    // For a name already registered this call fails, and the window is then made from the class
    // that already exists.
    RegisterClassExW(&windowClass);
    m_window = CreateWindowExW(0, m_className.c_str(), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, nullptr, nullptr);
    if (!IsWindow(m_window)) {
        m_window = nullptr;
        return false;
    }
    // Set only after creation, so messages sent during CreateWindowExW find no owner and go to
    // DefWindowProcW.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void CMsgWnd::Destroy() {
    if (m_window == nullptr) {
        return;
    }
    if (IsWindow(m_window)) {
        // Cleared first, so messages sent while the window is destroyed no longer reach this
        // object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    m_window = nullptr;
}

LRESULT CMsgWnd::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return m_window == nullptr ? 0 : SendMessageW(m_window, message, wParam, lParam);
}

BOOL CMsgWnd::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    return m_window == nullptr ? FALSE : PostMessageW(m_window, message, wParam, lParam);
}

LRESULT CMsgWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CMsgWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->m_owner != nullptr &&
        self->m_owner->OnMessage(window, message, wParam, lParam) != 0) {
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
