// The statistics the application records at exit: items 0 to 3 of the first statistics store
// (days since the last login, account kind, automatic login, carrying the login to the account
// web sites). Stateless; called on the user-interface thread.
#pragma once

#include <string>

#include "storage/LoginStatus.h"

class CStatStore;

class CExitStatistics {
public:
    // What the application knows of the account at exit.
    struct Account {
        bool logined = false;                                    // the login manager's IsLogined
        LoginStatus cachedLoginStatus = LoginStatus::LoggedOut;  // the login data cache's
        int accountType = 0;
        bool autoLogin = false;
    };

    // 0 logged in; else by the age of the last login: 1 up to a day, 2 up to a week, 3 older, 4
    // when the stored time is not a time before now.
    static int DaysSinceLoginItem(bool logined, long long lastLoginTime, long long now);
    // 0 without a cached logged-in account; else 2 for account type 2, 4 for 5, 1 for others.
    static int AccountKindItem(LoginStatus cachedLoginStatus, int accountType);
    // 0 without a cached logged-in account; else 1 with automatic login, 2 without.
    static int AutoLoginItem(LoginStatus cachedLoginStatus, bool autoLogin);

    // Writes the four items to store, reading [General] LastLoginTime2 of loginIni and [FAV]
    // SyncLoginWeb of settingsIni.
    static void Record(CStatStore& store, const Account& account, const std::u16string& loginIni,
                       const std::u16string& settingsIni, long long now);
    // The same for the process: the first store, the data folder's login.ini, the nimbo.ini of
    // the account's data folder, the current time.
    static void Record(const Account& account, const std::u16string& accountDataFolder);
};
