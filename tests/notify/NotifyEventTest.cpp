// The notification event window inside one process: the answers it understands, the query
// through commands 10 and 12 and its 0x8007 answer, and the program's window title. A top-level
// window of the test plays the notification program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DovezIduve3/NotifyMessages.h"
#include "NotifyTestSupport.h"
#include "OrbNotifyEvent.h"
#include "Watchdog.h"
#include "nimbo/Message.h"

namespace {

using namespace DovezIduve3;
using nimbo::test::StandInNotifier;

class NotifyEventTest : public nimbo::test::NotifyFixture {
protected:
    // The size is in bytes: a 10-character payload is passed as 20.
    int Answer(const std::u16string& xml) {
        return m_notify->HandleXmlPayload(xml.data(), xml.size() * sizeof(char16_t));
    }
    // Caches a logged-in account with that zid, which changes the window title IsNotifierRunning
    // looks for.
    void LogIn(const std::u16string& zid) {
        LoginResultInfo account;
        account.orbZid = zid;
        account.loginStatus = LoginStatus::LoggedIn;
        m_app->GetDataCache().SetLoginInfo(account);
    }
};

// Only the exact value "True" counts as true: "true" and "TRUE" give 0. The Set result's value1 1
// is the value from SendSetSetting(1). A Get result needs Action before Data and a Data element at
// all. A request name, an element other than Action, an unclosed root or an empty payload raises
// no command.
TEST_F(NotifyEventTest, AnswersBecomeCommandsThirteenAndFifteenOnlyWhenExact) {
    struct Case {
        const char16_t* xml;
        int32_t command;  // 0: no command
        int32_t value1;
        int32_t value2;
    } cases[] = {
        {u"<MessageCenter><Action Name=\"Common_SetSettingResult\" Result=\"True\"/>"
         u"</MessageCenter>",
         13, 1, 1},
        {u"<A><Action Name=\"Common_SetSettingResult\" Result=\"true\"/></A>", 13, 1, 0},
        {u"<A><Action Name=\"Common_SetSettingResult\"/></A>", 13, 1, 0},
        {u"<A><Action Name=\"Common_GetSettingResult\"/><Data UploadDatabase=\"True\"/></A>", 15, 1,
         1},
        {u"<A><Action Name=\"Common_GetSettingResult\"/><Data UploadDatabase=\"TRUE\"/></A>", 15, 0,
         1},
        {u"<A><Data UploadDatabase=\"True\"/><Action Name=\"Common_GetSettingResult\"/></A>", 0, 0,
         0},
        {u"<A><Action Name=\"Common_GetSettingResult\"/></A>", 0, 0, 0},
        {u"<A><Action Name=\"Common_GetSetting\"/><Data UploadDatabase=\"True\"/></A>", 0, 0, 0},
        {u"<A><Other Name=\"Common_SetSettingResult\" Result=\"True\"/></A>", 0, 0, 0},
        {u"<A><Action Name=\"Common_SetSettingResult\" Result=\"True\"/>", 0, 0, 0},
        {u"", 0, 0, 0},
    };
    // The Set answer hands back the last value sent; with no program running nothing is sent.
    m_notify->SendSetSetting(1, LoginResultInfo());
    // Clearing before each case means every case sees only its own commands.
    for (const Case& c : cases) {
        SCOPED_TRACE(nimbo::WideToUtf8(c.xml));
        m_executor.executed.clear();
        // Every payload, rejected ones included, returns 1.
        EXPECT_EQ(Answer(c.xml), 1);
        if (c.command == 0) {
            EXPECT_TRUE(m_executor.executed.empty());
            continue;
        }
        ASSERT_EQ(m_executor.executed.size(), 1u);
        EXPECT_EQ(m_executor.executed[0].command, c.command);
        EXPECT_EQ(m_executor.executed[0].value1, c.value1);
        EXPECT_EQ(m_executor.executed[0].value2, c.value2);
    }
    // A null pointer with a nonzero size is also answered with 1.
    EXPECT_EQ(m_notify->HandleXmlPayload(nullptr, 40), 1);
}

TEST_F(NotifyEventTest, RequestsCarryTheSenderHandleAndTheExactText) {
    // -5 checks that the handle is written as a signed decimal.
    const HWND sender = reinterpret_cast<HWND>(static_cast<intptr_t>(-5));
    EXPECT_EQ(COrbNotifyEvent::GetSettingRequest(sender),
              u"<?xml version=\"1.0\"?><MessageCenter><Sender Handle=\"-5\" AppName=\"nimbo\" "
              u"PluginName=\"PluginBar\"/><Action Name=\"Common_GetSetting\"/></MessageCenter>");
    EXPECT_EQ(COrbNotifyEvent::SetSettingRequest(sender, false),
              u"<?xml version=\"1.0\"?><MessageCenter><Sender Handle=\"-5\" AppName=\"nimbo\" "
              u"PluginName=\"PluginBar\"/><Action Name=\"Common_SetSetting\"/><Data "
              u"UploadDatabase=\"false\"/></MessageCenter>");
    // Booleans are written in lower case: true gives "true".
    EXPECT_NE(COrbNotifyEvent::SetSettingRequest(sender, true).find(u"UploadDatabase=\"true\""),
              std::u16string::npos);
}

TEST_F(NotifyEventTest, TheProgramIsFoundByTheTitleOfTheCachedAccount) {
    EXPECT_FALSE(m_notify->IsNotifierRunning());
    {
        // `bare` is destroyed at the end of this block, so only the suffixed window remains
        // afterwards.
        const StandInNotifier bare(kNotifyWindowTitle);
        EXPECT_TRUE(m_notify->IsNotifierRunning());
        LogIn(u"z42");
        // Once an account is logged in, the bare title no longer counts.
        EXPECT_FALSE(m_notify->IsNotifierRunning()) << "a logged-in account has its own program";
    }
    const StandInNotifier own(std::u16string(kNotifyWindowTitle) + u"_OrbID:z42");
    EXPECT_TRUE(m_notify->IsNotifierRunning());
}

// Command 10 from the sync configuration reaches the window, which posts the query; the answer
// comes back as command 11 with the pending value.
TEST_F(NotifyEventTest, TheQueryAnswerBecomesCommandElevenWithThePendingValue) {
    // Commands 10 and 12 both post the query with wParam 0 and lParam the event window's handle.
    // The resulting command 11 carries the sender's value1 as value2: 50 for command 10 and 52 for
    // command 12.
    StandInNotifier notifier(kNotifyWindowTitle);
    struct Case {
        int32_t command;
        WPARAM answer;
        int32_t value1;
    } cases[] = {{10, 0, 1}, {12, 1, 1}, {10, 2, 0}, {12, 0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " answered " << c.answer);
        notifier.posted.clear();
        m_executor.executed.clear();
        EXPECT_EQ(m_app->GetMainWndManager().SendCommand(c.command, 40 + c.command, 3), 1);
        notifier.WaitFor(1);
        ASSERT_EQ(notifier.posted.size(), 1u);
        EXPECT_EQ(notifier.posted[0].message, kNotifyQuery);
        EXPECT_EQ(notifier.posted[0].wParam, 0u);
        EXPECT_EQ(notifier.posted[0].lParam, reinterpret_cast<LPARAM>(m_notify->GetHwnd()));

        // SendMessageW is processed before it returns, so the executor can be checked without
        // dispatching the queue.
        SendMessageW(m_notify->GetHwnd(), kNotifyQueryAnswer, c.answer, 0);
        ASSERT_EQ(m_executor.executed.size(), 1u);
        EXPECT_EQ(m_executor.executed[0].command, 11);
        EXPECT_EQ(m_executor.executed[0].value1, c.value1);
        EXPECT_EQ(m_executor.executed[0].value2, 40 + c.command);
    }
}

TEST_F(NotifyEventTest, OnlyCommandsTenAndTwelveAreQueries) {
    // With no window found, command 10 still returns S_OK.
    EXPECT_EQ(m_notify->OnCommand(10, 1), S_OK) << "no program running is not an error";
    // 11, the command the answer produces, is rejected like the others.
    for (int32_t command : {1, 3, 11, 14, 27}) {
        EXPECT_EQ(m_notify->OnCommand(command, 1), E_FAIL) << command;
    }
}

TEST_F(NotifyEventTest, TheProgramsFilesTellWhetherItIsInstalledAndItsAccounts) {
    // The empty app-data folder gives not installed and 0 accounts.
    EXPECT_FALSE(COrbNotifyEvent::IsNotifierInstalled());
    EXPECT_EQ(COrbNotifyEvent::GetNotifierAccountCount(), 0);
    const auto root = m_appData.Path() / "OrbNotify";
    std::filesystem::create_directories(root / "Bin");
    std::filesystem::create_directories(root / "Data" / "User");
    // A one-byte file at Bin/NimboNotify makes the program count as installed.
    std::ofstream(root / "Bin" / "NimboNotify") << "x";
    // The count is read from Total in section [0] of AccountInfo.ini: 3 here.
    std::ofstream(root / "Data" / "User" / "AccountInfo.ini") << "[0]\nTotal=3\n";
    EXPECT_TRUE(COrbNotifyEvent::IsNotifierInstalled());
    EXPECT_EQ(COrbNotifyEvent::GetNotifierAccountCount(), 3);
}

}  // namespace
