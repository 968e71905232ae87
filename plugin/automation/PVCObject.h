// The base of every automation object of the plug-in: implements slots 0 to 5 of Interface
// (QueryInterface, AddRef, Release, Destroy, GetIDsOfNames, Invoke) over a CPVCObjectCore, and
// leaves the interface's own slots to the derived class. Interface derives from IPVCDispatch by a
// single chain of bases, so the object's address is the same for every interface it answers.
//
// A counted object (CPVCObjectCore::kCounted) lives on the heap, is created with new and starts
// with a count of 0; Release destroys it. A static object (kStatic) is a member of its owner and
// is destroyed by it; its AddRef and Release return 1. Which thread an object lives on is its
// derived class's to say; the count itself is safe on any thread.
#pragma once

#include <cstdint>

#include "DovezIduve3/Automation.h"
#include "automation/PVCObjectCore.h"

template <class Interface>
class CPVCObject : public Interface {
public:
    CPVCObject(const CPVCObject&) = delete;
    CPVCObject& operator=(const CPVCObject&) = delete;

    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override {
        if (object == nullptr) {
            return E_NOINTERFACE;
        }
        if (!m_core.Answers(interfaceName)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

    int32_t AddRef() override { return m_core.AddRef(); }

    int32_t Release() override {
        bool destroy = false;
        const int32_t count = m_core.Release(&destroy);
        if (destroy) {
            Destroy(1);
        }
        return count;
    }

    // A static object belongs to its owner and is never destroyed through its interface. Kept out
    // of line: inlined into a static object's owner, the delete it never reaches draws warnings.
    [[gnu::noinline]] void Destroy(int32_t freeMemory) override {
        if (m_core.IsStatic()) {
            return;
        }
        if (freeMemory != 0) {
            delete this;
        } else {
            this->~CPVCObject();
        }
    }

    HRESULT GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                          int32_t* id) override {
        return m_core.GetIDsOfNames(interfaceName, methodName, id);
    }

    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }

protected:
    CPVCObject(const CMethodTable& table, int flags) : m_core(table, flags) {}
    virtual ~CPVCObject() = default;

    const CPVCObjectCore& Core() const { return m_core; }

private:
    CPVCObjectCore m_core;
};
