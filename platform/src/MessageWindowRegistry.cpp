/*
 * Keeps the process's window classes in a map keyed by lower-case name and its windows in a map
 * keyed by handle value, both behind one shared mutex: lookups take it shared and changes take it
 * exclusive. Classes get atoms counting up from 0xC000 and can be found by name or by atom;
 * handles combine the process id with a serial. FindClassLocked and Select assume the caller holds
 * the lock. Every list handed back holds shared pointers, so callers can use the windows after the
 * lock is released.
 */
#include "MessageWindowRegistry.h"

#include <algorithm>
#include <random>

#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

// Atoms live in the low 64 KiB, where no string can.
bool IsAtom(LPCWSTR nameOrAtom) {
    // Example: MAKEINTATOM(0xC001) is the pointer value 0xC001, which is not above 0xFFFF, so it
    // is taken as an atom.
    return reinterpret_cast<uintptr_t>(nameOrAtom) <= 0xFFFF;
}

ATOM AtomOf(LPCWSTR nameOrAtom) {
    return static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
}

uintptr_t Key(HWND hwnd) {
    return reinterpret_cast<uintptr_t>(hwnd);
}

}  // namespace

MessageWindowRegistry& MessageWindowRegistry::Instance() {
    static auto* registry = new MessageWindowRegistry;
    return *registry;
}

ATOM MessageWindowRegistry::RegisterClass(const WNDCLASSEXW& description) {
    // These checks run before the lock is taken; a name given as an atom, or an empty one, is
    // refused because a class needs a text name to key it.
    if (description.cbSize != sizeof(WNDCLASSEXW) || description.lpszClassName == nullptr ||
        IsAtom(description.lpszClassName) || description.lpszClassName[0] == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto windowClass = std::make_shared<MessageWindowClass>();
    windowClass->name = description.lpszClassName;
    windowClass->key = ToLowerCase(windowClass->name);
    windowClass->style = description.style;
    windowClass->proc = description.lpfnWndProc;
    windowClass->instance = description.hInstance;

    std::unique_lock lock(m_mutex);
    // Names that differ only in case collide here, because the key is the lower-cased name.
    if (m_classes.contains(windowClass->key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Atoms are handed out in registration order: the first class gets 0xC000, the next 0xC001,
    // and an unregistered class's atom is not handed out again.
    windowClass->atom = m_nextAtom++;
    const ATOM atom = windowClass->atom;
    m_classes.emplace(windowClass->key, std::move(windowClass));
    return atom;
}

bool MessageWindowRegistry::UnregisterClass(LPCWSTR nameOrAtom) {
    std::unique_lock lock(m_mutex);
    const auto windowClass = FindClassLocked(nameOrAtom);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    // A class keeps its registration while any window in the registry uses it; this scans every
    // window under the exclusive lock.
    const bool inUse = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& entry) {
        return &entry.second->Class() == windowClass.get();
    });
    if (inUse) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return false;
    }
    m_classes.erase(windowClass->key);
    return true;
}

std::shared_ptr<const MessageWindowClass> MessageWindowRegistry::FindClass(
    LPCWSTR nameOrAtom) const {
    std::shared_lock lock(m_mutex);
    return FindClassLocked(nameOrAtom);
}

std::shared_ptr<const MessageWindowClass> MessageWindowRegistry::FindClassLocked(
    LPCWSTR nameOrAtom) const {
    if (IsAtom(nameOrAtom)) {
        // An atom has no index of its own, so it is found by scanning every class.
        const auto found = std::find_if(m_classes.begin(), m_classes.end(), [&](const auto& entry) {
            return entry.second->atom == AtomOf(nameOrAtom);
        });
        return found == m_classes.end() ? nullptr : found->second;
    }
    const auto found = m_classes.find(ToLowerCase(nameOrAtom));
    return found == m_classes.end() ? nullptr : found->second;
}

uint32_t MessageWindowRegistry::FirstSerial() {
    // Below 2^31: billions of windows before the serial wraps.
    return std::random_device{}() & 0x7FFFFFFFu;
}

HWND MessageWindowRegistry::NewHandle() {
    std::unique_lock lock(m_mutex);
    // Example: process 1234 with serial 41 before the call gives (1234 << 32) | 42; the serial is
    // incremented first, so the first handle uses FirstSerial() + 1.
    const uint64_t value = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) | ++m_nextSerial;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

void MessageWindowRegistry::Add(std::shared_ptr<MessageWindow> window) {
    std::unique_lock lock(m_mutex);
    m_windows.emplace(Key(window->Handle()), std::move(window));
}

void MessageWindowRegistry::Remove(HWND hwnd) {
    std::unique_lock lock(m_mutex);
    m_windows.erase(Key(hwnd));
}

std::shared_ptr<MessageWindow> MessageWindowRegistry::Find(HWND hwnd) const {
    std::shared_lock lock(m_mutex);
    const auto found = m_windows.find(Key(hwnd));
    return found == m_windows.end() ? nullptr : found->second;
}

std::shared_ptr<MessageWindow> MessageWindowRegistry::FindOrFail(HWND hwnd) const {
    auto window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

template <typename Predicate>
std::vector<std::shared_ptr<MessageWindow>> MessageWindowRegistry::Select(
    Predicate predicate) const {
    // Matches are copied as shared pointers, so the returned windows stay alive after Remove and
    // can be used once the lock is dropped.
    std::shared_lock lock(m_mutex);
    std::vector<std::shared_ptr<MessageWindow>> selected;
    for (const auto& [key, window] : m_windows) {
        if (predicate(*window)) {
            selected.push_back(window);
        }
    }
    return selected;
}

std::vector<std::shared_ptr<MessageWindow>> MessageWindowRegistry::WindowsOfThread(
    DWORD threadId) const {
    return Select([&](const MessageWindow& window) { return window.ThreadId() == threadId; });
}

std::vector<std::shared_ptr<MessageWindow>> MessageWindowRegistry::ChildrenOf(HWND parent) const {
    return Select([&](const MessageWindow& window) { return window.Parent() == parent; });
}

HWND MessageWindowRegistry::FindTopLevel(LPCWSTR className, LPCWSTR text) const {
    std::shared_lock lock(m_mutex);
    std::u16string classKey;
    // An unknown class name means no window can match, so the search ends at once.
    if (className != nullptr) {
        const auto windowClass = FindClassLocked(className);
        if (!windowClass) {
            return nullptr;
        }
        classKey = windowClass->key;
    }
    // Walking from the highest handle value down makes the first match the newest window; each
    // window's text mutex is taken while the registry lock is held.
    for (auto entry = m_windows.rbegin(); entry != m_windows.rend(); ++entry) {
        const MessageWindow& window = *entry->second;
        if (window.IsTopLevel() && (className == nullptr || window.Class().key == classKey) &&
            (text == nullptr || CompareNoCase(window.Text(), text) == 0)) {
            return window.Handle();
        }
    }
    return nullptr;
}

}  // namespace nimbo::detail
