/*
 * Runs the backup and restore commands. With a logged-in session whose account key has arrived, it
 * prepares the profile folder using an encrypter backed by the login manager, attaches DataModules
 * to the plug-in's managers and transfers each chosen category in turn. Categories other than
 * reminders go through DataModules, and their outcome is awaited by serving messages; reminders
 * are handed to the notification program instead. A failed category does not stop the ones after
 * it, but a category that gets no answer leads to HostDeadline::Abandon(1). The exit code is 0
 * only when every category succeeded.
 */
#include "BackupCommand.h"

#include <cstdlib>
#include <ostream>
#include <vector>

#include "AccountSession.h"
#include "DataModules.h"
#include "HostDeadline.h"
#include "NotifierProgram.h"
#include "TerminalText.h"
#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"
#include "nimbo/WholeFile.h"

namespace nimbo::host {

namespace {

using Category = ProfileFiles::Category;

// This order is used when the command names no category.
constexpr Category kAllCategories[] = {Category::Favorites, Category::Options, Category::Passwords,
                                       Category::Reminders};

std::vector<Category> CategoriesOf(const HostOptions& options) {
    std::vector<Category> categories;
    // Categories run in the order they were named, and a name given twice runs twice.
    for (const std::string& name : options.commandArguments) {
        categories.push_back(*ProfileFiles::ParseCategory(name));
    }
    if (categories.empty()) {
        categories.assign(std::begin(kAllCategories), std::end(kAllCategories));
    }
    return categories;
}

ProfileFiles::Encrypt Encrypter(DovezIduve3::ILoginManager& manager) {
    // The manager is captured by reference, so the function works only while the session that
    // handed out the manager is alive.
    return [&manager](const std::string& clear) {
        const std::u16string context = Utf8ToWide(ProfileFiles::kPasswordContext);
        const std::u16string text = Utf8ToWide(clear);
        BSTR sealed = nullptr;
        // Only an answer of 1 with a non-null result counts; anything else yields an empty string.
        // SysFreeString runs on both paths and accepts null.
        const bool done = manager.EncryptString(context.c_str(), text.c_str(), &sealed) == 1;
        const std::string result =
            done && sealed != nullptr
                ? WideToUtf8(std::u16string_view(sealed, SysStringLen(sealed)))
                : std::string();
        SysFreeString(sealed);
        return result;
    };
}

// The profile's processes and the host's own tables find the same profile folder.
void ShareProfile(const ProfileFiles& files) {
    // The path is made absolute so that it still names the same folder for processes started from
    // another working directory.
    setenv("NIMBO_PROFILE", std::filesystem::absolute(files.Folder()).c_str(), 1);
}

// The bytes of a profile file; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& file) {
    std::string bytes;
    nimbo::WholeFile(file.string()).Read(bytes);
    return bytes;
}

// Why a restore could not replace file; empty when it can. A made-up file proves the folder
// writable, whoever runs the host.
std::string WhyNotReplaceable(const std::filesystem::path& file) {
    // A read-only file is reported first. Only then does the probe test the folder, which a
    // rename-style replace needs as well.
    if (!nimbo::WholeFile(file.string()).IsWritable()) {
        return file.string() + " is read-only";
    }
    const std::filesystem::path probe = file.parent_path() / ".nimbo-host-probe";
    // Writes an empty probe file; its removal ignores errors, so a leftover probe does not fail
    // the check.
    if (!nimbo::WholeFile(probe.string()).Replace("")) {
        return "the folder " + file.parent_path().string() + " is not writable";
    }
    std::error_code error;
    std::filesystem::remove(probe, error);
    return {};
}

int EntriesOf(const ProfileFiles& files, Category category) {
    switch (category) {
        case Category::Favorites:
            return files.CountFavorites();
        case Category::Options:
            return files.CountOptions();
        case Category::Passwords:
            return files.CountPasswords();
        case Category::Reminders:
            // Reminders have no entry count here and report 0.
            break;
    }
    return 0;
}

// After an exchange that failed on the way (-5) or at the server (-1), the plug-in has asked the
// notice board and keeps what it said about each category; this category's notice is shown.
void PrintNotice(AccountSession& session, Category category, intptr_t result, std::ostream& out) {
    // For any other result, including success, no notice is asked for.
    if (result != -5 && result != -1) {
        return;
    }
    int32_t mark = 0;
    BSTR raw = nullptr;
    const bool answered =
        session.Application().GetServerNotices(ProfileFiles::NumberOf(category), &mark, &raw) == 1;
    // raw is owned from here on, so it is freed on every return below.
    const UniqueBstr text(raw);
    if (!answered || text == nullptr) {
        return;
    }
    const std::u16string notice(text.get(), SysStringLen(text.get()));
    if (!notice.empty()) {
        out << ProfileFiles::NameOf(category)
            << ": the notice board says: " << TerminalText::Line(notice) << std::endl;
    }
}

// Runs one category's transfer and prints its outcome; true when it succeeded.
bool Transfer(AccountSession& session, DataModules& modules, const ProfileFiles& files,
              Category category, bool backup, std::ostream& out) {
    const char* name = ProfileFiles::NameOf(category);
    out << (backup ? "Backing up " : "Restoring ") << name << (backup ? " from " : " into ")
        << files.FileOf(category).string();
    if (backup) {
        out << " (" << EntriesOf(files, category) << " entries)";
    }
    out << "..." << std::endl;
    // A restore is never started when the file could not be replaced, so nothing half-restored is
    // left behind.
    if (!backup) {
        if (const std::string why = WhyNotReplaceable(files.FileOf(category)); !why.empty()) {
            out << name << ": failed: " << why << "; nothing was restored" << std::endl;
            return false;
        }
    }
    // For a restore, the old bytes are kept so that a result of 3 can tell whether the file was
    // replaced after a local change. A backup leaves this empty.
    const std::string before = backup ? std::string() : FileBytes(files.FileOf(category));
    if (backup) {
        modules.StartBackup(category);
    } else {
        modules.StartRestore(category);
    }
    // Serves messages until DataModules records an outcome for this category or kAnswerLimit
    // passes.
    session.ServeUntil([&] { return modules.Outcome(category).has_value(); },
                       AccountSession::kAnswerLimit);
    const std::optional<intptr_t> result = modules.Outcome(category);
    if (!result) {
        // The plug-in's transfer still waits on its worker, and stopping the plug-in would wait
        // for it; the categories after this one would queue behind it.
        out << name << ": no answer within " << AccountSession::kAnswerLimit.count()
            << " seconds; nothing more is tried" << std::endl;
        HostDeadline::Abandon(1);
    }
    out << name << ": " << BackupCommand::OutcomeText(backup, *result);
    // Result 3 says that the server's copy is the one this machine last exchanged; the file may
    // have changed here since, and the restore has replaced it all the same.
    if (!backup && *result == 3 && FileBytes(files.FileOf(category)) != before) {
        out << ", but it replaced a local file that had changed since";
    }
    // The entry count after a restore is read from the replaced file, and only when the restore
    // succeeded.
    if (!backup && DataModules::Succeeded(*result)) {
        out << " (" << EntriesOf(files, category) << " entries)";
    }
    out << std::endl;
    PrintNotice(session, category, *result, out);
    return DataModules::Succeeded(*result);
}

// The reminder accounts belong to the notification program, which backs them up and restores
// them itself under the account's session.
bool ReminderAccounts(AccountSession& session, bool backup, std::ostream& out) {
    out << (backup ? "Backing up" : "Restoring") << " reminders through the notification program "
        << NotifierProgram::InstalledPath().string() << "..." << std::endl;
    const HostLoginInfo::Fields account = session.Account();
    // The notification program receives the account's zid and qt and the same answer limit as the
    // other categories.
    const NotifierProgram::Outcome outcome = NotifierProgram::Run(
        backup ? "backup" : "restore", account.orbZid, account.qt, AccountSession::kAnswerLimit);
    if (!outcome.answered) {
        out << "reminders: failed: " << outcome.error << std::endl;
        return false;
    }
    out << "reminders: " << BackupCommand::OutcomeText(backup, outcome.result) << " ("
        << outcome.accounts << " accounts)" << std::endl;
    return DataModules::Succeeded(outcome.result);
}

}  // namespace

std::string BackupCommand::OutcomeText(bool backup, intptr_t result) {
    // Some codes read differently by direction: 1 is an unreadable file for a backup but a missing
    // server copy for a restore. Any unlisted code shows its number, for example -3 gives "failed
    // (code -3)".
    switch (result) {
        case 0:
            return backup ? "backed up" : "restored";
        case 2:
            return backup ? "backed up (it replaced a copy another machine had sent)" : "restored";
        case 3:
            return backup ? "unchanged: the server already holds this copy"
                          : "restored (the server's copy had not changed)";
        case 1:
            return backup ? "failed: the file could not be read or packed"
                          : "failed: the server holds no copy to restore";
        case -10:
            return "failed: the server holds no copy to restore";
        case 4:
            return "failed: nobody is logged in";
        case 5:
            return "failed: the server has stopped this category for now";
        case -1:
            return "failed: the server answered with an error";
        case -2:
            return "failed: the server no longer accepts the login; log in again";
        case -5:
            return "failed: the server could not be reached";
        case -8:
            return "failed: the download was damaged (MD5 check); the local file is unchanged";
        case -9:
        case -11:
            return "failed: the download could not be unpacked; the local file is unchanged";
        case -12:
            return "failed: the server's answer carried no result";
        case -15:
            return "failed: the answer did not come from the sync server (wrong check number); "
                   "nothing changed";
        default:
            return "failed (code " + std::to_string(result) + ")";
    }
}

int BackupCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    // Any command other than "backup" is taken as a restore here.
    const bool backup = options.command == "backup";
    std::unique_ptr<AccountSession> session = AccountSession::Start(options, out, err);
    if (!session) {
        return 1;
    }
    // This check comes before the key wait, which would otherwise run out its whole limit for
    // nobody.
    if (!session->IsLoggedIn()) {
        err << "nimbo-host: nobody is logged in; backups belong to an account (nimbo-host login "
               "USER)\n";
        return 1;
    }
    if (!session->AwaitAccountKey(err)) {
        return 1;
    }
    ProfileFiles files(options);
    // Prepare receives the encrypter, which seals text with the password context through this
    // account's login manager.
    if (!files.Prepare(Encrypter(session->Manager()))) {
        err << "nimbo-host: cannot prepare the profile folder " << files.Folder().string() << "\n";
        return 1;
    }
    // The folder is shared only after Prepare has succeeded.
    ShareProfile(files);
    out << "Profile folder: " << files.Folder().string() << std::endl;
    DataModules modules(files, session->Manager(), *session->NetworkManager(),
                        *session->MainWndManager());
    if (!modules.Attach()) {
        err << "nimbo-host: the plug-in's managers take no listener\n";
        return 1;
    }
    bool allDone = true;
    for (const Category category : CategoriesOf(options)) {
        const bool done = category == Category::Reminders
                              ? ReminderAccounts(*session, backup, out)
                              : Transfer(*session, modules, files, category, backup, out);
        // done is computed before the conjunction, so a failure never skips the categories after
        // it; any failure makes the exit code 1.
        allDone = done && allDone;
    }
    // The listeners are detached only after the last category has finished.
    modules.Detach();
    return allDone ? 0 : 1;
}

}  // namespace nimbo::host
