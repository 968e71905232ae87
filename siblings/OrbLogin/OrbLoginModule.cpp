/*
 * Implements the in-memory login module behind one static instance. Each entry point first records
 * its name in m_calls, then reads or changes the accounts or the notify window under m_mutex.
 * CreateAccount makes accounts and m_accounts keeps one module-held reference to each. FindAccount
 * and GetAccount hand them out with an extra reference, and ReleaseModule gives back the module's
 * references. PostNotice sends to the window stored by SetNotifyWindow and cleared by
 * Uninitialize, so it returns FALSE while no window is set.
 */
#include "OrbLoginModule.h"

#include <cstring>

#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

// Constructing std::u16string from a null pointer is undefined, so a null argument becomes empty
// text instead.
std::u16string TextOf(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

}  // namespace

// A function-local static: it is built on the first call, and the language makes that construction
// thread-safe.
COrbLoginModule& COrbLoginModule::Instance() {
    static COrbLoginModule module;
    return module;
}

// The two services are members of the module and are returned without AddRef, since their counts
// are fixed at 1. A null interface name reads as empty text. A null out pointer is refused without
// any write.
HRESULT COrbLoginModule::QueryInterface(const char16_t* interfaceName, void** object) {
    if (object == nullptr) {
        return E_NOINTERFACE;
    }
    const std::u16string name = TextOf(interfaceName);
    *object = name == DovezIduve3::kOrbSessionInterface       ? static_cast<void*>(&m_session)
              : name == DovezIduve3::kOrbHeadPictureInterface ? static_cast<void*>(&m_headPicture)
                                                              : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
}

HRESULT COrbLoginModule::SetNotifyWindow(HWND window) {
    // Record takes m_mutex itself, and std::mutex is not recursive, so Record has to run before
    // the lock below is taken.
    Record(u"SetNotifyWindow");
    std::lock_guard lock(m_mutex);
    m_window = window;
    return S_OK;
}

HRESULT COrbLoginModule::Initialize() {
    Record(u"Initialize");
    return m_failInitialize ? E_FAIL : S_OK;
}

void COrbLoginModule::Uninitialize() {
    Record(u"Uninitialize");
    std::lock_guard lock(m_mutex);
    m_window = nullptr;
}

// The end of the module's use: it gives back its reference on every account it made.
void COrbLoginModule::ReleaseModule() {
    Record(u"ReleaseModule");
    // The list is emptied under the lock but released after it. That way no account code runs
    // while m_mutex is held, and a second call finds nothing left to release.
    std::vector<COrbAccount*> accounts;
    {
        std::lock_guard lock(m_mutex);
        accounts.swap(m_accounts);
    }
    for (COrbAccount* account : accounts) {
        account->Release();
    }
}

DovezIduve3::IOrbAccount* COrbLoginModule::CreateAccount(BSTR userName, int32_t accountType,
                                                         const char16_t*, const char16_t*,
                                                         const char16_t*, intptr_t, intptr_t) {
    Record(u"CreateAccount");
    // SysStringLen of a null BSTR is 0, so a null name yields an empty string and the call returns
    // nullptr.
    const std::u16string name(userName != nullptr ? userName : u"", SysStringLen(userName));
    std::lock_guard lock(m_mutex);
    if (name.empty() || Find(name, accountType) != nullptr) {
        return nullptr;
    }
    // The account gets two references: one is kept by m_accounts and given back in ReleaseModule,
    // the other goes to the caller.
    auto* account = new COrbAccount(name, accountType);
    account->AddRef();
    m_accounts.push_back(account);
    account->AddRef();
    return account;
}

int32_t COrbLoginModule::GetAccountCnt() {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_accounts.size());
}

int32_t COrbLoginModule::GetAccount(DovezIduve3::IOrbAccount** list, int32_t count) {
    std::lock_guard lock(m_mutex);
    int32_t filled = 0;
    // Every one of the count slots is written, and slots past the stored accounts get nullptr.
    // With 2 accounts and count 3, the list becomes a1, a2, nullptr and 3 is returned. A null
    // list, or a count of 0 or less, returns 0.
    for (; list != nullptr && filled < count; ++filled) {
        COrbAccount* account =
            static_cast<size_t>(filled) < m_accounts.size() ? m_accounts[filled] : nullptr;
        if (account != nullptr) {
            account->AddRef();
        }
        list[filled] = account;
    }
    return filled;
}

DovezIduve3::IOrbAccount* COrbLoginModule::FindAccount(BSTR userName, int32_t accountType) {
    Record(u"FindAccount");
    const std::u16string name(userName != nullptr ? userName : u"", SysStringLen(userName));
    std::lock_guard lock(m_mutex);
    COrbAccount* account = Find(name, accountType);
    if (account != nullptr) {
        account->AddRef();
    }
    return account;
}

// The caller must hold m_mutex. Returns the first match, without adding a reference.
COrbAccount* COrbLoginModule::Find(const std::u16string& userName, int32_t accountType) const {
    for (COrbAccount* account : m_accounts) {
        if (account->Is(userName, accountType)) {
            return account;
        }
    }
    return nullptr;
}

void COrbLoginModule::Record(const std::u16string& call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
}

std::u16string COrbLoginModule::Calls() const {
    std::lock_guard lock(m_mutex);
    std::u16string text;
    for (const std::u16string& call : m_calls) {
        text += (text.empty() ? u"" : u",") + call;
    }
    return text;
}

void COrbLoginModule::ResetCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

BOOL COrbLoginModule::PostNotice(UINT message, void* loginTaskRecord) const {
    HWND window = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // The window is copied under the lock, and the post itself happens outside it.
        window = m_window;
    }
    if (window == nullptr) {
        return FALSE;
    }
    // Only the login notice carries a record; every other message goes out with both parameters 0.
    if (message != DovezIduve3::kOrbNoticeLogin) {
        return PostMessageW(window, message, 0, 0);
    }
    // GPTR gives fixed, zero-filled memory. After a successful post the record is left to the
    // receiving window; it is freed here only when the post fails.
    auto* record = static_cast<DovezIduve3::OrbLoginNoticeRecord*>(
        GlobalAlloc(GPTR, sizeof(DovezIduve3::OrbLoginNoticeRecord)));
    if (record == nullptr) {
        return FALSE;
    }
    record->loginTaskRecord = loginTaskRecord;
    if (!PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(record))) {
        GlobalFree(record);
        return FALSE;
    }
    return TRUE;
}
