// A listener of application events that records into the buffer its creator owns.
#include "TestListener.h"

#include <iterator>
#include <new>
#include <string_view>

#include "nimbo/Export.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

using namespace DovezIduve3;

// Indexed by event number minus kFirstEvent; bit i of answeredMethods enables entry i in
// GetIDsOfNames.
constexpr const char16_t* kEventNames[] = {
    u"OnInit_Begin",
    u"OnInit_End",
    u"OnExit_Begin",
    u"OnExit_End",
    u"OnServerStateInfo_Changed",
    u"OnFileSyncInfo_Changed",
};
constexpr int32_t kFirstEvent = MethodId::ApplicationEvent::OnInit_Begin;

// A null text never matches; otherwise the comparison is exact and case-sensitive.
bool Same(const char16_t* text, const char16_t* expected) {
    return text != nullptr && std::u16string_view(text) == expected;
}

// Owned by its buffer: AddRef and Release count, and nothing destroys it.
class TestListener final : public IApplicationEvent {
public:
    explicit TestListener(TestListenerBuffer* buffer) : m_buffer(buffer) {}

    // Hands out this same object for any of the three interface names and adds a reference; a null
    // out-pointer returns E_NOINTERFACE without writing anything.
    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override {
        if (object == nullptr) {
            return E_NOINTERFACE;
        }
        if (!Same(interfaceName, InterfaceName::kIApplicationEvent) &&
            !Same(interfaceName, InterfaceName::kIPVCDispatch) &&
            !Same(interfaceName, InterfaceName::kIPVCUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IApplicationEvent*>(this);
        AddRef();
        return S_OK;
    }
    int32_t AddRef() override { return ++m_buffer->references; }
    // The count never drops below zero and lives in the buffer; nothing deletes the object because
    // it sits in the buffer's own bytes.
    int32_t Release() override {
        if (m_buffer->references > 0) {
            --m_buffer->references;
        }
        return m_buffer->references;
    }
    // Nothing to free: the object occupies storage that the test owns.
    void Destroy(int32_t) override {}

    HRESULT GetIDsOfNames(const char16_t* interfaceName, const char16_t* methodName,
                          int32_t* id) override {
        if (id == nullptr || methodName == nullptr ||
            !Same(interfaceName, InterfaceName::kIApplicationEvent)) {
            return E_FAIL;
        }
        // For example, u"onexit_end" with every bit set matches at i = 3, so *id becomes
        // kFirstEvent + 3; with bit 3 cleared the loop ends and E_FAIL is returned.
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(kEventNames)); ++i) {
            if ((m_buffer->answeredMethods & (1u << i)) != 0 &&
                nimbo::CompareNoCase(methodName, kEventNames[i]) == 0) {
                *id = kFirstEvent + i;
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT Invoke(int32_t, intptr_t, intptr_t) override { return E_FAIL; }

    HRESULT OnInit_Begin(IEventParamsInfo* params, int32_t* answer) override {
        return Begin(MethodId::ApplicationEvent::OnInit_Begin, params, answer);
    }
    HRESULT OnInit_End(intptr_t result, IEventParamsInfo* params) override {
        return Record(MethodId::ApplicationEvent::OnInit_End, result, params);
    }
    HRESULT OnExit_Begin(IEventParamsInfo* params, int32_t* answer) override {
        return Begin(MethodId::ApplicationEvent::OnExit_Begin, params, answer);
    }
    HRESULT OnExit_End(intptr_t result, IEventParamsInfo* params) override {
        return Record(MethodId::ApplicationEvent::OnExit_End, result, params);
    }
    HRESULT OnServerStateInfo_Changed(IEventParamsInfo* params) override {
        return Record(MethodId::ApplicationEvent::OnServerStateInfo_Changed, 0, params);
    }
    HRESULT OnFileSyncInfo_Changed(intptr_t data, IEventParamsInfo* params) override {
        return Record(MethodId::ApplicationEvent::OnFileSyncInfo_Changed, data, params);
    }

private:
    // A Begin event writes the test's chosen answer first, then records like any other event with
    // value 0.
    HRESULT Begin(int32_t method, IEventParamsInfo* params, int32_t* answer) {
        if (answer != nullptr) {
            *answer = m_buffer->beginAnswer;
        }
        return Record(method, 0, params);
    }

    HRESULT Record(int32_t method, intptr_t value, IEventParamsInfo* params) {
        // count grows with every event, including those past kCapacity, so the test sees how many
        // arrived; only the first kCapacity are stored.
        const int32_t index = m_buffer->count++;
        if (index < TestListenerBuffer::kCapacity) {
            m_buffer->entries[index] = {method, value, params != nullptr ? 1 : 0,
                                        GetCurrentThreadId()};
        }
        return S_OK;
    }

    TestListenerBuffer* m_buffer;
};

// The listener is built with placement new in the buffer's object bytes, so it must fit there and
// need no stricter alignment than those bytes have.
static_assert(sizeof(TestListener) <= sizeof(TestListenerBuffer::object));
static_assert(alignof(TestListener) <= alignof(std::max_align_t));

}  // namespace

extern "C" NIMBO_API IApplicationEvent* CreateTestListener(TestListenerBuffer* buffer) {
    if (buffer == nullptr) {
        return nullptr;
    }
    *buffer = TestListenerBuffer{};
    buffer->answeredMethods = kTestListenerAllEvents;
    return new (buffer->object) TestListener(buffer);
}
