/*
 * Loads the sibling login module, keeps its interfaces between Init and Exit, and turns its
 * notices into calls on the listener. Init creates the notify window, then Start loads the module
 * once, fetches its login interface through the exported entry and initialises it. After that Init
 * passes the window to the module and queries the optional session and head-picture interfaces.
 * Any failure in Start is undone by GiveUp, which leaves the adapter without a module so that a
 * later Init starts over. Notices arrive as window messages in OnMessage; a login notice either
 * ends a cancelled login or leads on to the head-picture check.
 */
#include "OrbLoginAdapter.h"

#include <filesystem>
#include <memory>

#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "common/PluginPaths.h"
#include "nimbo/Bstr.h"
#include "nimbo/Module.h"
#include "nimbo/ModuleSignature.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "support/DiagLog.h"

namespace {

// The DWORD from GetLastError is compared as a signed value because the trust codes are negative
// HRESULTs. Only these three codes pass through to the caller; every other load failure becomes
// E_FAIL.
bool IsTrustCode(DWORD code) {
    const LONG result = static_cast<LONG>(code);
    return result == TRUST_E_NOSIGNATURE || result == TRUST_E_BAD_DIGEST ||
           result == TRUST_E_SUBJECT_NOT_TRUSTED;
}

// The error_code overload returns false for a missing or unreadable path instead of throwing.
bool FileExists(const std::u16string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(nimbo::WideToUtf8(path), error);
}

}  // namespace

// The window only gets its handler here; it is created in Init.
COrbLoginAdapter::COrbLoginAdapter(IListener* listener) : m_listener(listener), m_msgWnd(this) {}

// The module path is the plug-in's own folder plus "/" and kModuleName. The publisher key stays
// narrow, and only the application key is widened.
COrbLoginAdapter::Settings COrbLoginAdapter::DefaultSettings() {
    const ConfigFileManager& config = ConfigFileManager::Instance();
    return Settings{nimbo::GetModuleFolder(CPluginPaths::OwnModule()) + u"/" + kModuleName,
                    config.Key(ConfigFileManager::SharedKey::PublisherKey),
                    nimbo::Utf8ToWide(config.Key(ConfigFileManager::SharedKey::ApplicationKey))};
}

void COrbLoginAdapter::Init() {
    Init(DefaultSettings());
}

// The window is created at most once, even across repeated Init calls. A failure to create it is
// only logged and the start still goes ahead.
void COrbLoginAdapter::Init(const Settings& settings) {
    if (m_msgWnd.GetHwnd() == nullptr && !m_msgWnd.Create(CMsgWnd::MakeUniqueClassName())) {
        DIAG_LOG(2, u"%s::InitMessageWnd失败！", u"COrbLoginAdapter");
    }
    if (m_initialized != 0) {
        return;
    }
    // A failed start is rolled back completely, so the next Init tries again from loading the
    // module.
    const HRESULT result = Start(settings);
    if (result < 0) {
        DIAG_LOG(2, u"COrbLoginAdapter::Init() 失败，错误码[%ld]！", result);
        GiveUp();
        return;
    }
    // Kept for CreateAccount in GetAccount.
    m_applicationKey = settings.applicationKey;
    // The module posts its notices to this window, which delivers them to OnMessage.
    m_login->SetNotifyWindow(m_msgWnd.GetHwnd());
    QueryFurtherInterfaces();
}

HRESULT COrbLoginAdapter::Start(const Settings& settings) {
    // Exit does not free the library, so an Init after Exit reuses the module that is already
    // loaded.
    if (m_module == nullptr) {
        if (!FileExists(settings.modulePath)) {
            return E_FAIL;
        }
        m_module = nimbo::LoadSignedLibraryW(settings.modulePath, settings.publisherKey);
        if (m_module == nullptr) {
            const DWORD error = GetLastError();
            // GetLastError is read immediately after the failed load, before any other call can
            // overwrite it.
            return IsTrustCode(error) ? static_cast<HRESULT>(error) : E_FAIL;
        }
    }
    const auto entry = reinterpret_cast<DovezIduve3::LoginGetModuleWFn>(
        GetProcAddress(m_module, DovezIduve3::kLoginGetModuleW));
    if (entry == nullptr) {
        return E_FAIL;
    }
    void* module = nullptr;
    const HRESULT got = entry(&module);
    // Stored before the check, so GiveUp releases whatever the entry handed out, even when it also
    // returned a failure code.
    m_login = static_cast<DovezIduve3::IOrbLoginModule*>(module);
    if (got < 0 || m_login == nullptr) {
        return got < 0 ? got : E_FAIL;
    }
    // If Initialize fails, m_initialized stays 0, so GiveUp releases the interface without calling
    // Uninitialize.
    const HRESULT initialised = m_login->Initialize();
    if (initialised < 0) {
        return initialised;
    }
    m_initialized = 1;
    return S_OK;
}

// Undoes a failed start: the interface is released and the module unloaded.
void COrbLoginAdapter::GiveUp() {
    if (m_login != nullptr) {
        if (m_initialized != 0) {
            m_login->Uninitialize();
        }
        // The interface is released before FreeLibrary below, because its code lives in the
        // module.
        m_login->ReleaseModule();
        m_login = nullptr;
    }
    m_initialized = 0;
    if (m_module != nullptr) {
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

// Both interfaces are optional: a failed query leaves the pointer null, and Exit and
// OnHeadPictureNotice then skip it.
void COrbLoginAdapter::QueryFurtherInterfaces() {
    void* session = nullptr;
    if (m_login->QueryInterface(DovezIduve3::kOrbSessionInterface, &session) >= 0) {
        m_session = static_cast<DovezIduve3::IOrbSession*>(session);
    }
    void* headPicture = nullptr;
    if (m_login->QueryInterface(DovezIduve3::kOrbHeadPictureInterface, &headPicture) >= 0) {
        m_headPicture = static_cast<DovezIduve3::IOrbHeadPicture*>(headPicture);
    }
}

// Order matters: the session and the head picture are stopped and released before the login
// interface is uninitialised. The library stays loaded.
void COrbLoginAdapter::Exit() {
    m_initialized = 0;
    if (m_session != nullptr) {
        m_session->Stop(0, 0);
        m_session->Uninitialize();
        m_session->ReleaseSession();
        m_session = nullptr;
    }
    if (m_headPicture != nullptr) {
        m_headPicture->Stop(0, 0);
        m_headPicture->ReleaseHeadPicture();
        m_headPicture = nullptr;
    }
    if (m_login != nullptr) {
        m_login->Uninitialize();
        m_login->ReleaseModule();
        m_login = nullptr;
    }
    m_msgWnd.Destroy();
}

DovezIduve3::IOrbAccount* COrbLoginAdapter::GetAccount(const std::u16string& userName,
                                                       int accountType, bool create) const {
    if (m_login == nullptr) {
        return nullptr;
    }
    // The name is copied with its explicit length, and UniqueBstr frees it when the call returns.
    const nimbo::UniqueBstr name(
        SysAllocStringLen(userName.data(), static_cast<UINT>(userName.size())));
    DovezIduve3::IOrbAccount* account = m_login->FindAccount(name.get(), accountType);
    // An account is created only when the lookup found nothing and the caller asked for creation.
    if (account == nullptr && create) {
        account = m_login->CreateAccount(name.get(), accountType, u"", u"nimbo",
                                         m_applicationKey.c_str(), 0, 0);
    }
    return account;
}

// Returns 1 for the two module notices it handles and 0 for every other message, which is left to
// the window's default handling.
int COrbLoginAdapter::OnMessage(HWND, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case DovezIduve3::kOrbNoticeLogin:
            OnLoginNotice(lParam);
            return 1;
        case DovezIduve3::kOrbNoticeHeadPicture:
            OnHeadPictureNotice();
            return 1;
        default:
            return 0;
    }
}

void COrbLoginAdapter::OnLoginNotice(LPARAM lParam) {
    // The record is freed straight after its one field is read, so nothing may use it afterwards.
    auto* record = reinterpret_cast<DovezIduve3::OrbLoginNoticeRecord*>(lParam);
    void* loginTaskRecord = record != nullptr ? record->loginTaskRecord : nullptr;
    GlobalFree(record);
    // When the login was cancelled, the account is stored as logged out and the head-picture check
    // is skipped.
    if (m_listener != nullptr && loginTaskRecord != nullptr &&
        m_listener->TakeCancelledLogin(loginTaskRecord)) {
        m_listener->StoreCachedAsLoggedOut();
        return;
    }
    // Sent to this adapter's own window, so OnHeadPictureNotice runs before this call returns.
    m_msgWnd.Send(DovezIduve3::kOrbNoticeHeadPicture, 0, 0);
}

void COrbLoginAdapter::OnHeadPictureNotice() {
    if (m_headPicture == nullptr || m_listener == nullptr) {
        return;
    }
    // The zeroed buffer means an unwritten path reads as empty, and the listener is then not
    // called.
    char16_t path[MAX_PATH] = {};
    m_headPicture->GetHeadPicturePath(path, MAX_PATH);
    if (path[0] != u'\0') {
        m_listener->CheckHeadPicture(path);
    }
}
