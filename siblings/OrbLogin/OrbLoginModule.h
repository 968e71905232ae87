// The stand-in login module: the process's one IOrbLoginModule, holding the saved accounts in
// memory, the window its notices go to and the two further interfaces. It records the names of the
// calls it receives, so a test can see what its user did. The object is static and never
// destroyed; AddRef and Release return 1. Used on the thread that drives the module; the test
// doors in OrbLoginEntry.cpp are called on that thread too.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "DovezIduve3/OrbLoginModule.h"
#include "OrbAccount.h"
#include "OrbHeadPicture.h"
#include "OrbSession.h"

class COrbLoginModule : public DovezIduve3::IOrbLoginModule {
public:
    static COrbLoginModule& Instance();

    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override;
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void Destroy(int32_t) override {}

    HRESULT SetNotifyWindow(HWND window) override;
    HRESULT Initialize() override;
    void Uninitialize() override;
    void ReleaseModule() override;
    DovezIduve3::IOrbAccount* CreateAccount(BSTR userName, int32_t accountType,
                                            const char16_t* empty, const char16_t* clientId,
                                            const char16_t* applicationKey, intptr_t reserved1,
                                            intptr_t reserved2) override;
    int32_t GetAccountCnt() override;
    int32_t GetAccount(DovezIduve3::IOrbAccount** list, int32_t count) override;
    DovezIduve3::IOrbAccount* FindAccount(BSTR userName, int32_t accountType) override;

    // Test doors.
    void Record(const std::u16string& call);
    // The calls received since the last reset, joined by ",".
    std::u16string Calls() const;
    void ResetCalls();
    void SetFailInitialize(bool fail) { m_failInitialize = fail; }
    BOOL PostNotice(UINT message, void* loginTaskRecord) const;
    void SetHeadPicturePath(std::u16string path) { m_headPicture.SetPath(std::move(path)); }

private:
    COrbLoginModule() = default;
    COrbAccount* Find(const std::u16string& userName, int32_t accountType) const;

    mutable std::mutex m_mutex;
    std::vector<std::u16string> m_calls;
    std::vector<COrbAccount*> m_accounts;  // each holds one reference
    HWND m_window = nullptr;
    bool m_failInitialize = false;
    COrbSession m_session;
    COrbHeadPicture m_headPicture;
};
