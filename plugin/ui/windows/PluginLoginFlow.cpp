/*
 * Adapts the login window's flow interface to the plug-in's services. Account data comes from the
 * login info store and the login data cache, and operations go straight to the login manager.
 * Events reach the window's subscribers through one listener, which is registered with the login
 * manager only while it has subscribers. Commands are posted to the UI command window whose handle
 * the constructor receives.
 */
#include "ui/windows/PluginLoginFlow.h"

#include "DataCacheInfo.h"
#include "HostTables.h"
#include "LoginManager.h"
#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "storage/LoginInfoStore.h"
#include "support/StatStore.h"
#include "ui/windows/ServerErrorText.h"

namespace X {

CPluginLoginFlow::CPluginLoginFlow(const PluginServices& services, HWND commandWindow)
    : m_services(services), m_commandWindow(commandWindow) {}

// Unregisters the listener if subscribers remain, so the login manager keeps no pointer to it once
// this object is gone.
CPluginLoginFlow::~CPluginLoginFlow() {
    if (!m_listener.IsEmpty()) {
        m_services.login.RemoveListenerImpl(&m_listener);
    }
}

void CPluginLoginFlow::AddListener(IEvents* events) {
    // Only the first subscriber registers the listener with the login manager; later subscribers
    // join the same listener.
    if (m_listener.IsEmpty()) {
        m_services.login.AddListenerImpl(&m_listener, nullptr);
    }
    m_listener.Add(events);
}

void CPluginLoginFlow::RemoveListener(IEvents* events) {
    m_listener.Remove(events);
    // When the last subscriber leaves, the listener is unregistered, so the next AddListener
    // registers it again.
    if (m_listener.IsEmpty()) {
        m_services.login.RemoveListenerImpl(&m_listener);
    }
}

std::vector<LoginInfoRecord> CPluginLoginFlow::SavedAccounts() {
    std::vector<LoginInfoRecord> saved;
    m_services.store.LoadLoginInfos(saved);
    return saved;
}

LoginResultInfo CPluginLoginFlow::CurrentAccount() {
    return m_services.cache.GetLoginInfo();
}

bool CPluginLoginFlow::IsLoggedIn() {
    return m_services.login.IsLoginedImpl() != 0;
}

int CPluginLoginFlow::LastErrorCode() {
    return m_services.cache.GetLastErrorCode();
}

std::u16string CPluginLoginFlow::ErrorText(int code) {
    return CServerErrorText::Message(m_services.cache, code);
}

bool CPluginLoginFlow::ShowsPartnerMarker() {
    return m_services.store.GetThirdAccount() != 0;
}

std::vector<PromotionItem> CPluginLoginFlow::PromotionItems() {
    std::vector<PromotionItem> items;
    for (const BackupCategory& row : m_services.login.GetSyncConfig().Rows()) {
        items.push_back({row.number, row.localCount});
    }
    return items;
}

// The host gives the button in its frame window's coordinates.
Rect CPluginLoginFlow::AccountButtonRect(HWND owner) {
    // The host fills left, top, right and bottom relative to the owner's frame; a zero return
    // means there is no button and is answered with an empty rect.
    int32_t button[4] = {};
    if (m_services.hostTables.AccountButtonRect(reinterpret_cast<intptr_t>(owner), button) == 0) {
        return {};
    }
    RECT frame{};
    if (owner != nullptr) {
        GetWindowRect(owner, &frame);
    }
    // Moves the button to screen coordinates and turns it into width and height: a frame at (100,
    // 50) and a button of {10, 5, 40, 25} give {110, 55, 30, 20}. With no owner the frame stays
    // zero and the offsets pass unchanged.
    return {frame.left + button[0], frame.top + button[1], button[2] - button[0],
            button[3] - button[1]};
}

void CPluginLoginFlow::Login(const LoginResultInfo& record, intptr_t requester) {
    m_services.login.Login(record, requester);
}

void CPluginLoginFlow::Enrol(const std::u16string& email, const std::u16string& password,
                             intptr_t requester) {
    m_services.login.Enrol(email, password, requester);
}

void CPluginLoginFlow::Verify(const LoginResultInfo& record, intptr_t requester) {
    m_services.login.VerifyWithPassword(record, requester);
}

void CPluginLoginFlow::NewPictureCode(LoginTaskRecord* record) {
    m_services.login.NewPictureCode(record);
}

void CPluginLoginFlow::CountUsage(CounterFile file, int counter) {
    (file == CounterFile::First ? CStatStore::First() : CStatStore::Second())
        .SetCounter(counter, -1);
}

bool CPluginLoginFlow::PostCommand(UINT command, WPARAM wParam, LPARAM lParam) {
    // False both when there is no command window and when the post fails.
    return m_commandWindow != nullptr &&
           PostMessageW(m_commandWindow, command, wParam, lParam) != FALSE;
}

}  // namespace X
