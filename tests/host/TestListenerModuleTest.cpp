// The test listener's library: it loads, its factory builds a working listener, and unloading it
// takes the listener's code away while the buffer the test owns stays readable.
#include <gtest/gtest.h>

#include "TestListener.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

using namespace DovezIduve3;

// Reads the first pointer-sized word of a polymorphic object, which is its method table pointer
// and so lies inside the library that built it.
const void* MethodTableOf(const void* object) {
    return *static_cast<const void* const*>(object);
}

TEST(TestListenerModuleTest, BuildsAListenerWhoseCodeGoesWithTheLibrary) {
    HMODULE module = LoadLibraryW(nimbo::Utf8ToWide(NIMBO_TEST_LISTENER_FILE).c_str());
    ASSERT_NE(module, nullptr);
    auto create =
        reinterpret_cast<CreateTestListenerFn>(GetProcAddress(module, kCreateTestListener));
    ASSERT_NE(create, nullptr);

    TestListenerBuffer buffer;
    // The factory resets the whole buffer, so reading 0 afterwards proves the reset happened.
    buffer.count = -1;
    IApplicationEvent* listener = create(&buffer);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(buffer.count, 0);
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(MethodTableOf(listener)), module);

    void* object = nullptr;
    // QueryInterface adds a reference, so the count goes from 0 to 1 and the single Release below
    // returns 0.
    ASSERT_EQ(listener->QueryInterface(InterfaceName::kIApplicationEvent, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(listener));
    EXPECT_EQ(buffer.references, 1);
    int32_t id = 0;
    EXPECT_EQ(listener->GetIDsOfNames(InterfaceName::kIApplicationEvent, u"onexit_end", &id), S_OK);
    EXPECT_EQ(id, MethodId::ApplicationEvent::OnExit_End);
    // Clearing bit 0 (OnInit_Begin) makes GetIDsOfNames refuse that name even though it matches;
    // the lower-case lookup above shows names compare without case.
    buffer.answeredMethods &= ~(1u << (MethodId::ApplicationEvent::OnInit_Begin - 2000));
    EXPECT_EQ(listener->GetIDsOfNames(InterfaceName::kIApplicationEvent, u"OnInit_Begin", &id),
              E_FAIL);

    buffer.beginAnswer = 1;
    int32_t answer = 0;
    listener->OnExit_Begin(nullptr, &answer);
    listener->OnExit_End(7, nullptr);
    EXPECT_EQ(listener->Release(), 0);
    EXPECT_EQ(answer, 1);

    ASSERT_TRUE(FreeLibrary(module));
    // After FreeLibrary the method table belongs to no module, yet the record stays readable
    // because the test owns the buffer.
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(MethodTableOf(listener)), nullptr);
    ASSERT_EQ(buffer.count, 2);
    EXPECT_EQ(buffer.entries[0].method, MethodId::ApplicationEvent::OnExit_Begin);
    EXPECT_EQ(buffer.entries[1].method, MethodId::ApplicationEvent::OnExit_End);
    EXPECT_EQ(buffer.entries[1].value, 7);
    EXPECT_EQ(buffer.entries[1].threadId, GetCurrentThreadId());
}

}  // namespace
