// A login flow for window tests: saved accounts and answers set by the test, and a journal of
// what the windows asked for (logins, registrations, commands, counters). The test raises the
// login manager's events itself through RaiseLoginEnd and the others. UI thread.
#pragma once

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "ui/windows/LoginFlow.h"

namespace nimbo::test {

class FakeLoginFlow final : public X::ILoginFlow {
public:
    // One recorded PostCommand call, kept in call order in commands.
    struct Command {
        UINT command;
        WPARAM wParam;
        LPARAM lParam;
    };

    // Duplicates are kept, so a listener added twice is notified twice.
    void AddListener(IEvents* events) override { listeners.push_back(events); }
    // std::erase removes every copy of the listener.
    void RemoveListener(IEvents* events) override { std::erase(listeners, events); }
    std::vector<LoginInfoRecord> SavedAccounts() override { return saved; }
    LoginResultInfo CurrentAccount() override { return current; }
    bool IsLoggedIn() override { return loggedIn; }
    int LastErrorCode() override { return lastError; }
    // Code 10000 has no text; any other code gives "error " plus its last decimal digit, so 5009
    // gives "error 9".
    std::u16string ErrorText(int code) override {
        return code == 10000 ? std::u16string() : u"error " + std::u16string(1, u'0' + code % 10);
    }
    bool ShowsPartnerMarker() override { return false; }
    std::vector<X::PromotionItem> PromotionItems() override { return {}; }
    X::Rect AccountButtonRect(HWND) override { return {}; }
    void Login(const LoginResultInfo& record, intptr_t requester) override {
        logins.push_back(record);
        requesters.push_back(requester);
    }
    void Enrol(const std::u16string& email, const std::u16string& password, intptr_t) override {
        enrolments.emplace_back(email, password);
    }
    void Verify(const LoginResultInfo& record, intptr_t) override { verified.push_back(record); }
    void NewPictureCode(LoginTaskRecord*) override { ++newPictures; }
    void CountUsage(CounterFile file, int counter) override {
        // Picks the counter map by file; operator[] starts an unseen counter at zero before
        // incrementing it.
        ++(file == CounterFile::First ? first : second)[counter];
    }
    bool PostCommand(UINT command, WPARAM wParam, LPARAM lParam) override {
        commands.push_back({command, wParam, lParam});
        return false;  // nothing takes ownership of what the command carries
    }

    // Sets lastError and the account's loginType before notifying, so listeners that query
    // LastErrorCode or CurrentAccount see the new values. Error 0 is reported as success (1), any
    // other error as failure (0).
    void RaiseLoginEnd(int error, int loginType = 1) {
        lastError = error;
        current.loginType = loginType;
        // Iterates over a copy so a listener may add or remove listeners from inside its callback.
        for (IEvents* listener : std::vector<IEvents*>(listeners)) {
            listener->OnLoginEnd(error == 0 ? 1 : 0);
        }
    }
    void RaiseEnrolEnd(int error) {
        lastError = error;
        for (IEvents* listener : std::vector<IEvents*>(listeners)) {
            listener->OnEnrolEnd(error == 0 ? 1 : 0);
        }
    }
    void RaiseCancelLogining() {
        for (IEvents* listener : std::vector<IEvents*>(listeners)) {
            listener->OnCancelLogining();
        }
    }
    // Counts recorded commands with the given id, for example how often a window posted one
    // command.
    size_t CountOf(UINT command) const {
        return static_cast<size_t>(
            std::count_if(commands.begin(), commands.end(),
                          [&](const Command& c) { return c.command == command; }));
    }

    // Answers that the test sets before the windows ask.
    std::vector<LoginInfoRecord> saved;
    LoginResultInfo current;
    bool loggedIn = false;
    int lastError = 0;
    // Listeners are not owned and must unregister before they are destroyed.
    std::vector<IEvents*> listeners;
    // Journal of calls made by the windows, in order; logins and requesters grow together.
    std::vector<LoginInfoRecord> logins;
    std::vector<intptr_t> requesters;
    std::vector<std::pair<std::u16string, std::u16string>> enrolments;
    std::vector<LoginInfoRecord> verified;
    int newPictures = 0;
    std::map<int, int> first;
    std::map<int, int> second;
    std::vector<Command> commands;
};

}  // namespace nimbo::test
