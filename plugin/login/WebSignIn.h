// Carries the account's session to the account web site through the browser's cookie store, takes
// it away again, and opens a partner's sign-in page. It only reads the login data cache and the
// saved-account settings; it lives on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

class CDataCacheInfo;
class CHostTables;
class CLoginInfoStore;

class CWebSignIn {
public:
    CWebSignIn(const CLoginInfoStore& store, const CDataCacheInfo& cache,
               const CHostTables& hostTables);

    // 1 when T and Q of the current account were set on the account web site; 0 when the user
    // turned the carrying off or the account has no usable cookies.
    int32_t SyncLogin() const;
    // 1 when T and Q were deleted on both sites; 0 when the carrying is off.
    int32_t SyncLogout() const;
    // The partner's sign-in page on the account web site (after carrying the session there); an
    // unknown partner opens an empty address.
    void OpenPartnerSignIn(int accountType) const;

    // The further cookie a web sign-in deletes on both sites: the mark the account web site sets
    // when the user logged out there.
    static constexpr const char16_t* kWebLogoutCookie = u"orb_logout";

private:
    void DeleteWebCookie(const std::u16string& name) const;

    const CLoginInfoStore& m_store;
    const CDataCacheInfo& m_cache;
    const CHostTables& m_hostTables;
};
