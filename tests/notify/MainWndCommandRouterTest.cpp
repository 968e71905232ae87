// The main-window commands: which numbers are raised to the manager's listeners, which the sync
// configuration executes, which do nothing, and the answers to 27 and 28.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "NotifyTestSupport.h"
#include "mainwnd/MainWndCommandRouter.h"

namespace {

using nimbo::test::CommandListener;
using nimbo::test::HeardCommand;
using nimbo::test::RecordingExecutor;
using Handling = CMainWndCommandRouter::Handling;

// Listen registers a listener with the manager, passing nullptr as the second argument.
class MainWndCommandRouterTest : public nimbo::test::AppFixture {
protected:
    CMainWndManager& Manager() { return m_app->GetMainWndManager(); }
    void Listen(CommandListener& listener) { Manager().AddListenerImpl(&listener, nullptr); }
};

// The whole command table, 0 to 29, as the user interface sends it and as it arrives through
// IMainWndManager::Command.
TEST_F(MainWndCommandRouterTest, EveryCommandNumberTakesItsRoute) {
    // The same command goes through two paths. SendCommand returns 1 only for the raised numbers,
    // delivering 2000 for the first set and 2001 for 27 and 28 with both values intact, and it
    // never executes. CommandImpl always returns 0, never notifies listeners, and hands executed
    // numbers to the executor with zero request and event and a null manager.
    CommandListener listener;
    RecordingExecutor executor;
    Listen(listener);
    Manager().SetCommandExecutor(&executor);

    const std::set<int32_t> raised = {1, 3, 5, 6, 10, 12, 14, 21, 23, 25};
    const std::set<int32_t> raisedEx = {27, 28};
    const std::set<int32_t> executed = {2, 4, 11, 13, 15, 22, 24, 26};
    for (int32_t command = 0; command <= 29; ++command) {
        SCOPED_TRACE(command);
        listener.heard.clear();
        executor.executed.clear();

        const int sent = Manager().SendCommand(command, 7, -8);
        const bool isRaised = raised.contains(command) || raisedEx.contains(command);
        EXPECT_EQ(sent, isRaised ? 1 : 0);
        if (isRaised) {
            const int32_t event = raised.contains(command) ? 2000 : 2001;
            EXPECT_EQ(listener.heard, (std::vector<HeardCommand>{{event, command, 7, -8}}));
        } else {
            EXPECT_TRUE(listener.heard.empty());
        }
        EXPECT_TRUE(executor.executed.empty()) << "a sent command is never executed";

        listener.heard.clear();
        EXPECT_EQ(Manager().CommandImpl(command, 7, -8, 0, 0), 0);
        EXPECT_TRUE(listener.heard.empty()) << "the sync configuration keeps no listeners";
        if (executed.contains(command)) {
            ASSERT_EQ(executor.executed.size(), 1u);
            const MainWndCommand& record = executor.executed[0];
            EXPECT_EQ(record.command, command);
            EXPECT_EQ(record.value1, 7);
            EXPECT_EQ(record.value2, -8);
            EXPECT_EQ(record.request, 0);
            EXPECT_EQ(record.event, 0);
            EXPECT_EQ(record.manager, nullptr);
        } else {
            EXPECT_TRUE(executor.executed.empty());
        }
    }
}

// With no executor set, Route returns 0 and leaves result at 0 for both raised and executed
// numbers. CommandImpl returns 0 the same way.
TEST_F(MainWndCommandRouterTest, WithoutAnExecutorOrAManagerNothingHappens) {
    for (int32_t command : {2, 13, 1, 27}) {
        SCOPED_TRACE(command);
        MainWndCommand record;
        record.command = command;
        record.request = 2000;
        record.event = 2000;
        EXPECT_EQ(CMainWndCommandRouter::Route(record), 0);
        EXPECT_EQ(record.result, 0);
    }
    EXPECT_EQ(Manager().CommandImpl(15, 1, 1, 0, 0), 0);
}

// Context is the answer: 0 without a listener that sets it, the last writer's value with
// several, and a listener whose out value is non-zero ends the delivery.
TEST_F(MainWndCommandRouterTest, CommandsTwentySevenAndTwentyEightAnswerThroughContext) {
    // With no listener at all, the answer is overwritten from -1 to 0.
    intptr_t answer = -1;
    EXPECT_EQ(Manager().SendCommand(27, 0, 0, &answer), 1);
    EXPECT_EQ(answer, 0);

    CommandListener silent;
    Listen(silent);
    answer = -1;
    EXPECT_EQ(Manager().SendCommand(28, 0, 0, &answer), 1);
    EXPECT_EQ(answer, 0);

    CommandListener first;
    CommandListener second;
    // Listeners are ordered by address, lower first, because the expectations need that delivery
    // order. The low one writes 5. The high one sees 5 in the shared object and writes 9, the last
    // value written.
    CommandListener& low = &first < &second ? first : second;
    CommandListener& high = &first < &second ? second : first;
    low.onParams = [](DovezIduve3::IEventParamsInfo* params) { params->put_Context(5); };
    high.onParams = [](DovezIduve3::IEventParamsInfo* params) {
        EXPECT_EQ(params->get_Context(), 5) << "listeners share one parameters object";
        params->put_Context(9);
    };
    Listen(first);
    Listen(second);
    EXPECT_EQ(Manager().SendCommand(27, 1, 2, &answer), 1);
    EXPECT_EQ(answer, 9);

    // When the low listener answers 1, delivery stops there. The answer stays 5 and the high
    // listener hears nothing.
    low.beginAnswer = 1;
    high.heard.clear();
    EXPECT_EQ(Manager().SendCommand(28, 1, 2, &answer), 1);
    EXPECT_EQ(answer, 5);
    EXPECT_TRUE(high.heard.empty());
}

TEST(MainWndCommandHandlingTest, NumbersOutsideTheCommandSetAreNotHandled) {
    // None of these numbers is handled: negatives, 0, the gaps at 7 to 9, 16 and 20, 29, and
    // anything far above the table.
    for (int32_t command : {-1, 0, 7, 8, 9, 16, 20, 29, 1000}) {
        EXPECT_EQ(CMainWndCommandRouter::HandlingOf(command), Handling::kNone) << command;
    }
}

}  // namespace
