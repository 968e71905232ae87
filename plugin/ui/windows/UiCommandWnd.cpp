/*
 * Owns the hidden message window and the login flow built on its handle, and serves the login
 * manager's dialog requests. ShowLogin only posts a show request; the window procedure later opens
 * the login window from it, so the caller returns before any window exists. Some posted commands
 * carry heap objects in lParam, which OnMessage takes over and frees. Create must come first;
 * without a flow, VerifyPassword and PictureCode answer 0.
 */
#include "ui/windows/UiCommandWnd.h"

#include "ConfigFileManager.h"
#include "HostTables.h"
#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "nimbo/MessageBox.h"
#include "storage/LoginInfoStore.h"
#include "support/MachineIdentity.h"
#include "ui/windows/LoginPage.h"
#include "ui/windows/LoginWnd.h"
#include "ui/windows/PictureCodeWnd.h"
#include "ui/windows/PluginLoginFlow.h"
#include "ui/windows/UiCommands.h"
#include "ui/windows/VerifyPasswordWnd.h"

namespace X {

CUiCommandWnd::CUiCommandWnd(const PluginServices& services)
    : m_services(services), m_window(this) {}

CUiCommandWnd::~CUiCommandWnd() {
    Destroy();
}

bool CUiCommandWnd::Create() {
    if (!m_window.Create(CMsgWnd::MakeUniqueClassName())) {
        return false;
    }
    // The flow is made after the window so that its PostCommand targets this window's handle.
    m_flow = std::make_unique<CPluginLoginFlow>(m_services, m_window.GetHwnd());
    return true;
}

void CUiCommandWnd::Destroy() {
    // Ends any picture-code dialog before the window and the flow it uses go away.
    CPictureCodeWnd::DestroyAll();
    m_window.Destroy();
    m_flow.reset();
}

HWND CUiCommandWnd::FrameWindow() const {
    return reinterpret_cast<HWND>(m_services.hostTables.FrameWindow(0));
}

int CUiCommandWnd::ShowLogin(HWND parent, int page, bool switchAccount,
                             const std::u16string& account) {
    auto request = std::make_unique<ShowRequest>();
    request->type = page;
    // With no parent, the login window is owned by the host's frame window.
    request->owner = parent != nullptr ? parent : FrameWindow();
    request->switchAccount = switchAccount;
    request->presetAccount = account;
    if (!m_window.Post(UiCommand::kShowLogin, 0, reinterpret_cast<LPARAM>(request.get()))) {
        return 0;
    }
    // Ownership passes to the posted message only once Post succeeds; on failure the unique_ptr
    // still frees the request and the call answers 0.
    request.release();  // OnMessage frees it
    return 1;
}

int CUiCommandWnd::VerifyPassword(const LoginResultInfo& info) {
    return m_flow ? CVerifyPasswordWnd::Run(*m_flow, FrameWindow(), info) : 0;
}

int CUiCommandWnd::PictureCode(intptr_t requester, LoginTaskRecord& record) {
    return m_flow ? CPictureCodeWnd::Run(*m_flow, requester, record) : 0;
}

// The logout confirmation belongs to the account menu, which is not built yet: answered as
// closed.
int CUiCommandWnd::ConfirmLogout(HWND, bool&) {
    return 0;
}

int CUiCommandWnd::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UiCommand::kShowLogin:
            // Wrapping lParam at once frees the request on every path through OnShowRequest.
            OnShowRequest(std::unique_ptr<ShowRequest>(reinterpret_cast<ShowRequest*>(lParam)));
            return 1;
        case UiCommand::kSlidToEnrol:
        case UiCommand::kSlidToLogin:
            // The picture path copy is freed unread; only the slide direction is counted.
            delete reinterpret_cast<std::u16string*>(lParam);
            m_flow->CountUsage(ILoginFlow::CounterFile::First, message == UiCommand::kSlidToEnrol
                                                                   ? UsageCounter::kSlidToEnrol
                                                                   : UsageCounter::kSlidToLogin);
            return 1;
        case UiCommand::kFindPassword:
            OnFindPassword();
            return 1;
        case UiCommand::kPartnerLogin:
            OnPartnerLogin(static_cast<int>(wParam));
            return 1;
        case UiCommand::kDeleteAccount:
            OnDeleteAccount(std::unique_ptr<DeleteAccountRequest>(
                reinterpret_cast<DeleteAccountRequest*>(lParam)));
            return 1;
        case UiCommand::kCancelLogin:
            m_services.login.Cancel();
            return 1;
        default:
            return 0;
    }
}

void CUiCommandWnd::OnShowRequest(std::unique_ptr<ShowRequest> request) {
    // A logout confirmation request opens nothing, and the request is freed on return.
    if (!request || !m_flow || request->type == ShowRequest::kLogoutConfirmation) {
        return;
    }
    // The promotion flag is derived from the type, overriding whatever the poster set.
    request->promotion = request->type == ShowRequest::kEnrolPromotion;
    CLoginWnd::Open(*m_flow, *request);
}

void CUiCommandWnd::OnFindPassword() {
    m_flow->CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kFindPassword);
    const std::u16string address =
        ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::AccountWebSite) +
        u"/findpwd/?src=nimbo&mid=" + GetMachineId();
    m_services.hostTables.OpenUrl(0, address.c_str(), 0);
    // Closes any open login window once the page has been requested.
    if (CLoginWnd* window = CLoginWnd::Current()) {
        window->Close(false, true);
    }
}

void CUiCommandWnd::OnPartnerLogin(int id) {
    // Maps the page's partner ids to account types 2, 3 and 5; any other id logs no one in.
    const int accountType = id == CLoginPage::kWeibo    ? 2
                            : id == CLoginPage::kRenRen ? 3
                            : id == CLoginPage::kFetion ? 5
                                                        : 0;
    if (accountType == 0) {
        return;
    }
    m_services.store.SetThirdAccount(0);
    m_flow->CountUsage(ILoginFlow::CounterFile::First, UsageCounter::kPartnerLogin);
    LoginResultInfo record;
    record.accountType = accountType;
    // The record carries only the account type, and the requester is 0.
    m_services.login.Login(record, 0);
}

void CUiCommandWnd::OnDeleteAccount(std::unique_ptr<DeleteAccountRequest> request) {
    if (!request) {
        return;
    }
    const std::u16string text = u"您确定要删除以下帐号吗?\r\n" + request->displayName;
    // Only OK deletes; cancelling or closing the box leaves the store unchanged.
    if (MessageBoxW(request->page, text.c_str(), u"删除帐号", MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK) {
        return;
    }
    m_services.store.DeleteLoginInfo(request->zid, false);
    // The page is refilled only while the login window exists and the page that asked is still a
    // window, since it may have been destroyed while the modal box was up.
    if (CLoginWnd* window = CLoginWnd::Current(); window != nullptr && IsWindow(request->page)) {
        window->RefillLoginPage();
    }
}

}  // namespace X
