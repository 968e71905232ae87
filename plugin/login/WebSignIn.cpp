#include "login/WebSignIn.h"

#include <string>

#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "HostTables.h"
#include "nimbo/Cookies.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "storage/LoginInfoStore.h"

namespace {

constexpr const char16_t* kKeepUntil = u"; expires=Sat, 01-Jan-2031 00:00:00 GMT";
constexpr const char16_t* kExpired = u"=; path=/; expires=Sat, 01-Jan-2000 00:00:00 GMT";

// The root URL of a configured site.
std::u16string RootUrl(ConfigFileManager::Server site) {
    return ConfigFileManager::Instance().ServerAddress(site) + u"/";
}

// A web address as a query value: ':' and '/' escaped.
std::u16string EscapeAddress(const std::u16string& address) {
    std::u16string escaped;
    for (const char16_t c : address) {
        if (c == u':') {
            escaped += u"%3A";
        } else if (c == u'/') {
            escaped += u"%2F";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// T marked as a client login: its last character and the flag after "a%3D" set to 1. Empty when
// T carries no flag.
std::u16string ClientLoginT(std::u16string t) {
    if (t.back() == u'0') {
        t.back() = u'1';
    }
    constexpr std::u16string_view kMarker = u"a%3D";
    const size_t marker = t.find(kMarker);
    if (marker == std::u16string::npos) {
        return {};
    }
    const size_t flag = marker + kMarker.size();
    if (flag >= t.size() || t[flag] != u'1') {
        t.resize(flag);
        t += u'1';
    }
    return t;
}

}  // namespace

CWebSignIn::CWebSignIn(const CLoginInfoStore& store, const CDataCacheInfo& cache,
                       const CHostTables& hostTables)
    : m_store(store), m_cache(cache), m_hostTables(hostTables) {}

// T marked as a client login, then T and Q set for the account web domain, and the site's logout
// mark removed.
int32_t CWebSignIn::SyncLogin() const {
    if (m_store.GetSyncLoginWeb() == 0) {
        return 0;
    }
    const LoginResultInfo account = m_cache.GetLoginInfo();
    if (account.t.empty() || account.q.empty()) {
        return 0;
    }
    const std::u16string t = ClientLoginT(account.t);
    if (t.empty()) {
        return 0;
    }
    const std::u16string domain = ConfigFileManager::Instance().AccountWebDomain();
    const std::u16string site = RootUrl(ConfigFileManager::Server::AccountWebSite);
    const std::u16string attributes = u";path=/;domain=" + domain + u";" + kKeepUntil;
    InternetSetCookieW(site.c_str(), nullptr, (u"T=" + t + attributes).c_str());
    InternetSetCookieW(site.c_str(), nullptr, (u"Q=" + account.q + attributes).c_str());
    DeleteWebCookie(kWebLogoutCookie);
    return 1;
}

int32_t CWebSignIn::SyncLogout() const {
    if (m_store.GetSyncLoginWeb() == 0) {
        return 0;
    }
    DeleteWebCookie(u"T");
    DeleteWebCookie(u"Q");
    return 1;
}

// The sign-in page returns to the browser application site's page of that partner.
void CWebSignIn::OpenPartnerSignIn(int accountType) const {
    const char16_t* partner = nullptr;
    const char16_t* page = nullptr;
    switch (accountType) {
        case 2:
            partner = u"Sina";
            page = u"applogin/sina";
            break;
        case 3:
            partner = u"RenRen";
            page = u"applogin/RenRen";
            break;
        case 5:
            partner = u"Fetion";
            page = u"applogin/fetion";
            break;
        default:
            break;
    }
    std::u16string address;
    if (partner != nullptr) {
        const ConfigFileManager& config = ConfigFileManager::Instance();
        address =
            config.ServerAddress(ConfigFileManager::Server::AccountWebSite) +
            u"/oauth/loginByOauth?c=" + partner + u"&f=nimbo&destUrl=" +
            EscapeAddress(config.ServerAddress(ConfigFileManager::Server::AppSite) + u"/" + page) +
            u"&r=" + nimbo::Utf8ToWide(std::to_string(GetTickCount()));
    }
    SyncLogin();
    m_hostTables.OpenUrl(0, address.c_str(), 0);
}

// Deletes the cookie on the account web site and the user-centre site, with the pseudo cookie
// that tells a second cookie store of the browser to drop it too.
void CWebSignIn::DeleteWebCookie(const std::u16string& name) const {
    for (const auto site :
         {ConfigFileManager::Server::AccountWebSite, ConfigFileManager::Server::UserCenterSite}) {
        const std::u16string url = RootUrl(site);
        InternetSetCookieW(url.c_str(), nullptr, (name + kExpired).c_str());
        InternetSetCookieW(url.c_str(), nullptr,
                           (u"hxcookie{" + name + u"}=hexane_client_delete").c_str());
    }
}
