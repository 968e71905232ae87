// One window: its identity, class, owner thread and queue, procedure, user-data slot and text.
// Shared by the registry and whoever is delivering to it; the procedure, user data and text may
// be read and changed from any thread, the destruction state only on the owner thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "MessageQueue.h"
#include "MessageWindowClass.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

class MessageWindow {
public:
    MessageWindow(HWND handle, std::shared_ptr<MessageQueue> queue,
                  std::shared_ptr<const MessageWindowClass> windowClass, HWND parent,
                  std::u16string text);

    HWND Handle() const { return m_handle; }
    DWORD ThreadId() const { return m_queue->ThreadId(); }
    MessageQueue& Queue() const { return *m_queue; }
    const MessageWindowClass& Class() const { return *m_class; }
    HWND Parent() const { return m_parent; }
    bool IsTopLevel() const { return m_parent == nullptr; }

    // Runs the window procedure (DefWindowProcW when there is none) on the calling thread.
    LRESULT Call(UINT message, WPARAM wParam, LPARAM lParam) const;

    WNDPROC Proc() const { return m_proc.load(); }
    WNDPROC ExchangeProc(WNDPROC proc) { return m_proc.exchange(proc); }
    LONG_PTR UserData() const { return m_userData.load(); }
    LONG_PTR ExchangeUserData(LONG_PTR value) { return m_userData.exchange(value); }
    std::u16string Text() const;
    void SetText(std::u16string text);

    // Owner thread: false when the window is already being destroyed.
    bool BeginDestroy();

private:
    const HWND m_handle;
    const std::shared_ptr<MessageQueue> m_queue;
    const std::shared_ptr<const MessageWindowClass> m_class;
    const HWND m_parent;
    std::atomic<WNDPROC> m_proc;
    std::atomic<LONG_PTR> m_userData{0};
    mutable std::mutex m_textMutex;
    std::u16string m_text;
    bool m_destroying = false;
};

}  // namespace nimbo::detail
