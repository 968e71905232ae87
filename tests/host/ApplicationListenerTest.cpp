/*
 * Checks the host's ApplicationListener, the event sink for the plug-in's application events. The
 * tests cover which interface names QueryInterface answers, how it counts references, and how
 * GetIDsOfNames maps event method names to ids. They also check that each event call is recorded
 * as a ListenedEvent with its value, parameters and thread. Reset clears the recorded events,
 * names the user-interface thread and can take a callback that receives each event. FakeParams
 * supplies only the ID and Context that the listener reads.
 */
#include "ApplicationListener.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "InertObject.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::host {

// Lets gtest print a ListenedEvent in failure messages as its text, thread and user-interface
// flag.
void PrintTo(const ListenedEvent& event, std::ostream* out) {
    *out << event.ToText() << " on thread " << event.threadId
         << (event.onUiThread ? " (the user-interface thread)" : "");
}

namespace {

using namespace DovezIduve3;

// Event parameters with an ID and a Context; the key-value methods are not used by the listener.
class FakeParams final : public nimbo::test::InertObject<IEventParamsInfo> {
public:
    FakeParams(std::u16string id, intptr_t context) : m_id(std::move(id)), m_context(context) {}

    // Returns a fresh BSTR copy of m_id on each call.
    BSTR get_ID() override { return SysAllocString(m_id.c_str()); }
    void put_ID(const char16_t*) override {}
    intptr_t get_Context() override { return m_context; }
    void put_Context(intptr_t) override {}
    BSTR get_Tag() override { return nullptr; }
    void put_Tag(const char16_t*) override {}
    int32_t get_Asyn() override { return 0; }
    void put_Asyn(int32_t) override {}
    int32_t get_KeyValue(const char16_t*, BSTR*) override { return 0; }
    void put_KeyValue(const char16_t*, const char16_t*) override {}
    int32_t get_NextKey(int32_t*, BSTR*, BSTR*) override { return 0; }
    void clear_KeyValue() override {}

private:
    std::u16string m_id;
    intptr_t m_context;
};

TEST(ApplicationListenerTest, AnswersItsInterfaceNamesExactly) {
    const struct {
        const char16_t* name;
        bool answered;
    } cases[] = {
        {InterfaceName::kIApplicationEvent, true},
        {InterfaceName::kIPVCDispatch, true},
        {InterfaceName::kIPVCUnknown, true},
        {u"dazudizido3vur.iapplicationevent", false},
        {u"IApplicationEvent", false},
        {InterfaceName::kILoginManagerEvent, false},
        {InterfaceName::kIApplication, false},
        {nullptr, false},
    };
    ApplicationListener listener;
    int32_t references = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? WideToUtf8(c.name) : "null");
        // object starts out non-null, so a refusal is seen to clear it to nullptr. An answer
        // points to the listener as IPVCUnknown and adds one reference; a refusal adds none.
        void* object = &references;
        const HRESULT result = listener.QueryInterface(c.name, &object);
        EXPECT_EQ(result, c.answered ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(object,
                  c.answered ? static_cast<void*>(static_cast<IPVCUnknown*>(&listener)) : nullptr);
        references += c.answered ? 1 : 0;
        EXPECT_EQ(listener.References(), references);
    }
}

TEST(ApplicationListenerTest, CountsReferencesAndOutlivesTheLastRelease) {
    ApplicationListener listener;
    void* object = nullptr;
    ASSERT_EQ(listener.QueryInterface(InterfaceName::kIApplicationEvent, &object), S_OK);
    EXPECT_EQ(listener.AddRef(), 2);
    EXPECT_EQ(listener.Release(), 1);
    // Release never counts below zero. Reaching zero does not delete the listener, which lives on
    // the stack here, and it still records events afterwards.
    EXPECT_EQ(listener.Release(), 0);
    EXPECT_EQ(listener.Release(), 0);
    EXPECT_EQ(listener.References(), 0);
    // Still alive and listening.
    listener.OnExit_End(1, nullptr);
    EXPECT_EQ(listener.Events().size(), 1u);
}

TEST(ApplicationListenerTest, NumbersEventMethodsOfItsOwnInterfaceOnly) {
    const std::map<std::u16string, int32_t> methods = {
        {u"OnInit_Begin", MethodId::ApplicationEvent::OnInit_Begin},
        {u"OnInit_End", MethodId::ApplicationEvent::OnInit_End},
        {u"OnExit_Begin", MethodId::ApplicationEvent::OnExit_Begin},
        {u"OnExit_End", MethodId::ApplicationEvent::OnExit_End},
        {u"OnServerStateInfo_Changed", MethodId::ApplicationEvent::OnServerStateInfo_Changed},
        {u"OnFileSyncInfo_Changed", MethodId::ApplicationEvent::OnFileSyncInfo_Changed},
    };
    const struct {
        const char16_t* interfaceName;
        std::u16string method;
        int32_t expected;  // 0: E_FAIL
    } cases[] = {
        {InterfaceName::kIApplicationEvent, u"oninit_end", MethodId::ApplicationEvent::OnInit_End},
        {InterfaceName::kIApplicationEvent, u"ONEXIT_BEGIN",
         MethodId::ApplicationEvent::OnExit_Begin},
        {u"DAZUDIZIDO3VUR.iapplicationevent", u"OnInit_End", 0},
        {InterfaceName::kIPVCDispatch, u"OnInit_End", 0},
        {InterfaceName::kILoginManagerEvent, u"OnInit_End", 0},
        {nullptr, u"OnInit_End", 0},
        {InterfaceName::kIApplicationEvent, u"OnInit", 0},
        {InterfaceName::kIApplicationEvent, u"OnLogin_End", 0},
        {InterfaceName::kIApplicationEvent, u"AddListener", 0},
        {InterfaceName::kIApplicationEvent, u"", 0},
    };
    ApplicationListener listener;
    auto check = [&listener](const char16_t* interfaceName, const std::u16string& method,
                             int32_t expected) {
        SCOPED_TRACE(WideToUtf8(method));
        // kUntouched shows that a failed lookup leaves id as it was.
        constexpr int32_t kUntouched = -7;
        int32_t id = kUntouched;
        const HRESULT result = listener.GetIDsOfNames(interfaceName, method.c_str(), &id);
        EXPECT_EQ(result, expected != 0 ? S_OK : E_FAIL);
        EXPECT_EQ(id, expected != 0 ? expected : kUntouched);
    };
    for (const auto& [method, id] : methods) {
        check(InterfaceName::kIApplicationEvent, method, id);
    }
    for (const auto& c : cases) {
        check(c.interfaceName, c.method, c.expected);
    }
}

TEST(ApplicationListenerTest, RecordsEveryEventWithItsValueAndParameters) {
    ApplicationListener listener;
    std::vector<std::string> seen;
    // Resetting with the current thread marks each event as on the user-interface thread and
    // passes its text to the callback.
    listener.Reset(GetCurrentThreadId(),
                   [&seen](const ListenedEvent& event) { seen.push_back(event.ToText()); });
    FakeParams params(u"备份-1", 42);
    int32_t initAnswer = 5;
    int32_t exitAnswer = 5;
    listener.OnInit_Begin(&params, &initAnswer);
    listener.OnInit_End(0, nullptr);
    listener.OnServerStateInfo_Changed(&params);
    listener.OnFileSyncInfo_Changed(-3, &params);
    listener.OnExit_Begin(nullptr, &exitAnswer);
    listener.OnExit_End(1, nullptr);

    const DWORD self = GetCurrentThreadId();
    // Events given null parameters record false, an empty ID and a Context of 0.
    const std::vector<ListenedEvent> expected = {
        {"OnInit_Begin", std::nullopt, true, "备份-1", 42, self, true},
        {"OnInit_End", 0, false, "", 0, self, true},
        {"OnServerStateInfo_Changed", std::nullopt, true, "备份-1", 42, self, true},
        {"OnFileSyncInfo_Changed", -3, true, "备份-1", 42, self, true},
        {"OnExit_Begin", std::nullopt, false, "", 0, self, true},
        {"OnExit_End", 1, false, "", 0, self, true},
    };
    EXPECT_EQ(listener.Events(), expected);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"OnInit_Begin(ID=\"备份-1\", Context=42)", "OnInit_End(0)",
                                        "OnServerStateInfo_Changed(ID=\"备份-1\", Context=42)",
                                        "OnFileSyncInfo_Changed(-3, ID=\"备份-1\", Context=42)",
                                        "OnExit_Begin()", "OnExit_End(1)"}));
    // A Begin event never stops the plug-in's delivery.
    EXPECT_EQ(initAnswer, 0);
    EXPECT_EQ(exitAnswer, 0);
}

TEST(ApplicationListenerTest, MarksEventsFromAnotherThread) {
    ApplicationListener listener;
    DWORD worker = 0;
    // The join happens before the second event, so the worker's event is always recorded first.
    // Without a Reset, the test's own thread counts as the user-interface thread.
    std::thread([&] {
        worker = GetCurrentThreadId();
        listener.OnInit_End(1, nullptr);
    }).join();
    listener.OnExit_End(1, nullptr);

    const std::vector<ListenedEvent> events = listener.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].threadId, worker);
    EXPECT_FALSE(events[0].onUiThread);
    EXPECT_EQ(events[1].threadId, GetCurrentThreadId());
    EXPECT_TRUE(events[1].onUiThread);
}

TEST(ApplicationListenerTest, ResetForgetsEventsAndNamesTheUiThread) {
    ApplicationListener listener;
    listener.OnInit_End(1, nullptr);
    // Reset drops the earlier event. It also names a thread id other than the current one, so
    // later events on this thread are recorded as off the user-interface thread.
    listener.Reset(GetCurrentThreadId() + 1);
    listener.OnExit_End(1, nullptr);
    const std::vector<ListenedEvent> events = listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "OnExit_End");
    EXPECT_FALSE(events[0].onUiThread);
}

// A module check reads the listener's method table and looks up the module that holds it.
TEST(ApplicationListenerTest, ModuleHoldsTheListenersMethodTable) {
    ApplicationListener listener;
    // The first pointer-sized word of the object is read as its method-table pointer. The module
    // containing that address must be the one that Module reports.
    const void* methodTable = *reinterpret_cast<void* const*>(&listener);
    EXPECT_NE(ApplicationListener::Module(), nullptr);
    EXPECT_EQ(GetModuleHandleFromAddress(methodTable), ApplicationListener::Module());
}

}  // namespace
}  // namespace nimbo::host
