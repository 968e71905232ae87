// The process's window classes and windows, found by name, atom or handle. Lives for the whole
// process (never destroyed, so windows can still be looked up while threads and statics end);
// any thread, under one reader-writer lock that is never held while a window procedure runs.
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "MessageWindow.h"
#include "MessageWindowClass.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

class MessageWindowRegistry {
public:
    static MessageWindowRegistry& Instance();

    // 0 with the Win32 error when the class exists already or the description is unusable.
    ATOM RegisterClass(const WNDCLASSEXW& description);
    bool UnregisterClass(LPCWSTR nameOrAtom);
    // nameOrAtom may carry an atom in its low 16 bits (MAKEINTATOM).
    std::shared_ptr<const MessageWindowClass> FindClass(LPCWSTR nameOrAtom) const;

    // A handle never handed out before in this process: (process id << 32) | serial. Serials
    // start at random, so that a later process with the same id does not repeat the handles.
    HWND NewHandle();
    void Add(std::shared_ptr<MessageWindow> window);
    void Remove(HWND hwnd);
    std::shared_ptr<MessageWindow> Find(HWND hwnd) const;
    // As Find, leaving ERROR_INVALID_WINDOW_HANDLE when there is no such window.
    std::shared_ptr<MessageWindow> FindOrFail(HWND hwnd) const;
    std::vector<std::shared_ptr<MessageWindow>> WindowsOfThread(DWORD threadId) const;
    std::vector<std::shared_ptr<MessageWindow>> ChildrenOf(HWND parent) const;
    // The most recently created top-level window whose class and text match (null = any).
    HWND FindTopLevel(LPCWSTR className, LPCWSTR text) const;

private:
    MessageWindowRegistry() = default;
    static uint32_t FirstSerial();

    std::shared_ptr<const MessageWindowClass> FindClassLocked(LPCWSTR nameOrAtom) const;
    template <typename Predicate>
    std::vector<std::shared_ptr<MessageWindow>> Select(Predicate predicate) const;

    mutable std::shared_mutex m_mutex;
    std::map<std::u16string, std::shared_ptr<const MessageWindowClass>> m_classes;
    // Ordered by handle, and so by creation.
    std::map<uintptr_t, std::shared_ptr<MessageWindow>> m_windows;
    ATOM m_nextAtom = 0xC000;
    uint32_t m_nextSerial = FirstSerial();
};

}  // namespace nimbo::detail
