// The sync configuration: the four backup categories (favourites, browser options, saved
// passwords, reminder accounts) with their states, the backups it starts by main-window commands,
// the commands through which the modules report back (it is the main-window command executor),
// the count of local data that lets it remind a user without an account, and the network test
// after a run in which every backup failed. Owned by the login manager for its whole life; every
// call runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "DataCacheInfo.h"
#include "mainwnd/MainWndCommandExecutor.h"
#include "sync/BackupCategory.h"

class CSyncConfig : public IMainWndCommandExecutor {
public:
    enum Row : int { kFavoritesRow = 0, kOptionsRow = 1, kPasswordsRow = 2, kRemindersRow = 3 };
    static constexpr int kRowCount = 4;
    // The password manager module takes part from this version on.
    static constexpr const char16_t* kPasswordModuleMinimum = u"1.0.9.1058";

    // What the configuration reaches outside itself.
    class IEnvironment {
    public:
        // Registers the configuration's listeners, whose methods do nothing, with the login
        // manager and the network manager.
        virtual void RegisterListeners() = 0;
        // Raises a main-window command; the route's result, and *answer the answer to 27 and 28.
        virtual int SendCommand(int32_t command, int32_t value1, int32_t value2,
                                intptr_t* answer) = 0;
        virtual bool IsNotifierRunning() = 0;
        virtual bool IsNotifierInstalled() = 0;
        virtual int GetNotifierAccountCount() = 0;
        // The notification program's Get and Set requests for the current account.
        virtual void SendGetSetting() = 0;
        virtual void SendSetSetting(int on) = 0;
        // The password manager module's file version ("a.b.c.d"); empty when there is no file.
        virtual std::u16string PasswordModuleVersion() = 0;
        virtual bool IsPasswordModuleLoaded() = 0;
        // Queues the network test on the account worker; its result comes as OnNetworkTestResult.
        virtual void StartNetworkTest() = 0;
        // Has the host write the options of its profile "default" to path; true when it did.
        virtual bool ExportOptions(const std::u16string& path) = 0;
        // The file the exported options are written to.
        virtual std::u16string ExportedOptionsPath() = 0;
        // Adds 1 to a usage counter of the second statistics store.
        virtual void CountUsage(int counter) = 0;

    protected:
        ~IEnvironment() = default;
    };

    // The account menu's side: each call does nothing while the menu is not open.
    class IMenu {
    public:
        virtual void UpdateRow(int row) = 0;
        virtual void ShowBackupResult(int row, bool success, bool endOfRun) = 0;
        virtual void ShowSwitchResult(bool success) = 0;
        virtual void Rebuild() = 0;
        virtual void ShowBackupReminder(int favorites) = 0;

    protected:
        ~IMenu() = default;
    };

    CSyncConfig(IEnvironment& environment, CDataCacheInfo& cache);

    void SetMenu(IMenu* menu) { m_menu = menu; }

    void Refresh();
    void RefreshAndRemind();
    void BackupAll();
    void SwitchCategory(int32_t number, bool on);
    void ExecuteCommand(MainWndCommand& record) override;
    void OnNetworkTestResult(int result);
    std::u16string GetNoticeText() const;

    const std::array<BackupCategory, kRowCount>& Rows() const { return m_rows; }
    // The category of number; a number that is not in the list gives an idle, switched-off,
    // shown record with empty texts.
    BackupCategory Find(int32_t number) const;
    bool IsLastRow(int row) const { return row == m_lastRow; }
    int LastRow() const { return m_lastRow; }
    int NetworkCheck() const { return m_networkCheck; }
    int ReminderValue() const { return m_reminderValue; }

    // Dotted versions compared part by part as decimal numbers; with equal common parts the text
    // with more parts is greater. Negative, 0 or positive.
    static int CompareVersions(const std::u16string& left, const std::u16string& right);

private:
    static constexpr int kNetworkCheckPending = 2;

    void RefreshPasswordRow();
    void RefreshReminderRow();
    void UpdateLastRow();
    int RowOf(int32_t number) const;
    void OnBackupResult(int row, int32_t value);
    void OnSwitchAnswer(int row, int32_t value, int32_t value2, bool fromSwitch);
    int CountExportedOptions();
    void UpdateMenuRow(int row);

    IEnvironment& m_environment;
    CDataCacheInfo& m_cache;
    IMenu* m_menu = nullptr;
    std::array<BackupCategory, kRowCount> m_rows;
    bool m_listening = false;
    int m_lastRow = 1;
    int m_networkCheck = 0;
    int m_reminderValue = 1;
};
