// The state and rules every automation object of the plug-in shares (slots 0 to 5): the
// reference count, the static flag, the interface names QueryInterface answers and the method
// lookup of GetIDsOfNames. The count is atomic, so AddRef and Release may come from any thread;
// the rest is immutable after construction.
#pragma once

#include <atomic>
#include <cstdint>

#include "automation/MethodTable.h"
#include "nimbo/WinTypes.h"

class CPVCObjectCore {
public:
    enum Flags : int {
        kCounted = 0,
        // AddRef and Release return 1 and never destroy: objects embedded in the application.
        kStatic = 0x1,
        // Answers IEventsContainer and its three listener methods besides the main interface.
        kEventsContainer = 0x2,
    };

    // table names the object's main interface and its methods; it must outlive the object.
    CPVCObjectCore(const CMethodTable& table, int flags);
    CPVCObjectCore(const CPVCObjectCore&) = delete;
    CPVCObjectCore& operator=(const CPVCObjectCore&) = delete;

    // The full interface names the object answers: its main interface, IEventsContainer for a
    // container, IPVCDispatch and IPVCUnknown; compared exactly.
    bool Answers(const char16_t* interfaceName) const;
    int32_t AddRef();
    // The new count; *destroy is set when the object is to be destroyed now (a counted object
    // whose count is 0 afterwards, also when it already was 0).
    int32_t Release(bool* destroy);
    HRESULT GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                          int32_t* id) const;

    bool IsStatic() const { return (m_flags & kStatic) != 0; }
    bool IsEventsContainer() const { return (m_flags & kEventsContainer) != 0; }
    const CMethodTable& Table() const { return m_table; }

private:
    const CMethodTable& m_table;
    const int m_flags;
    std::atomic<int32_t> m_count{0};
};
