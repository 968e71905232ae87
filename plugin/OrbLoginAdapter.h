// The adapter of the sibling login module OrbLogin.so: loads the module when its signature
// verifies under the publisher key, keeps its interfaces from Init to Exit, hands out its account
// objects for the legacy migration and turns the module's notices into calls of its listener (the
// login manager). A failed start leaves it without a module; nothing else reports that. Lives on
// the host's user-interface thread, which must run the message loop for the notices to arrive.
#pragma once

#include <string>

#include "DovezIduve3/OrbLoginModule.h"
#include "dispatch/MsgWnd.h"

class CDataCacheInfo;

class COrbLoginAdapter : private CMsgWnd::IHandler {
public:
    // What the login manager does with the module's notices.
    class IListener {
    public:
        // True when the record is one of the cancelled running logins (the listener then raises
        // its cancel event).
        virtual bool TakeCancelledLogin(void* loginTaskRecord) = 0;
        // Stores the cached account as logged out (the saved account and the host's toolbar
        // too), without an event.
        virtual void StoreCachedAsLoggedOut() = 0;
        // The head picture check with the picture file the module names.
        virtual void CheckHeadPicture(const std::u16string& path) = 0;

    protected:
        ~IListener() = default;
    };

    struct Settings {
        std::u16string modulePath;
        std::string publisherKey;  // 64 hexadecimal digits of an Ed25519 public key
        std::u16string applicationKey;
    };

    static constexpr const char16_t* kModuleName = u"OrbLogin.so";

    explicit COrbLoginAdapter(IListener* listener);
    COrbLoginAdapter(const COrbLoginAdapter&) = delete;
    COrbLoginAdapter& operator=(const COrbLoginAdapter&) = delete;

    // The module beside the plug-in, and the configured publisher and application keys (an empty
    // publisher key lets no module load).
    static Settings DefaultSettings();

    void Init();
    // Does nothing after a successful Init until Exit.
    void Init(const Settings& settings);
    // Lets go of the module's interfaces; the module itself stays loaded.
    void Exit();

    // The module's account object (found, or with create made), carrying a reference the caller
    // releases; null without a module.
    DovezIduve3::IOrbAccount* GetAccount(const std::u16string& userName, int accountType,
                                         bool create) const;

    // The module's interface while started (for the migration's account list), else null; no
    // reference is added.
    DovezIduve3::IOrbLoginModule* GetLoginModule() const { return m_login; }
    bool IsInitialized() const { return m_initialized != 0; }
    HWND GetNotifyWindow() const { return m_msgWnd.GetHwnd(); }

private:
    int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLoginNotice(LPARAM lParam);
    void OnHeadPictureNotice();
    // S_OK with the module's interface initialised, else the failure's code.
    HRESULT Start(const Settings& settings);
    void GiveUp();
    void QueryFurtherInterfaces();

    IListener* m_listener;
    CMsgWnd m_msgWnd;
    HMODULE m_module = nullptr;
    DovezIduve3::IOrbLoginModule* m_login = nullptr;
    DovezIduve3::IOrbSession* m_session = nullptr;
    DovezIduve3::IOrbHeadPicture* m_headPicture = nullptr;
    std::u16string m_applicationKey;
    int m_initialized = 0;
};
