// The static automation object behind ILoginManager and the events container of the login events.
// Its interface methods are cross-thread stubs: each call is carried to the user-interface thread,
// where the dispatcher runs the implementation the login manager gives; events reach listeners by
// their routes. The stubs may be called from any thread; the implementations, the dispatcher and
// event delivery run on the user-interface thread.
#pragma once

#include <cstdint>

#include "dispatch/EventsContainer.h"

// An abstract base. Every ILoginManager method is a stub here, and the stub's work is done by a
// pure virtual Impl that a derived class supplies; in this program that class is CLoginManager.
// The events container it derives from serves ProcessEvent.
class CLoginManagerStub : public CEventsContainer<DovezIduve3::ILoginManager> {
public:
    // The requests of the login events (the method that started the operation).
    enum Request : int32_t {
        // These numbers are the keys of kRequests and kEvents in LoginManagerStub.cpp. Changing
        // one changes which rows it matches in both tables.
        kRequestCancel = 2002,
        kRequestLoginAuto = 2003,
        kRequestLoginManual = 2004,
        kRequestLoginAccount = 2005,
        // A single logout request covers two events, OnLogout_Begin and OnLogout_End.
        kRequestLogout = 2007,
        kRequestEnrol = 2008,
        // Three events share this request: the begin, end and process events of the key download.
        kRequestDownloadKey = 2009,
        kRequestUpdateKey = 2010,
    };

    // ILoginManager stubs.
    DovezIduve3::IApplication* get_App() override;
    // The stub bodies only forward the method id and arguments, so changes in behaviour belong in
    // the Impl members.
    int32_t GetLoginInfo(DovezIduve3::ILoginInfo* info) override;
    int32_t IsLogined() override;
    // Dispatches to CancelLoginingCall, not to an Impl of its own name.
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

    // The implementations, run on the user-interface thread.
    virtual DovezIduve3::IApplication* GetAppImpl() = 0;
    // A stub reaches each Impl through the kCalls row that names it. Renaming or adding an Impl
    // means changing that row too.
    virtual int32_t GetLoginInfoImpl(DovezIduve3::ILoginInfo* info) = 0;
    // Both login-state queries are const, so an implementation answers from state it doesn't
    // change.
    virtual int32_t IsLoginedImpl() const = 0;
    virtual int32_t IsLoginedExImpl() const = 0;
    // The interface's CancelLogining.
    virtual int32_t CancelLoginingCall() = 0;
    virtual int32_t LoginByAutoImpl(intptr_t reserved1, intptr_t reserved2,
                                    DovezIduve3::IEventParamsInfo* params) = 0;
    virtual int32_t LoginByManualImpl(HWND parent, DovezIduve3::IPVCUnknown* caller,
                                      intptr_t reserved, DovezIduve3::IEventParamsInfo* params) = 0;
    virtual int32_t LoginByAccountImpl(const char16_t* userName, const char16_t* password,
                                       intptr_t reserved1, intptr_t reserved2, intptr_t reserved3,
                                       DovezIduve3::IEventParamsInfo* params) = 0;
    virtual int32_t LoginByCookieImpl(const char16_t* userName, const char16_t* cookie,
                                      int32_t accountType, intptr_t reserved1, intptr_t reserved2,
                                      DovezIduve3::IEventParamsInfo* params) = 0;
    virtual int32_t LogoutImpl(HWND parent, intptr_t reserved,
                               DovezIduve3::IEventParamsInfo* params) = 0;
    virtual int32_t EnrolByManualImpl(HWND parent, DovezIduve3::IPVCUnknown* caller,
                                      intptr_t reserved, DovezIduve3::IEventParamsInfo* params) = 0;
    virtual int32_t IsEnhSecurityImpl() = 0;
    virtual int32_t EncryptStringImpl(const char16_t* context, const char16_t* plainText,
                                      BSTR* encrypted) = 0;
    virtual int32_t DecryptStringImpl(const char16_t* context, const char16_t* encryptedText,
                                      BSTR* plainText) = 0;
    virtual int32_t SyncLoginWebImpl() = 0;
    virtual int32_t SyncLogoutWebImpl() = 0;
    virtual int32_t LoadFileSyncInfoImpl(int32_t fileType, DovezIduve3::IFileSyncInfo* info) = 0;
    virtual int32_t SaveFileSyncInfoImpl(int32_t fileType, DovezIduve3::IFileSyncInfo* info) = 0;
    virtual int32_t ValidFileSyncInfoByLocalMd5Impl(int32_t fileType, const char16_t* filePath) = 0;
    virtual int32_t UpdateFileSyncInfoByLocalMd5Impl(int32_t fileType,
                                                     const char16_t* filePath) = 0;
    virtual int32_t AllocLogoutCodeImpl() = 0;
    virtual int32_t FreeLogoutCodeImpl(int32_t code) = 0;
    virtual int32_t VerifyPasswordImpl() = 0;

protected:
    // Protected, so only a derived class can construct it. That class supplies the carrier the
    // stubs send their calls through.
    explicit CLoginManagerStub(ICallCarrier& carrier);
    // Protected, so outside code holding a CLoginManagerStub pointer cannot delete the object
    // through it. It is virtual through the base, so destroying a derived object still runs it.
    ~CLoginManagerStub() override = default;

private:
    // Private override called with each carried call. It looks the call up in kCalls and runs its
    // Impl.
    void DispatchMethod(const PluginCall& call) override;
};
