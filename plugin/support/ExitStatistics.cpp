/*
 * Turns what the application knows of the account at exit into counters 0 to 3 of a statistics
 * store. Three pure functions map their inputs to small codes. The first Record reads the two INI
 * values and writes all four counters through SetCounter; the second supplies the process's store,
 * files and clock.
 */
#include "support/ExitStatistics.h"

#include "common/PluginPaths.h"
#include "nimbo/Profile.h"
#include "support/StatStore.h"
#include "support/UnixTime.h"

namespace {

constexpr long long kDay = 86400;
constexpr long long kWeek = 604800;

long long ReadLastLoginTime(const std::u16string& loginIni) {
    char16_t text[32] = {};
    GetPrivateProfileStringW(u"General", u"LastLoginTime2", u"0", text, 32, loginIni.c_str());
    return CUnixTime::Parse(text);
}

}  // namespace

int CExitStatistics::DaysSinceLoginItem(bool logined, long long lastLoginTime, long long now) {
    if (logined) {
        return 0;
    }
    // A stored time of 0 or less, or one at or after now, gives 4 rather than an age.
    if (lastLoginTime <= 0 || lastLoginTime >= now) {
        return 4;
    }
    const long long age = now - lastLoginTime;
    // Both bounds are inclusive: an age of exactly 86400 gives 1, three days (259200) gives 2, and
    // eight days (691200) gives 3.
    return age <= kDay ? 1 : age <= kWeek ? 2 : 3;
}

int CExitStatistics::AccountKindItem(LoginStatus cachedLoginStatus, int accountType) {
    if (cachedLoginStatus != LoginStatus::LoggedIn) {
        return 0;
    }
    return accountType == 2 ? 2 : accountType == 5 ? 4 : 1;
}

int CExitStatistics::AutoLoginItem(LoginStatus cachedLoginStatus, bool autoLogin) {
    if (cachedLoginStatus != LoginStatus::LoggedIn) {
        return 0;
    }
    return autoLogin ? 1 : 2;
}

void CExitStatistics::Record(CStatStore& store, const Account& account,
                             const std::u16string& loginIni, const std::u16string& settingsIni,
                             long long now) {
    store.SetCounter(0, DaysSinceLoginItem(account.logined, ReadLastLoginTime(loginIni), now));
    store.SetCounter(1, AccountKindItem(account.cachedLoginStatus, account.accountType));
    store.SetCounter(2, AutoLoginItem(account.cachedLoginStatus, account.autoLogin));
    store.SetCounter(3, static_cast<int>(GetPrivateProfileIntW(u"FAV", u"SyncLoginWeb", 0,
                                                               settingsIni.c_str())));
}

void CExitStatistics::Record(const Account& account, const std::u16string& accountDataFolder) {
    // accountDataFolder is joined to the file name with no separator added, so it must already end
    // with one.
    Record(CStatStore::First(), account, CPluginPaths::LoginIni(), accountDataFolder + u"nimbo.ini",
           CUnixTime::Now());
}
