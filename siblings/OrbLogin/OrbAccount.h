// One saved account of the stand-in login module: plain values behind IOrbAccount. A heap object
// counting references (starting at 0); the module keeps one for every account it lists. Used on the
// thread that drives the module.
#pragma once

#include <atomic>
#include <string>

#include "DovezIduve3/OrbLoginModule.h"

class COrbAccount final : public DovezIduve3::IOrbAccount {
public:
    COrbAccount(std::u16string userName, int32_t accountType);

    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;
    void Destroy(int32_t freeMemory) override;

    BSTR GetUserName() override;
    BSTR GetNickName() override;
    int32_t GetAccountType() override;
    BSTR GetUid() override;
    BSTR GetZid() override;
    int32_t GetSavePass() override;
    BSTR GetQ() override;
    BSTR GetT() override;
    void SetNickName(const char16_t* nickName) override;
    void SetUid(const char16_t* uid) override;
    void SetZid(const char16_t* zid) override;
    void SetSavePass(int32_t savePass) override;
    void SetCookies(const char16_t* q, const char16_t* t) override;

    // The same account: user names compared without regard to case, and the same type.
    bool Is(const std::u16string& userName, int32_t accountType) const;

private:
    std::atomic<int32_t> m_references{0};
    std::u16string m_userName;
    int32_t m_accountType;
    std::u16string m_nickName;
    std::u16string m_uid;
    std::u16string m_zid;
    int32_t m_savePass = 0;
    std::u16string m_q;
    std::u16string m_t;
};
