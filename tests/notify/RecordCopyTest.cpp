// The record-copy request: the host executable (here the test program itself, see main.cpp) is
// started once per account data folder with "/tp:15 /v:<folder name>", and the folder is marked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "OrbNotifyEvent.h"
#include "ScopedEnvironment.h"
#include "Watchdog.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace {

class RecordCopyTest : public nimbo::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        m_notify = std::make_unique<COrbNotifyEvent>(
            m_app->GetMainWndManager(), m_app->GetDataCache(), m_app->GetLoginInfoStore());
        m_account.userName = u"Alice";
        m_account.accountType = 1;
        m_account.orbZid = u"z100";
        ASSERT_TRUE(m_app->GetLoginInfoStore().ChooseAccountDataFolder(m_account, true));
    }

    // Requests the copy and waits for its thread; the folders the host was started for.
    std::vector<std::string> RequestAndWait() {
        const nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "record copy");
        m_notify->RequestRecordCopy(m_account);
        m_notify->JoinRecordCopies();
        std::vector<std::string> started;
        std::ifstream log(m_log);
        for (std::string line; std::getline(log, line);) {
            started.push_back(line);
        }
        return started;
    }
    int Mark() const {
        return static_cast<int>(GetPrivateProfileIntW(
            u"CopyRecord", u"record", 0, (m_account.appUserDataPath + u"nimboR.ini").c_str()));
    }

    std::unique_ptr<COrbNotifyEvent> m_notify;
    LoginInfoRecord m_account;
    std::filesystem::path m_log = m_appData.Path() / "host-calls.txt";
    nimbo::test::ScopedEnvironment m_env{"NIMBO_TEST_RECORD_COPY_LOG", m_log.c_str()};
};

TEST_F(RecordCopyTest, TheHostIsStartedOncePerAccountFolderAndTheFolderIsMarked) {
    const std::string folderName =
        nimbo::WideToUtf8(COrbNotifyEvent::LastFolderComponent(m_account.appUserDataPath));
    ASSERT_EQ(folderName.size(), 32u);
    EXPECT_EQ(Mark(), 0);
    EXPECT_EQ(RequestAndWait(), std::vector<std::string>{folderName});
    EXPECT_EQ(Mark(), 1);
    EXPECT_EQ(RequestAndWait(), std::vector<std::string>{folderName}) << "started only once";
}

TEST_F(RecordCopyTest, AFolderAlreadyMarkedStartsNothing) {
    WritePrivateProfileStringW(u"CopyRecord", u"record", u"1",
                               (m_account.appUserDataPath + u"nimboR.ini").c_str());
    EXPECT_TRUE(RequestAndWait().empty());
}

// The wait is bounded: a host still running after 9 seconds is left alone (one that runs for
// 25 seconds would trip the watchdog of an unbounded wait), and the folder is marked all the same.
TEST_F(RecordCopyTest, AHostThatOutlivesTheWaitStillMarksTheFolder) {
    const nimbo::test::ScopedEnvironment slowHost("NIMBO_TEST_RECORD_COPY_SLEEP_MS", "25000");
    EXPECT_EQ(RequestAndWait().size(), 1u);
    EXPECT_EQ(Mark(), 1);
}

TEST(RecordCopyFolderTest, TheLastComponentLiesBetweenTheLastTwoSlashes) {
    struct Case {
        const char16_t* folder;
        const char16_t* component;
    } cases[] = {
        {u"/home/u/.local/share/nimbo/abc/", u"abc"},
        {u"/abc/", u"abc"},
        {u"abc/", u""},
        {u"/a//", u""},
        {u"/a/b", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(COrbNotifyEvent::LastFolderComponent(c.folder), c.component)
            << nimbo::WideToUtf8(c.folder);
    }
}

}  // namespace
