// The seven account tasks against the reference server on loopback, each on a real worker that
// posts to a real message window: what each one stores in its record and what it posts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ServerProcess.h"
#include "TaskTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"
#include "tasks/AccountKeyDownloader.h"
#include "tasks/AccountRequests.h"
#include "tasks/TaskAuthLogin.h"
#include "tasks/TaskCaptcha.h"
#include "tasks/TaskDownloadKey.h"
#include "tasks/TaskHeadImage.h"
#include "tasks/TaskHeadShot.h"
#include "tasks/TaskLogin.h"
#include "tasks/TaskNetTest.h"

namespace {

using M = CBackgroundManager;
using tasks_test::MakeRecord;
using tasks_test::Posted;
using tasks_test::TaskRunner;

constexpr const char16_t* kEmail = u"reader@example.com";
constexpr const char16_t* kPassword = u"Secret+1";
// The first four bytes of the PNG file signature.
constexpr const char* kPng = "\x89PNG";

class TaskServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The account is created with the password sent on standard input, the same text as
        // kPassword.
        const std::string data = (m_folder.Folder().Path() / "data").string();
        ASSERT_EQ(orb::test::RunServerCommand({"adduser", "--data", data, "reader@example.com"},
                                              "Secret+1\n")
                      .exitStatus,
                  0);
        // The server is given the client configuration path; the Reload after the start reads that
        // file again before any task runs.
        m_server = std::make_unique<orb::test::ServerProcess>(
            data, std::vector<std::string>{"--client-config", m_folder.ConfigPath()});
        ASSERT_TRUE(m_server->Running());
        m_folder.Reload();
    }

    static std::u16string MachineParams() {
        return BuildMachineParams({u"1.0.0.1", u"3.0.0.2", u"nimbo-host"});
    }

    // Logs the account in and returns a copy of its result.
    LoginResultInfo LogIn(TaskRunner& runner) {
        runner.RunUntilNotified(std::make_unique<CTaskLogin>(MakeRecord(kEmail, kPassword)),
                                M::kNotifyLoginResult);
        LoginTaskRecord* record = runner.Record(M::kNotifyLoginResult);
        EXPECT_NE(record, nullptr);
        // -100 is a value no login returns, so a missing record fails this check without being
        // dereferenced.
        EXPECT_EQ(record != nullptr ? record->loginInfo.errorCode : -100, 0);
        return record != nullptr ? record->loginInfo : LoginResultInfo();
    }

    LoginTaskRecord* Login(TaskRunner& runner, std::unique_ptr<LoginTaskRecord> record) {
        const size_t before = runner.AllPosted().size();
        runner.RunUntilNotified(std::make_unique<CTaskLogin>(std::move(record)),
                                M::kNotifyLoginResult);
        // Returns the first post after the task was queued; for a plain login that is its only
        // post, the login-result record owned by the runner.
        return reinterpret_cast<LoginTaskRecord*>(runner.AllPosted().at(before).value);
    }

    tasks_test::ConfiguredFolder m_folder;
    std::unique_ptr<orb::test::ServerProcess> m_server;
};

TEST_F(TaskServerTest, LoginStoresTheAccountAndItsCookies) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "login");
    TaskRunner runner;
    runner.RunUntilNotified(std::make_unique<CTaskLogin>(MakeRecord(kEmail, kPassword)),
                            M::kNotifyLoginResult);
    // A login with the default mode posts one notification and nothing else.
    EXPECT_EQ(runner.Sequence(), std::vector<std::string>{"n509"});
    const LoginTaskRecord& record = *runner.Record(M::kNotifyLoginResult);
    const LoginResultInfo& info = record.loginInfo;
    EXPECT_EQ(info.errorCode, 0);
    EXPECT_EQ(info.successMark, 1);
    EXPECT_FALSE(info.orbZid.empty());
    EXPECT_EQ(info.orbZid.find_first_not_of(u"0123456789"), std::u16string::npos);
    EXPECT_EQ(info.email, kEmail);
    EXPECT_FALSE(info.nickName.empty());
    EXPECT_FALSE(info.q.empty());
    EXPECT_FALSE(info.t.empty());
    EXPECT_NE(info.q, info.t);
    EXPECT_EQ(info.qt, u"Q=" + info.q + u"\r\nT=" + info.t);
    EXPECT_EQ(record.headPictureUrl.rfind(u"http://", 0), 0u);
    EXPECT_EQ(record.secure, 1);
}

TEST_F(TaskServerTest, WrongPasswordsLeadToAPictureCodeThatIsChecked) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "wrong password and picture code");
    TaskRunner runner;
    // Three wrong passwords in a row make the server demand a picture code, so the right password
    // then gets 5010.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const LoginTaskRecord* wrong = Login(runner, MakeRecord(kEmail, u"wrong"));
        EXPECT_EQ(wrong->loginInfo.errorCode, 5009);
        EXPECT_EQ(wrong->loginInfo.errorMessage, u"帐号或密码错误");
        EXPECT_EQ(wrong->loginInfo.successMark, 0);
        EXPECT_TRUE(wrong->loginInfo.qt.empty());
    }
    const LoginTaskRecord* demanded = Login(runner, MakeRecord(kEmail, kPassword));
    EXPECT_EQ(demanded->loginInfo.errorCode, 5010);

    runner.RunUntilNotified(
        std::make_unique<CTaskCaptcha>(MakeRecord(kEmail, kPassword), MachineParams()),
        M::kNotifyCaptcha);
    LoginTaskRecord* captcha = runner.Record(M::kNotifyCaptcha);
    // More than four bytes, so the four-byte signature comparison stays in bounds.
    ASSERT_GT(captcha->pictureLength, 4);
    EXPECT_EQ(std::string(captcha->picture.get(), 4), kPng);
    EXPECT_FALSE(captcha->captchaToken.empty());
    EXPECT_EQ(captcha->loginInfo.errorCode, 0);

    auto guess = MakeRecord(kEmail, kPassword);
    guess->captchaToken = captcha->captchaToken;
    // A typed code that cannot match gives 5011 instead of a login.
    guess->typedCode = u"none";
    EXPECT_EQ(Login(runner, std::move(guess))->loginInfo.errorCode, 5011);
}

TEST_F(TaskServerTest, RegistrationPostsTheSameRecordAsEnrolledAndLoggedIn) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "registration");
    TaskRunner runner;
    // Mode 1 registers a new account: an enrol notification, then the login result.
    runner.RunUntilNotified(std::make_unique<CTaskLogin>(MakeRecord(u"new@example.com", u"pw", 1)),
                            M::kNotifyLoginResult);
    EXPECT_EQ(runner.Sequence(), (std::vector<std::string>{"n505", "n509"}));
    const LoginTaskRecord* record = runner.Record(M::kNotifyEnrol);
    // Both notifications carry the same record pointer; the runner keeps records in a set, so it
    // is deleted once.
    EXPECT_EQ(record, runner.Record(M::kNotifyLoginResult));
    EXPECT_EQ(record->loginInfo.errorCode, 0);
    EXPECT_EQ(record->loginInfo.accountType, 1);
    EXPECT_EQ(record->loginInfo.loginType, 3);
    EXPECT_FALSE(record->loginInfo.qt.empty());

    TaskRunner again;
    // Registering an address that exists ends after the enrol notification with 5003.
    again.RunToEnd(std::make_unique<CTaskLogin>(MakeRecord(kEmail, u"pw", 1)));
    EXPECT_EQ(again.Sequence(), std::vector<std::string>{"n505"});
    EXPECT_EQ(again.Record(M::kNotifyEnrol)->loginInfo.errorCode, 5003);
    EXPECT_EQ(again.Record(M::kNotifyEnrol)->loginInfo.loginType, 0);
}

TEST_F(TaskServerTest, CookieCheckAcceptsTheSessionAndRefusesAnUnknownOne) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "cookie check");
    TaskRunner runner;
    const LoginResultInfo account = LogIn(runner);
    const std::u16string picture = runner.Record(M::kNotifyLoginResult)->headPictureUrl;

    auto record = std::make_unique<LoginTaskRecord>(account);
    // The check must replace this stale value with the address from the login.
    record->headPictureUrl = u"stale";
    runner.RunUntilNotified(std::make_unique<CTaskAuthLogin>(std::move(record), MachineParams()),
                            M::kNotifyCookieCheck);
    const LoginTaskRecord* checked = runner.Record(M::kNotifyCookieCheck);
    EXPECT_EQ(checked->loginInfo.errorCode, 0);
    EXPECT_EQ(checked->loginInfo.qt, account.qt);
    EXPECT_EQ(checked->loginInfo.q, account.q);
    EXPECT_EQ(checked->headPictureUrl, picture);

    LoginResultInfo stranger = account;
    // Cookies of no live session are refused, and the stored qt is left as it was.
    stranger.qt = u"Q=unknown\r\nT=unknown";
    TaskRunner other;
    other.RunUntilNotified(std::make_unique<CTaskAuthLogin>(
                               std::make_unique<LoginTaskRecord>(stranger), MachineParams()),
                           M::kNotifyCookieCheck);
    const LoginTaskRecord* refused = other.Record(M::kNotifyCookieCheck);
    EXPECT_EQ(refused->loginInfo.errorCode, 1) << "cookies of no live session";
    EXPECT_EQ(refused->loginInfo.qt, stranger.qt);
}

TEST_F(TaskServerTest, AccountKeyIsDownloadedAndDecoded) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "account key");
    TaskRunner runner;
    const LoginResultInfo account = LogIn(runner);
    // The event the key task posts when it ends goes to the login manager with request 2009, as
    // the checks below show.
    const TaskEventTemplate events{TASKINFO::kLoginManager, 2009, 0, {}};

    std::string keys[2];
    for (std::string& key : keys) {
        TaskRunner keyRunner;
        keyRunner.RunToEnd(std::make_unique<CTaskDownloadKey>(account, events));
        ASSERT_EQ(keyRunner.Sequence(), (std::vector<std::string>{"e2004", "n500", "e2005"}));
        const Posted* end = keyRunner.Find(true, 2005);
        EXPECT_EQ(end->value, 1);
        EXPECT_EQ(end->target, TASKINFO::kLoginManager);
        EXPECT_EQ(end->request, 2009);
        // The key notification's value is read as a std::string holding the key text; the assert
        // stops a null value from being copied.
        const auto* text = reinterpret_cast<const std::string*>(keyRunner.Find(false, 500)->value);
        ASSERT_NE(text, nullptr);
        key = *text;
    }
    EXPECT_FALSE(keys[0].empty());
    // The server keeps one key per account; it travels as Base64, so the texts differ.
    EXPECT_EQ(keys[0], keys[1]);
    std::string keyText;
    std::string stamp;
    ASSERT_TRUE(FetchServerStamp(DataServerUrl(), stamp));
    // The raw key fetched directly, as the server sends it, before decoding.
    ASSERT_TRUE(FetchAccountKey(DataServerUrl(), stamp, account.qt, keyText));
    EXPECT_NE(keyText, keys[0]);
    CAccountKeyDownloader decoder;
    ASSERT_TRUE(decoder.Decode(keyText));
    EXPECT_EQ(decoder.Key(), keys[0]);

    LoginResultInfo stranger = account;
    stranger.qt = u"Q=unknown\r\nT=unknown";
    TaskRunner failing;
    failing.RunToEnd(std::make_unique<CTaskDownloadKey>(stranger, events));
    // Unknown cookies give a zero value in both the key notification and the end event.
    EXPECT_EQ(failing.Find(false, 500)->value, 0);
    EXPECT_EQ(failing.Find(true, 2005)->value, 0);
}

TEST_F(TaskServerTest, HeadShotGivesThePictureUrlAndTheHeadImageIsWritten) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "head shot and picture");
    TaskRunner runner;
    LoginResultInfo account = LogIn(runner);
    const std::u16string loginPicture = runner.Record(M::kNotifyLoginResult)->headPictureUrl;

    runner.RunUntilNotified(std::make_unique<CTaskHeadShot>(account, MachineParams()),
                            M::kNotifyHeadPictureUrl);
    // The head shot's notification value is read as a std::u16string holding the picture address.
    const auto* url = reinterpret_cast<const std::u16string*>(runner.Find(false, 508)->value);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(*url, loginPicture);

    const std::filesystem::path folder = m_folder.Folder().Path() / "account";
    std::filesystem::create_directories(folder);
    // The image is written into this folder; the trailing slash is part of the path the task gets.
    account.appUserDataPath = nimbo::Utf8ToWide(folder.string() + "/");
    const TaskEventTemplate events{TASKINFO::kNetworkManager, 2004, 0, {}};
    TaskRunner pictures;
    pictures.RunToEnd(std::make_unique<CTaskHeadImage>(*url, account, events));
    EXPECT_EQ(pictures.Sequence(), (std::vector<std::string>{"e2012", "n506", "e2013"}));
    EXPECT_EQ(pictures.Find(false, 506)->value, 1);
    EXPECT_EQ(pictures.Find(true, 2013)->value, 1);
    EXPECT_EQ(pictures.Find(true, 2013)->target, TASKINFO::kNetworkManager);
    EXPECT_EQ(nimbo::test::ReadFileBytes(folder / "HeadImage.jpg").substr(0, 4), kPng);

    // Only a plain "http://" address is fetched; the scheme may be written in capitals.
    std::filesystem::remove(folder / "HeadImage.jpg");
    std::u16string secure = *url;
    secure.replace(0, 4, u"https");
    std::u16string capitals = *url;
    capitals.replace(0, 4, u"HTTP");
    TaskRunner refused;
    refused.RunToEnd(std::make_unique<CTaskHeadImage>(secure, account, events));
    EXPECT_EQ(refused.Find(false, 506)->value, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "HeadImage.jpg"));
    refused.RunToEnd(std::make_unique<CTaskHeadImage>(capitals, account, events));
    // The first refused run posts the same three messages as the run above (indices 0 to 2), so
    // index 4 is the n506 of the capitals run.
    EXPECT_EQ(refused.AllPosted().at(4).value, 1);

    // The server answers any account number alike; a number it cannot read gets no address.
    LoginResultInfo unknown = account;
    unknown.orbZid = u"12x";
    runner.RunUntilNotified(std::make_unique<CTaskHeadShot>(unknown, MachineParams()),
                            M::kNotifyHeadPictureUrl);
    // The last post is this head shot's notification, which ended the pump; its address is empty.
    EXPECT_EQ(*reinterpret_cast<const std::u16string*>(runner.AllPosted().back().value), u"");
}

TEST_F(TaskServerTest, NetworkTestTellsWhetherTheWebSiteAnswers) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "network test");
    TaskRunner runner;
    runner.RunToEnd(std::make_unique<CTaskNetTest>());
    EXPECT_EQ(runner.Find(false, M::kNotifySyncRefresh)->value, 1);

    // With the server stopped, the same test reports 0.
    m_server->Stop();
    TaskRunner offline;
    offline.RunToEnd(std::make_unique<CTaskNetTest>());
    EXPECT_EQ(offline.Find(false, M::kNotifySyncRefresh)->value, 0);
}

}  // namespace
