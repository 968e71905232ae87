// The stand-in notification program's reminder accounts of one Orb account, kept in its user folder
// <app data>/OrbNotify/Data/User/<zid>/:
//   Accounts.txt       one reminder account a line, KIND <TAB> ADDRESS (UTF-8)
//   Sync.ini           [4] LastServerMd5: the packed copy the sync server last confirmed
//   Duvozozovi.upload  the local time of the last backup, "YYYY-MM-DD HH:MM"
// and the number of accounts as "Total" of section "0" in the user folder's AccountInfo.ini, where
// the account plug-in reads it. Plain file work on the calling thread.
#pragma once

#include <ctime>
#include <string>

class CReminderAccounts {
public:
    // The category number of the reminder accounts on the sync server.
    static constexpr int kCategory = 4;

    explicit CReminderAccounts(std::u16string zid);

    // <app data>/OrbNotify/Data/User/ (ends with '/').
    static std::u16string UserRoot();
    // Writes Total of AccountInfo.ini.
    static void WriteTotal(int total);

    // The account's folder (ends with '/'); empty for a zid that is not a plain name.
    std::u16string Folder() const;
    std::u16string AccountsFile() const { return Folder() + u"Accounts.txt"; }

    // Makes the folder and, when Accounts.txt is missing and samples is not 0, writes that many
    // sample accounts; then writes Total. False for a zid that is not a plain name, or when a
    // file cannot be written.
    bool Prepare(int samples) const;
    // The accounts in Accounts.txt (0 when it is missing).
    int Count() const;

    std::string LastServerMd5() const;
    void SetLastServerMd5(const std::string& md5) const;
    // Writes the backup time into Duvozozovi.upload.
    bool MarkUploaded(std::time_t when) const;

private:
    std::u16string m_zid;
};
