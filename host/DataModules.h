// The replacement browser's data modules for favourites, options and saved passwords: a listener
// of the main-window manager's commands, as a browser's modules would be. Commands 1, 3 and 21
// upload the category's profile file through the network manager, and the upload's end is
// reported back with commands 2, 4 and 22 (first value 1 when the server holds the file); 23
// switches the password backup and answers with 24; 27 and 28 are answered through the Context
// of their parameters (the number of saved passwords; the favourites summary: count, 0, present
// flag, reminder value). Restores download a category's file over the profile file. Transfers end
// in the order they were started (the sync worker runs them one at a time), so the modules match
// ends to categories in that order. Lives on the user-interface thread.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/EventListener.h"
#include "ProfileFiles.h"
#include "TransferListener.h"

namespace nimbo::host {

class DataModules final : public DovezIduve3::CEventListener<DovezIduve3::IMainWndManagerEvent> {
public:
    using Category = ProfileFiles::Category;

    // The data-format version the modules send with their files.
    static constexpr const char16_t* kModuleVersion = u"1.0";

    DataModules(ProfileFiles& files, DovezIduve3::ILoginManager& login,
                DovezIduve3::INetworkManager& network, DovezIduve3::IMainWndManager& mainWnd);
    DataModules(const DataModules&) = delete;
    DataModules& operator=(const DataModules&) = delete;

    // Registers with the network and main-window managers; false when either refused.
    bool Attach();
    void Detach();

    // Starts the category's upload as its backup command would; false when it could not start.
    bool StartBackup(Category category);
    // Starts downloading the category's file over the profile file.
    bool StartRestore(Category category);

    // The End result of the category's last transfer, once it arrived.
    std::optional<intptr_t> Outcome(Category category) const;
    const TransferListener& Transfers() const { return m_transfers; }
    bool PasswordBackupOn() const { return m_passwordBackupOn; }

    // A transfer result the server accepted: 0 and 2 (taken) and 3 (unchanged).
    static bool Succeeded(intptr_t result);

    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override { return m_references > 0 ? --m_references : 0; }
    void Destroy(int32_t) override {}

    HRESULT OnCommand(int32_t command, int32_t value1, int32_t value2,
                      DovezIduve3::IEventParamsInfo* params) override;
    HRESULT OnCommandEx(int32_t command, int32_t value1, int32_t value2,
                        DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;

private:
    struct Pending {
        Category category;
        bool upload;
    };

    void OnTransferEnd(const TransferListener::Event& event);

    ProfileFiles& m_files;
    DovezIduve3::ILoginManager& m_login;
    DovezIduve3::INetworkManager& m_network;
    DovezIduve3::IMainWndManager& m_mainWnd;
    TransferListener m_transfers;
    std::deque<Pending> m_pending;
    std::map<Category, intptr_t> m_outcomes;
    // The answer to command 28 must stay readable after the delivery: count, -, present, reminder.
    std::array<int32_t, 4> m_favoritesSummary{};
    bool m_passwordBackupOn = true;
    bool m_attached = false;
    int32_t m_references = 0;
};

}  // namespace nimbo::host
