/*
 * Acts as the browser's data modules. The constructor routes the transfer listener's events to
 * OnTransferEnd, and Attach registers both listeners. After that, commands or the Start methods
 * queue a Pending entry and start a network transfer. Each upload or download end takes the oldest
 * Pending entry and records its result under the category for Outcome. It then reports the upload
 * back to the main window, or for a successful download it refreshes the login manager's sync
 * record. m_pending and m_outcomes are the state shared between starts and ends.
 */
#include "DataModules.h"

#include <string_view>

#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

using namespace DovezIduve3;
namespace Id = MethodId::MainWndManagerEvent;

constexpr int32_t kBackupFavorites = 1;
constexpr int32_t kBackupOptions = 3;
constexpr int32_t kBackupPasswords = 21;
constexpr int32_t kSwitchPasswords = 23;
constexpr int32_t kSwitchPasswordsAnswer = 24;
constexpr int32_t kPasswordCount = 27;
constexpr int32_t kFavoritesSummary = 28;
constexpr int32_t kWholeFile = 5;

constexpr EventMethodName kEventMethods[] = {
    {u"OnCommand", Id::OnCommand},
    {u"OnCommandEx", Id::OnCommandEx},
};

// The command through which a category's module reports its backup.
int32_t ReportOf(ProfileFiles::Category category) {
    switch (category) {
        case ProfileFiles::Category::Favorites:
            return 2;
        case ProfileFiles::Category::Options:
            return 4;
        case ProfileFiles::Category::Passwords:
            return 22;
        case ProfileFiles::Category::Reminders:
            // Reminders, like any value not listed, falls through to 11.
            break;
    }
    return 11;
}

}  // namespace

DataModules::DataModules(ProfileFiles& files, ILoginManager& login, INetworkManager& network,
                         IMainWndManager& mainWnd)
    : CEventListener(InterfaceName::kIMainWndManagerEvent, kEventMethods),
      m_files(files),
      m_login(login),
      m_network(network),
      m_mainWnd(mainWnd) {
    m_transfers.SetObserver([this](const TransferListener::Event& event) { OnTransferEnd(event); });
}

bool DataModules::Attach() {
    // The && stops at the first refusal, so the main-window registration is not tried when the
    // network manager refused; Detach removes both either way.
    m_attached = m_network.AddListener(&m_transfers, nullptr) == 0 &&
                 m_mainWnd.AddListener(this, nullptr) == 0;
    return m_attached;
}

void DataModules::Detach() {
    m_network.RemoveListener(&m_transfers);
    m_mainWnd.RemoveListener(this);
    m_attached = false;
}

bool DataModules::Succeeded(intptr_t result) {
    // For example, 2 counts as success while 1 or -1 does not.
    return result == 0 || result == 2 || result == 3;
}

bool DataModules::StartBackup(Category category) {
    const std::u16string path = Utf8ToWide(m_files.FileOf(category).string());
    // Clearing the old outcome makes Outcome return nothing until this transfer's end arrives.
    m_outcomes.erase(category);
    // The entry is queued before the transfer starts, so its end finds the entry in start order
    // whenever it arrives.
    m_pending.push_back({category, true});
    m_network.UploadFile(path.c_str(), ProfileFiles::NumberOf(category), kModuleVersion, 0, 0,
                         nullptr);
    return true;
}

bool DataModules::StartRestore(Category category) {
    const std::u16string path = Utf8ToWide(m_files.FileOf(category).string());
    m_outcomes.erase(category);
    m_pending.push_back({category, false});
    m_network.DownloadFile(path.c_str(), ProfileFiles::NumberOf(category), kModuleVersion,
                           kWholeFile, 0, nullptr);
    return true;
}

std::optional<intptr_t> DataModules::Outcome(Category category) const {
    const auto found = m_outcomes.find(category);
    return found == m_outcomes.end() ? std::nullopt : std::optional<intptr_t>(found->second);
}

// A restored file is the module's local data now: its packed MD5 becomes the category's LocalMd5.
void DataModules::OnTransferEnd(const TransferListener::Event& event) {
    const bool upload = event.name == "OnUploadFile_End";
    // Other events, and ends that arrive with nothing pending, change nothing.
    if ((!upload && event.name != "OnDownloadFile_End") || m_pending.empty()) {
        return;
    }
    const Pending pending = m_pending.front();
    m_pending.pop_front();
    // An end without a value is recorded as -1, which Succeeded rejects.
    const intptr_t result = event.value.value_or(-1);
    m_outcomes[pending.category] = result;
    const int32_t number = ProfileFiles::NumberOf(pending.category);
    if (upload) {
        // Every upload end is reported, with first value 1 on success and 0 otherwise; a failed
        // restore is only recorded.
        m_mainWnd.Command(ReportOf(pending.category), Succeeded(result) ? 1 : 0, 0, 0, 0);
    } else if (Succeeded(result)) {
        const std::u16string path = Utf8ToWide(m_files.FileOf(pending.category).string());
        m_login.UpdateFileSyncInfoByLocalMd5(number, path.c_str());
    }
}

HRESULT DataModules::OnCommand(int32_t command, int32_t value1, int32_t, IEventParamsInfo*) {
    switch (command) {
        case kBackupFavorites:
            StartBackup(Category::Favorites);
            break;
        case kBackupOptions:
            StartBackup(Category::Options);
            break;
        case kBackupPasswords:
            StartBackup(Category::Passwords);
            break;
        case kSwitchPasswords:
            // Any nonzero value1 turns the password backup on, and the answer carries the new
            // state.
            m_passwordBackupOn = value1 != 0;
            m_mainWnd.Command(kSwitchPasswordsAnswer, m_passwordBackupOn ? 1 : 0, 1, 0, 0);
            break;
        default:
            break;
    }
    return S_OK;
}

HRESULT DataModules::OnCommandEx(int32_t command, int32_t, int32_t, IEventParamsInfo* params,
                                 int32_t* answer) {
    // The answer is set to 0 before params is checked, so every caller that passes an answer gets
    // 0.
    if (answer != nullptr) {
        *answer = 0;
    }
    if (params == nullptr) {
        return S_OK;
    }
    if (command == kPasswordCount) {
        params->put_Context(m_files.CountPasswords());
    } else if (command == kFavoritesSummary) {
        // The array is rewritten on each command 28 and its address goes out through Context as an
        // integer, so a pointer from an earlier delivery reads the newest values.
        m_favoritesSummary = {m_files.CountFavorites(), 0, 1, 1};
        params->put_Context(reinterpret_cast<intptr_t>(m_favoritesSummary.data()));
    }
    return S_OK;
}

}  // namespace nimbo::host
