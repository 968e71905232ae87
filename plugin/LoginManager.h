// The login manager: the plug-in's account state machine, the static automation object behind
// ILoginManager and the events container of the login events. Its interface methods are
// cross-thread stubs; everything else, the implementations included, runs on the user-interface
// thread.
#pragma once

#include <cstdint>

#include "EventsContainer.h"

class CPluginApplication;

class CLoginManager : public CEventsContainer<DovezIduve3::ILoginManager> {
public:
    // The requests of the login events (the method that started the operation).
    enum Request : int32_t {
        kRequestCancel = 2002,
        kRequestLoginAuto = 2003,
        kRequestLoginManual = 2004,
        kRequestLoginAccount = 2005,
        kRequestLogout = 2007,
        kRequestEnrol = 2008,
        kRequestDownloadKey = 2009,
        kRequestUpdateKey = 2010,
    };

    explicit CLoginManager(CPluginApplication* app);

    // 0 when the manager could not start.
    int Init();
    void Exit();
    // The pending-logout check the application's 300 ms timer drives.
    void CheckPendingLogout();

    // ILoginManager stubs.
    DovezIduve3::IApplication* get_App() override;
    int32_t GetLoginInfo(DovezIduve3::ILoginInfo* info) override;
    int32_t IsLogined() override;
    int32_t CancelLogining() override;
    int32_t LoginByAuto(intptr_t reserved1, intptr_t reserved2,
                        DovezIduve3::IEventParamsInfo* params) override;
    int32_t LoginByManual(HWND parent, DovezIduve3::IPVCUnknown* caller, intptr_t reserved,
                          DovezIduve3::IEventParamsInfo* params) override;
    int32_t LoginByAccount(const char16_t* userName, const char16_t* password, intptr_t reserved1,
                           intptr_t reserved2, intptr_t reserved3,
                           DovezIduve3::IEventParamsInfo* params) override;
    int32_t LoginByCookie(const char16_t* userName, const char16_t* cookie, int32_t accountType,
                          intptr_t reserved1, intptr_t reserved2,
                          DovezIduve3::IEventParamsInfo* params) override;
    int32_t Logout(HWND parent, intptr_t reserved, DovezIduve3::IEventParamsInfo* params) override;
    int32_t EnrolByManual(HWND parent, DovezIduve3::IPVCUnknown* caller, intptr_t reserved,
                          DovezIduve3::IEventParamsInfo* params) override;
    int32_t IsEnhSecurity() override;
    int32_t EncryptString(const char16_t* context, const char16_t* plainText,
                          BSTR* encrypted) override;
    int32_t DecryptString(const char16_t* context, const char16_t* encryptedText,
                          BSTR* plainText) override;
    int32_t SyncLoginWeb() override;
    int32_t SyncLogoutWeb() override;
    int32_t LoadFileSyncInfo(int32_t fileType, DovezIduve3::IFileSyncInfo* info) override;
    int32_t SaveFileSyncInfo(int32_t fileType, DovezIduve3::IFileSyncInfo* info) override;
    int32_t ValidFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) override;
    int32_t UpdateFileSyncInfoByLocalMd5(int32_t fileType, const char16_t* filePath) override;
    int32_t AllocLogoutCode() override;
    int32_t FreeLogoutCode(int32_t code) override;
    int32_t VerifyPassword() override;
    int32_t IsLoginedEx() override;

    // Delivers a login event to one listener.
    int ProcessEvent(Listener* listener, TASKINFO* task, intptr_t value) override;

    // The implementations, run on the user-interface thread. Those of the account operations
    // come with the login state machine; until then they start nothing and answer 0.
    DovezIduve3::IApplication* GetAppImpl();
    int32_t GetLoginInfoImpl(DovezIduve3::ILoginInfo* info);
    // 1 while an account is logged in (cached status 2).
    int32_t IsLoginedImpl() const;
    // 1 while an account is logged in or logging out (cached status 2 or 3).
    int32_t IsLoginedExImpl() const;
    int32_t CancelLoginingImpl();
    int32_t LoginByAutoImpl(intptr_t reserved1, intptr_t reserved2,
                            DovezIduve3::IEventParamsInfo* params);
    int32_t LoginByManualImpl(HWND parent, DovezIduve3::IPVCUnknown* caller, intptr_t reserved,
                              DovezIduve3::IEventParamsInfo* params);
    int32_t LoginByAccountImpl(const char16_t* userName, const char16_t* password,
                               intptr_t reserved1, intptr_t reserved2, intptr_t reserved3,
                               DovezIduve3::IEventParamsInfo* params);
    int32_t LoginByCookieImpl(const char16_t* userName, const char16_t* cookie, int32_t accountType,
                              intptr_t reserved1, intptr_t reserved2,
                              DovezIduve3::IEventParamsInfo* params);
    int32_t LogoutImpl(HWND parent, intptr_t reserved, DovezIduve3::IEventParamsInfo* params);
    int32_t EnrolByManualImpl(HWND parent, DovezIduve3::IPVCUnknown* caller, intptr_t reserved,
                              DovezIduve3::IEventParamsInfo* params);
    int32_t IsEnhSecurityImpl();
    int32_t EncryptStringImpl(const char16_t* context, const char16_t* plainText, BSTR* encrypted);
    int32_t DecryptStringImpl(const char16_t* context, const char16_t* encryptedText,
                              BSTR* plainText);
    int32_t SyncLoginWebImpl();
    int32_t SyncLogoutWebImpl();
    int32_t LoadFileSyncInfoImpl(int32_t fileType, DovezIduve3::IFileSyncInfo* info);
    int32_t SaveFileSyncInfoImpl(int32_t fileType, DovezIduve3::IFileSyncInfo* info);
    int32_t ValidFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath);
    int32_t UpdateFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath);
    int32_t AllocLogoutCodeImpl();
    int32_t FreeLogoutCodeImpl(int32_t code);
    int32_t VerifyPasswordImpl();

    // The interface's CancelLogining: answers its own method number and cancels nothing.
    int32_t CancelLoginingCall();

private:
    void DispatchMethod(const PluginCall& call) override;
    int LoginStatus() const;
};
