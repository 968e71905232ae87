// The account commands of nimbo-host against orb-server: a login with the password on standard
// input, then status, encryption under the account key and a logout, each a browser start of its
// own that begins with the automatic login of the saved account.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ServedAppData.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "Watchdog.h"

extern char** environ;

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;

// This is the account the served application data starts with. Every login below sends kPassword
// followed by a newline on standard input.
constexpr const char* kEmail = "host-reader@example.test";
constexpr const char* kPassword = "host secret 5";

// Outcome of one host run. status is the exit code, or -1 when spawning failed or the process did
// not exit normally. out and err hold the whole of its standard output and standard error.
struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test gets its own served application-data folder with a running server and one user. It
// also gets a work folder for the files through which each host run's standard streams pass.
class AccountCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hosts and notification programs this test starts find windows only among
        // themselves, not in another test running at the same time.
        fs::create_directories(m_served.Path() / "runtime");
        ::setenv("XDG_RUNTIME_DIR", (m_served.Path() / "runtime").c_str(), 1);
        // Start brings up the server with kEmail as a user. Because this ASSERT is in SetUp, a
        // failed start stops the test before its body runs.
        ASSERT_TRUE(m_served.Start(kEmail, kPassword));
    }

    // Runs nimbo-host with the test's application-data folder, input on standard input.
    HostRun Host(std::vector<std::string> arguments, const std::string& input = {}) {
        return HostIn(m_served.Path(), std::move(arguments), input);
    }

    // Runs the host against any application-data folder; the restore test uses this to make a
    // second folder act as another machine. The input is written to a file first and opened as
    // standard input. Output and error go to files that are truncated on each spawn. The runs
    // happen one after another, so one set of files serves all of them.
    HostRun HostIn(const fs::path& appData, std::vector<std::string> arguments,
                   const std::string& input = {}) {
        const fs::path in = m_work.Path() / "in";
        const fs::path out = m_work.Path() / "out";
        const fs::path err = m_work.Path() / "err";
        WriteFileBytes(in, input);
        // The program path and the --appdata folder go in front of the caller's arguments, so
        // every command sees the chosen folder.
        arguments.insert(arguments.begin(), {std::string(NIMBO_BIN_DIR) + "/nimbo-host",
                                             "--appdata", appData.string()});
        // argv points into the strings held by arguments, so those strings must stay alive and
        // unchanged until posix_spawn returns. The final null entry ends the list.
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        HostRun run;
        // waitpid blocks until the host exits, so the output files are complete when they are read
        // back. If the spawn fails, status stays -1.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = ReadFileBytes(out);
        run.err = ReadFileBytes(err);
        return run;
    }

    // Returns the rest of the line after the first occurrence of start, without its newline, or an
    // empty string when start is absent. For example, with "Encrypted: abc\n" and start
    // "Encrypted: " it returns "abc". When no newline follows, npos minus begin reaches to the end
    // of the text.
    static std::string Between(const std::string& text, const std::string& start) {
        const size_t from = text.find(start);
        if (from == std::string::npos) {
            return {};
        }
        const size_t begin = from + start.size();
        return text.substr(begin, text.find('\n', begin) - begin);
    }

    // m_served owns the application-data folder and its server. m_work holds the in, out and err
    // files.
    ServedAppData m_served;
    TempDir m_work;
};

TEST_F(AccountCommandsTest, LoginThenStatusEncryptionAndLogoutEachInAStartOfTheirOwn) {
    Watchdog watchdog(std::chrono::seconds(110), "account commands");
    // Every host run is a separate process, so each later step depends on the login saved here,
    // and the order of the steps matters. A successful login reports the login-end event with 1
    // and prints the account.
    const HostRun login = Host({"login", kEmail}, std::string(kPassword) + "\n");
    ASSERT_EQ(login.status, 0) << login.out << login.err;
    EXPECT_NE(login.out.find("event OnLogin_End(1)"), std::string::npos) << login.out;
    EXPECT_NE(login.out.find(std::string("Logged in as ") + kEmail), std::string::npos);

    // This run gives no login command, yet it still logs in at start from the saved account, which
    // the same event in its output shows.
    const HostRun status = Host({"status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("event OnLogin_End(1)"), std::string::npos)
        << "the saved account logged in automatically: " << status.out;
    EXPECT_NE(status.out.find(std::string("Account: ") + kEmail), std::string::npos);
    EXPECT_NE(status.out.find(", logged in;"), std::string::npos) << status.out;

    const HostRun encrypted = Host({"encrypt", "notes", "a line to keep"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // The encrypted form is read off the "Encrypted: " line. It must not be empty and must not
    // contain the plain text.
    const std::string tagged = Between(encrypted.out, "Encrypted: ");
    ASSERT_FALSE(tagged.empty());
    EXPECT_EQ(tagged.find("a line to keep"), std::string::npos);
    const HostRun decrypted = Host({"decrypt", "notes", tagged});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(Between(decrypted.out, "Decrypted: "), "a line to keep");

    // The format has no check of its own; what does not decrypt to text is reported as a failure.
    const size_t body = tagged.find(')') + 1;
    // The body starts just after the first ')'. The second character of the body becomes 'B' if it
    // was 'A' and 'A' otherwise, so it always differs from the original.
    std::string changed = tagged;
    changed[body + 1] = changed[body + 1] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string context;
        std::string text;
    } failures[] = {
        {"another context", "other notes", tagged},
        {"cut", "notes", tagged.substr(0, tagged.size() - 4)},
        {"changed", "notes", changed},
    };
    // Each mismatch (another context, a shortened text or a changed character) must exit with 1
    // and print no decrypted line.
    for (const Case& c : failures) {
        const HostRun refused = Host({"decrypt", c.context, c.text});
        EXPECT_EQ(refused.status, 1) << c.what << ": " << refused.out;
        EXPECT_EQ(refused.out.find("Decrypted: "), std::string::npos) << c.what;
    }
    // Encrypting text that is already tagged still exits 0, but it leaves the text unchanged and
    // says so.
    const HostRun again = Host({"encrypt", "notes", tagged});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("left as it is"), std::string::npos) << again.out;

    const HostRun logout = Host({"logout"});
    ASSERT_EQ(logout.status, 0) << logout.err;
    EXPECT_NE(logout.out.find("event OnLogout_End(1)"), std::string::npos) << logout.out;
    // After a logout the saved account stays and shows as logged out. A second logout has nobody
    // to end and exits 1.
    const HostRun after = Host({"status"});
    EXPECT_NE(after.out.find(", logged out;"), std::string::npos) << after.out;
    EXPECT_EQ(Host({"logout"}).status, 1) << "nobody is left to log out";
}

// Cookies that cannot be sealed are not saved; the session they name would then outlive the
// command with nobody able to end it.
TEST_F(AccountCommandsTest, ALoginWhoseCookiesCannotBeSealedEndsItsServerSession) {
    Watchdog watchdog(std::chrono::seconds(110), "unsealed cookies");
    // The user's sealing key cannot be made where a file stands in for its folder.
    WriteFileBytes(m_served.Path() / ".protect", "not a folder");
    // The login itself still exits 0; only the cookies are left out of what is saved.
    const HostRun login = Host({"login", kEmail}, std::string(kPassword) + "\n");
    EXPECT_EQ(login.status, 0) << login.out << login.err;
    EXPECT_NE(login.out.find("saved without its cookies"), std::string::npos) << login.out;
    EXPECT_NE(login.out.find("the server is asked to end their session now"), std::string::npos)
        << login.out;
    // The server's own sessions command, run on its data folder, must count no live session for
    // the user.
    const orb::test::CommandResult sessions =
        orb::test::RunServerCommand({"sessions", "--data", m_served.ServerData(), kEmail});
    EXPECT_EQ(sessions.exitStatus, 0) << sessions.err;
    EXPECT_NE(sessions.out.find("0 live sessions"), std::string::npos) << sessions.out;
}

TEST_F(AccountCommandsTest, TheAccountsOfTwoLoginsAreListedWithTheLastOneCurrent) {
    Watchdog watchdog(std::chrono::seconds(110), "accounts after two logins");
    constexpr const char* kSecond = "second-reader@example.test";
    // The second user is added to the same server. The first account logs out before the second
    // logs in, so both accounts are saved and the second one is current.
    ASSERT_TRUE(m_served.AddUser(kSecond, kPassword));
    // Before any login, the list is empty and says so.
    EXPECT_NE(Host({"accounts"}).out.find("No account is saved"), std::string::npos);
    ASSERT_EQ(Host({"login", kEmail}, std::string(kPassword) + "\n").status, 0);
    ASSERT_EQ(Host({"logout"}).status, 0);
    ASSERT_EQ(Host({"login", kSecond}, std::string(kPassword) + "\n").status, 0);

    const HostRun accounts = Host({"accounts"});
    ASSERT_EQ(accounts.status, 0) << accounts.err;
    EXPECT_NE(accounts.out.find("Saved accounts (2):"), std::string::npos) << accounts.out;
    // Each saved account is on its own line, indented by two spaces and followed by its zid.
    const size_t first = accounts.out.find(std::string("  ") + kEmail + " (zid ");
    const size_t second = accounts.out.find(std::string("  ") + kSecond + " (zid ");
    ASSERT_NE(first, std::string::npos) << accounts.out;
    ASSERT_NE(second, std::string::npos) << accounts.out;
    EXPECT_LT(first, second) << "listed in the order they were saved";
    // On the second account's line, the text right after "cookies saved" must start with ",
    // current". On the first account's line, the text after the email must have no "current" at
    // all.
    EXPECT_EQ(Between(accounts.out.substr(second), "cookies saved").find(", current"), 0u)
        << accounts.out;
    EXPECT_EQ(Between(accounts.out.substr(first), kEmail).find("current"), std::string::npos);
}

// The notification program in its place under an application-data folder, as its installer puts it.
void InstallNotifier(const fs::path& appData) {
    const fs::path bin = appData / "OrbNotify" / "Bin";
    fs::create_directories(bin);
    // create_symlink throws if the link already exists, so this is called at most once for each
    // folder.
    fs::create_symlink(fs::path(NIMBO_BIN_DIR) / "NimboNotify", bin / "NimboNotify");
}

// The one account folder of the notification program's user folder.
fs::path NotifierAccountFolder(const fs::path& appData) {
    fs::path found;
    // Only subdirectories count; plain files are skipped. A second subdirectory fails the test,
    // and no subdirectory gives an empty path. directory_iterator throws if the User folder is
    // missing.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(appData / "OrbNotify" / "Data" / "User")) {
        if (entry.is_directory()) {
            EXPECT_TRUE(found.empty()) << "one account folder";
            found = entry.path();
        }
    }
    return found;
}

TEST_F(AccountCommandsTest, TheNotificationProgramBacksUpAndRestoresTheReminderAccounts) {
    Watchdog watchdog(std::chrono::seconds(110), "reminder accounts");
    const std::string profile = (m_work.Path() / "profile").string();
    ASSERT_EQ(Host({"login", kEmail}, std::string(kPassword) + "\n").status, 0);

    // A backup with no section named reports both favorites and reminders. Favorites succeeds,
    // reminders fails because the notification program is absent, and the run exits 1.
    const HostRun missing = Host({"--profile", profile, "backup"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("favorites: backed up"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("reminders: failed: the notification program is not installed"),
              std::string::npos)
        << missing.out;

    InstallNotifier(m_served.Path());
    const HostRun backup = Host({"--profile", profile, "backup", "reminders"});
    ASSERT_EQ(backup.status, 0) << backup.out << backup.err;
    EXPECT_NE(backup.out.find("reminders: backed up (3 accounts)"), std::string::npos)
        << backup.out;
    const fs::path folder = NotifierAccountFolder(m_served.Path());
    ASSERT_FALSE(folder.empty());
    // The upload file holds only a timestamp: a four-digit year, then two-digit month, day, hour
    // and minute. AccountInfo.ini must record Total=3.
    EXPECT_TRUE(std::regex_match(ReadFileBytes(folder / "Duvozozovi.upload"),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));
    EXPECT_NE(ReadFileBytes(folder.parent_path() / "AccountInfo.ini").find("Total=3"),
              std::string::npos);
    // A second backup with nothing changed reports unchanged.
    const HostRun again = Host({"--profile", profile, "backup", "reminders"});
    EXPECT_NE(again.out.find("reminders: unchanged"), std::string::npos) << again.out;
    // Sites and user names: the profile's files and the reminder accounts are their user's alone.
    const auto mode = [](const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };
    EXPECT_EQ(mode(profile), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(profile)) {
        EXPECT_EQ(mode(entry.path()), fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "Accounts.txt"), fs::perms::owner_read | fs::perms::owner_write);

    // A second machine of the same account gets the accounts back byte for byte.
    TempDir second;
    // The second folder acts as another machine. It gets the same configuration file, logs in as
    // the same account and has the program installed, then restores into a fresh profile.
    fs::create_directories(second.Path() / "nimbo");
    fs::copy_file(m_served.ConfigFile(), second.Path() / "nimbo" / "nimbo-config.ini");
    ASSERT_EQ(HostIn(second.Path(), {"login", kEmail}, std::string(kPassword) + "\n").status, 0);
    InstallNotifier(second.Path());
    const std::string profile2 = (m_work.Path() / "profile2").string();
    const HostRun restore = HostIn(second.Path(), {"--profile", profile2, "restore", "reminders"});
    ASSERT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_NE(restore.out.find("reminders: restored (3 accounts)"), std::string::npos)
        << restore.out;
    const fs::path restored = NotifierAccountFolder(second.Path());
    // The restored account folder must have the same name as the first machine's, and its
    // Accounts.txt the same bytes.
    EXPECT_EQ(restored.filename(), folder.filename()) << "the same account's folder";
    const std::string accounts = ReadFileBytes(folder / "Accounts.txt");
    EXPECT_FALSE(accounts.empty());
    EXPECT_EQ(ReadFileBytes(restored / "Accounts.txt"), accounts);
    EXPECT_NE(ReadFileBytes(restored.parent_path() / "AccountInfo.ini").find("Total=3"),
              std::string::npos);

    // A copy changed on its way is not restored, and the accounts stay as they are.
    WriteFileBytes(restored / "Accounts.txt", "mail\tkept@example.test\n");
    // The server restarts with a fault option that corrupts sync downloads. The restore must exit
    // 1, report the damage and leave the known line in place.
    ASSERT_TRUE(m_served.Restart(second.Path() / "nimbo" / "nimbo-config.ini",
                                 {"--sync-fault", "corrupt"}));
    const HostRun corrupted =
        HostIn(second.Path(), {"--profile", profile2, "restore", "reminders"});
    EXPECT_EQ(corrupted.status, 1);
    EXPECT_NE(corrupted.out.find("reminders: failed: the download was damaged"), std::string::npos)
        << corrupted.out;
    EXPECT_EQ(ReadFileBytes(restored / "Accounts.txt"), "mail\tkept@example.test\n");
}

// Folder writes fail for the host while this lives: immutable for root (who ignores modes),
// read-only for anybody else.
class UnwritableFolder {
public:
    explicit UnwritableFolder(fs::path folder) : m_folder(std::move(folder)) {
        // Permission bits do not stop root, so for root the immutable attribute is set through
        // chattr, and Held reports whether that worked. For anyone else, owner write is removed
        // and Held is always true.
        m_held = geteuid() == 0
                     ? Chattr("+i")
                     : (fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::remove),
                        true);
    }
    // Undoes the change in the same way the constructor chose it, by the effective user id, so the
    // folder is writable again once the object goes out of scope.
    ~UnwritableFolder() {
        if (geteuid() == 0) {
            Chattr("-i");
        } else {
            fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    bool Held() const { return m_held; }

private:
    // Runs chattr found on PATH. Returns true only if it started, was waited for and exited with
    // 0.
    bool Chattr(const char* change) const {
        std::string program = "chattr";
        std::string flag = change;
        std::string folder = m_folder.string();
        char* argv[] = {program.data(), flag.data(), folder.data(), nullptr};
        pid_t pid = -1;
        int status = -1;
        return posix_spawnp(&pid, "chattr", nullptr, nullptr, argv, environ) == 0 &&
               waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path m_folder;
    bool m_held = false;
};

TEST_F(AccountCommandsTest, ALoginOrLogoutThatCannotBeSavedSaysSoAndExitsNonZero) {
    Watchdog watchdog(std::chrono::seconds(110), "unwritable login.ini");
    // The login saves an account, so the logout below has something to write.
    ASSERT_EQ(Host({"login", kEmail}, std::string(kPassword) + "\n").status, 0);
    {
        UnwritableFolder unwritable(m_served.Path() / "nimbo");
        // The test is skipped when root cannot set the immutable attribute.
        if (!unwritable.Held()) {
            GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
        }
        // The logout must exit 1 and name the nimbo folder on standard error.
        const HostRun logout = Host({"logout"});
        EXPECT_EQ(logout.status, 1) << logout.out;
        EXPECT_NE(logout.err.find((m_served.Path() / "nimbo").string()), std::string::npos)
            << "names what cannot be written: " << logout.err;
    }
    // Writing is restored at the end of the block. The failed logout left the saved account in
    // place, so status still logs in automatically, and a real logout then clears it before the
    // login check.
    EXPECT_NE(Host({"status"}).out.find("event OnLogin_End(1)"), std::string::npos)
        << "the saved account still logs in, as the failed logout said";
    ASSERT_EQ(Host({"logout"}).status, 0);
    {
        // Held is not checked here: as root without the immutable attribute, the test was already
        // skipped above.
        UnwritableFolder unwritable(m_served.Path() / "nimbo");
        const HostRun login = Host({"login", kEmail}, std::string(kPassword) + "\n");
        EXPECT_EQ(login.status, 1) << login.out;
        EXPECT_NE(login.err.find((m_served.Path() / "nimbo").string()), std::string::npos)
            << "names what cannot be written: " << login.err;
    }
}

// A failure before any answer names its cause instead of a bare 9999.
TEST_F(AccountCommandsTest, ALoginThatCannotReachTheServerSaysWhy) {
    Watchdog watchdog(std::chrono::seconds(90), "unreachable server");
    const fs::path config = m_served.ConfigFile();
    // The original text is kept so that each case changes one line of it rather than the previous
    // case's result.
    const std::string original = ReadFileBytes(config);
    WriteFileBytes(m_work.Path() / "garbage.pem", "not a certificate\n");
    // The configuration with one line "key=..." given another value.
    const auto changed = [&](const std::string& key, const std::string& value) {
        // Finds the key's line by the newline before it, so the key must not be on the first line,
        // and replaces it up to the next newline. For example, with "\nCaFile=a\nX=1" and the
        // value b, line is 0 and end is 9, so the 8 characters from index 1 become "CaFile=b".
        std::string text = original;
        const size_t line = text.find("\n" + key + "=");
        const size_t end = text.find('\n', line + 1);
        return text.replace(line + 1, end - line - 1, key + "=" + value);
    };
    struct Case {
        std::string key;
        std::string value;
        std::string reason;
    } cases[] = {
        {"CaFile", (m_work.Path() / "missing.pem").string(), "the CA file cannot be read"},
        {"CaFile", (m_work.Path() / "garbage.pem").string(), "the CA file cannot be read"},
        {"AccountServer", "https://127.0.0.1:1", "no connection to 127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        // Each case writes a broken configuration. The login must then exit 1, and the reason must
        // follow "error 9999: " on standard error.
        WriteFileBytes(config, changed(c.key, c.value));
        const HostRun login = Host({"login", kEmail}, std::string(kPassword) + "\n");
        EXPECT_EQ(login.status, 1) << c.value;
        EXPECT_NE(login.err.find("error 9999: " + c.reason), std::string::npos)
            << c.value << login.err;
    }
}

TEST_F(AccountCommandsTest, AFailedLoginTellsTheServersErrorAndExitsNonZero) {
    Watchdog watchdog(std::chrono::seconds(60), "failed login");
    // A wrong password exits 1 and passes on the server's error number. Empty standard input is
    // refused with its own message.
    const HostRun wrong = Host({"login", kEmail}, "not the password\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("login failed: error 5009"), std::string::npos) << wrong.err;
    const HostRun empty = Host({"login", kEmail}, "");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("no password on standard input"), std::string::npos) << empty.err;
}

}  // namespace
}  // namespace nimbo::test
