/*
 * Implements a window's procedure call and its guarded text. Call loads the procedure pointer
 * once, so an ExchangeProc that races with it affects only later calls. Text returns a copy taken
 * under the mutex.
 */
#include "MessageWindow.h"

namespace nimbo::detail {

MessageWindow::MessageWindow(HWND handle, std::shared_ptr<MessageQueue> queue,
                             std::shared_ptr<const MessageWindowClass> windowClass, HWND parent,
                             std::u16string text)
    : m_handle(handle),
      m_queue(std::move(queue)),
      m_class(std::move(windowClass)),
      m_parent(parent),
      m_proc(m_class->proc),
      m_text(std::move(text)) {}

LRESULT MessageWindow::Call(UINT message, WPARAM wParam, LPARAM lParam) const {
    const WNDPROC proc = Proc();
    return proc != nullptr ? proc(m_handle, message, wParam, lParam)
                           : DefWindowProcW(m_handle, message, wParam, lParam);
}

std::u16string MessageWindow::Text() const {
    std::lock_guard lock(m_textMutex);
    return m_text;
}

void MessageWindow::SetText(std::u16string text) {
    std::lock_guard lock(m_textMutex);
    m_text = std::move(text);
}

// Returns true only to the first caller, so the destruction steps run once per window.
bool MessageWindow::BeginDestroy() {
    if (m_destroying) {
        return false;
    }
    m_destroying = true;
    return true;
}

}  // namespace nimbo::detail
