// A started application on the test's thread (which plays the user-interface thread) under a
// fresh application-data folder, pointed at an orb-server of its own that knows one account. The
// listener journals every login event; the dialogs answer as the test tells them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoginManager.h"
#include "PluginApplication.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "TestListeners.h"
#include "tasks/LoginTaskRecord.h"

namespace nimbo::test {

// Dialogs that journal being opened and give the answers set beforehand.
class TestDialogs : public CLoginManager::IDialogs {
public:
    int ShowLogin(HWND, int page, bool, const std::u16string& account) override {
        shownPages.push_back(page);
        shownAccounts.push_back(account);
        return 1;
    }
    int VerifyPassword(const LoginResultInfo& info) override {
        verified.push_back(info.errorCode);
        return verifyAnswer;
    }
    int PictureCode(intptr_t requester, LoginTaskRecord& record) override {
        pictureRequesters.push_back(requester);
        pictureLengths.push_back(record.pictureLength);
        record.typedCode = typedCode;
        return pictureAnswer;
    }
    int ConfirmLogout(HWND, bool& forgetCookies) override {
        forgetCookies = forgetOnLogout;
        ++logoutConfirmations;
        return logoutAnswer;
    }

    int verifyAnswer = 0;
    int pictureAnswer = 0;
    std::u16string typedCode;
    int logoutAnswer = 1;
    bool forgetOnLogout = false;
    std::vector<int> verified;
    std::vector<intptr_t> pictureRequesters;
    std::vector<int> pictureLengths;
    int logoutConfirmations = 0;
    std::vector<int> shownPages;
    std::vector<std::u16string> shownAccounts;
};

class LoginFixture : public ::testing::Test {
protected:
    static constexpr const char* kEmail = "reader@example.test";
    static constexpr const char* kPassword = "correct horse 7";
    static constexpr const char16_t* kEmail16 = u"reader@example.test";
    static constexpr const char16_t* kPassword16 = u"correct horse 7";

    void SetUp() override;
    void TearDown() override;

    // Writes extra [section] key=value settings into the plug-in's configuration.
    void Configure(const char16_t* section, const char16_t* key, const std::u16string& value);
    // Makes (or remakes) the application and starts it, which runs the automatic login.
    void StartApp();
    void StopApp();

    // Serves the thread's messages until done() or the time runs out; done() at the end.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    void Pump(std::chrono::milliseconds period);
    // The events the listener heard, by number (2000 OnLogin_End ... 2008 OnCancelLogining).
    std::vector<int32_t> Events() const;
    // The value of the last event with that number; -1 when it was not heard.
    intptr_t LastValue(int32_t event) const;
    bool Heard(int32_t event) const { return LastValue(event) != -1; }
    void ClearJournal() { m_journal.clear(); }

    // Removes login.ini, so the next start finds no saved account.
    void ForgetSavedAccounts();
    // Logs the test account in by account and waits for OnLogin_End and the end of the key
    // download; the journal holds the events of this login only.
    void LogIn();

    CLoginManager& Manager() { return m_app->GetLoginManager(); }
    CDataCacheInfo& Cache() { return m_app->GetDataCache(); }
    std::string NowLoginValue(const char16_t* key) const;
    std::u16string ConfigFile() const;

    TempDir m_appData;
    TempDir m_serverData;
    std::unique_ptr<orb::test::ServerProcess> m_server;
    std::unique_ptr<CPluginApplication> m_app;
    Journal m_journal;
    TestLoginListener m_listener{&m_journal};
    TestDialogs m_dialogs;
};

}  // namespace nimbo::test
