// The listener map of an events container: pointer order, first module kept, walks that survive
// listeners coming and going, and the module check.
#include "dispatch/ListenerMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TestListeners.h"
#include "nimbo/Bstr.h"
#include "nimbo/Module.h"

namespace {

using nimbo::test::Journal;
using nimbo::test::TestAppListener;
using Listener = CListenerMap::Listener;

// Creates four listeners owned by the fixture. m_sorted lists them by address, so a test can name
// a listener by its place in the map's visiting order.
class ListenerMapTest : public ::testing::Test {
protected:
    ListenerMapTest() {
        for (int i = 0; i < 4; ++i) {
            m_owned.push_back(std::make_unique<TestAppListener>(&m_journal));
            m_sorted.push_back(m_owned.back().get());
        }
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    // Records the visiting order. Returning false from the visit keeps the walk going to the end.
    std::vector<Listener*> Walk(const CListenerMap& map) {
        std::vector<Listener*> visited;
        map.VisitInOrder([&](Listener* listener, HMODULE) {
            visited.push_back(listener);
            return false;
        });
        return visited;
    }

    Journal m_journal;
    std::vector<std::unique_ptr<TestAppListener>> m_owned;
    std::vector<Listener*> m_sorted;  // by address
};

// The module of the test program, found from the address of one of its own functions.
HMODULE ThisProgram() {
    return nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ThisProgram));
}

// Listeners added out of order are visited by address. A second Add of the same pointer returns
// false and keeps the module given first (null here). Remove succeeds only once.
TEST_F(ListenerMapTest, VisitsByPointerAndKeepsTheFirstModule) {
    CListenerMap map;
    for (int i : {2, 0, 3, 1}) {
        EXPECT_TRUE(map.Add(m_sorted[i], nullptr));
    }
    EXPECT_EQ(Walk(map), m_sorted);

    EXPECT_FALSE(map.Add(m_sorted[1], ThisProgram()));
    map.VisitInOrder([&](Listener* listener, HMODULE module) {
        EXPECT_EQ(module, nullptr) << "listener " << listener;
        return false;
    });
    EXPECT_TRUE(map.Remove(m_sorted[1]));
    EXPECT_FALSE(map.Remove(m_sorted[1]));
    EXPECT_FALSE(map.Contains(m_sorted[1]));
}

// VisitInOrder stops at the first visit that returns true and itself returns true.
TEST_F(ListenerMapTest, WalkStopsAtTheFirstTrueVisit) {
    CListenerMap map;
    for (Listener* listener : m_sorted) {
        map.Add(listener, nullptr);
    }
    std::vector<Listener*> visited;
    EXPECT_TRUE(map.VisitInOrder([&](Listener* listener, HMODULE) {
        visited.push_back(listener);
        return listener == m_sorted[1];
    }));
    EXPECT_EQ(visited, (std::vector<Listener*>{m_sorted[0], m_sorted[1]}));
}

// A listener may add or remove listeners, itself included, while it is being called.
TEST_F(ListenerMapTest, WalkSeesChangesMadeDuringIt) {
    CListenerMap map;
    map.Add(m_sorted[1], nullptr);
    map.Add(m_sorted[2], nullptr);
    map.Add(m_sorted[3], nullptr);
    std::vector<Listener*> visited;
    map.VisitInOrder([&](Listener* listener, HMODULE) {
        visited.push_back(listener);
        if (listener == m_sorted[1]) {
            map.Remove(m_sorted[1]);
            map.Remove(m_sorted[2]);
            map.Add(m_sorted[0], nullptr);  // below: already passed
        }
        return false;
    });
    EXPECT_EQ(visited, (std::vector<Listener*>{m_sorted[1], m_sorted[3]}));
    EXPECT_EQ(Walk(map), (std::vector<Listener*>{m_sorted[0], m_sorted[3]}));
}

// With module 0, ModuleMatches passes without reading the object. Otherwise the module holding the
// object's method table must equal the given module. noObject holds no method table in any module,
// and a null listener fails.
TEST_F(ListenerMapTest, ModuleCheckComparesTheModuleOfTheMethodTable) {
    // The module of the platform's LoadLibraryW, which must differ from the test program's module
    // for the mismatch case to mean anything.
    const HMODULE platform =
        nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&LoadLibraryW));
    ASSERT_NE(ThisProgram(), nullptr);
    ASSERT_NE(platform, ThisProgram());
    const unsigned char noObject[sizeof(void*)] = {};
    struct Case {
        const void* listener;
        HMODULE module;
        bool passes;
    } cases[] = {
        {m_sorted[0], nullptr, true},
        {noObject, nullptr, true},  // module 0: the object is not looked at
        {m_sorted[0], ThisProgram(), true},
        {m_sorted[0], platform, false},
        {noObject, ThisProgram(), false},
        {nullptr, ThisProgram(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CListenerMap::ModuleMatches(static_cast<const Listener*>(c.listener), c.module),
                  c.passes)
            << "listener " << c.listener << ", module " << c.module;
    }
}

}  // namespace
