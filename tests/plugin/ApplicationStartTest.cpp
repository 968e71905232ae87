// The application's own events around its start and exit, as a listener hears them.
#include <gtest/gtest.h>

#include <vector>

#include "AppFixture.h"

namespace {

using nimbo::test::AppFixture;
using nimbo::test::Heard;
using nimbo::test::TestAppListener;

using ApplicationStartTest = AppFixture;

// One event as the test expects it, compared field by field with the journal entry at the same
// position.
struct Expected {
    int32_t event;
    intptr_t value;
    bool hasParams;
};

// Stops at a size mismatch so the loop never indexes past the journal's end, then tags each failed
// field with the event's position.
void ExpectHeard(const std::vector<Heard>& journal, const std::vector<Expected>& expected) {
    ASSERT_EQ(journal.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(journal[i].event, expected[i].event) << "event " << i;
        EXPECT_EQ(journal[i].value, expected[i].value) << "event " << i;
        EXPECT_EQ(journal[i].hasParams, expected[i].hasParams) << "event " << i;
    }
}

TEST_F(ApplicationStartTest, StartAndExitRaiseTheirEventsInOrder) {
    // Failing step 1 or 3 still lets Init answer 1, while failing step 4, 6 or 9 makes it answer
    // 0.
    struct Case {
        int failingStep;  // 0: none
        int result;
    } cases[] = {{0, 1}, {1, 1}, {3, 1}, {4, 0}, {6, 0}, {9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "failing step " << c.failingStep);
        m_journal.clear();
        // A fresh application per case, so a start from an earlier case cannot make the first Init
        // answer early.
        CPluginApplication app;
        TestAppListener listener(&m_journal);
        listener.beginAnswer = 1;  // answers do not change the start or the exit
        app.AddListener(&listener, nullptr);
        app.FailStartStepForTesting(c.failingStep);
        EXPECT_EQ(app.Init(), c.result);
        EXPECT_EQ(app.Init(), 1) << "a second start does nothing";
        // The expected journal holds one set of exit events, so the second Exit must add nothing.
        app.Exit();
        app.Exit();
        // The same five events arrive whichever step fails; only the third, 2001, carries Init's
        // answer as its value.
        ExpectHeard(m_journal, {{2001, 1, false},
                                {2000, 0, true},
                                {2001, c.result, true},
                                {2002, 0, true},
                                {2003, 1, true}});
    }
}

}  // namespace
