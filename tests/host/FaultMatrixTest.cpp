// nimbo-host against orb-server with one fault staged on one page: a login (intf.php), a backup
// (upload.php) and a restore (download.php) each meet every fault the server can stage. Whatever
// the fault, the command ends well within the client's time-outs with the outcome of the table and
// a message that says what went wrong, nothing crashes, the profile keeps every byte, and no
// half-written file is left anywhere.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "Watchdog.h"

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kEmail = "fault-reader@example.test";
constexpr const char* kPassword = "fault secret 7";
constexpr const char* kOnServer = "Kept\thttps://kept.example/\n";
constexpr const char* kLocal = "Changed here since\thttps://changed.example/\n";
// The client's time-outs in this test, and how long a command may take with them.
constexpr const char* kTimeouts =
    "ConnectTimeoutMs=2000\nSendTimeoutMs=2000\nReceiveTimeoutMs=2000\n";
constexpr auto kLongestCommand = std::chrono::seconds(30);

struct FaultCase {
    const char* page;
    const char* fault;
    int status;           // the exit status of the command
    const char* message;  // in its output or its errors
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.page << "=" << c.fault;
}

// Every file below folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// Files that an interrupted write would leave: the temporary files of whole-file replacements.
std::vector<std::string> HalfWritten(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos || name.find(".part-") != std::string::npos ||
            name.rfind("cookies.txt.", 0) == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// nimbo-host and orb-server processes on fresh folders, with an account on the server.
class HostAgainstServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(orb::test::RunServerCommand({"adduser", "--data", m_serverData.Str(), kEmail},
                                              std::string(kPassword) + "\n")
                      .exitStatus,
                  0);
        fs::create_directories(m_appData.Path() / "nimbo");
        WriteFileBytes(m_work.Path() / "password", std::string(kPassword) + "\n");
    }

    // A fresh server process on the same data; the client configuration follows its ports, with
    // short time-outs so that a stalled server fails fast.
    void StartServer(const std::vector<std::string>& extra) {
        m_server.reset();
        const fs::path config = m_appData.Path() / "nimbo" / "nimbo-config.ini";
        std::vector<std::string> arguments{"--client-config", config.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        m_server = std::make_unique<orb::test::ServerProcess>(m_serverData.Str(), arguments);
        ASSERT_TRUE(m_server->Running());
        std::string text = ReadFile(config);
        const size_t network = text.find("[Network]\n");
        ASSERT_NE(network, std::string::npos);
        text.insert(network + 10, kTimeouts);
        WriteFileBytes(config, text);
    }

    struct Run {
        int status = -1;
        std::string text;  // output and errors
        Clock::duration took{};
    };

    Run Host(std::vector<std::string> arguments, bool withPassword = false) {
        arguments.insert(arguments.begin(),
                         {"--appdata", m_appData.Str(), "--profile", m_profile.Str()});
        const auto start = Clock::now();
        HostProcess host(fs::path(NIMBO_BIN_DIR) / "nimbo-host", arguments, m_work.Path(),
                         withPassword ? m_work.Path() / "password" : fs::path());
        Run run;
        run.status = host.Wait();
        run.took = Clock::now() - start;
        run.text = host.Output() + host.Errors();
        return run;
    }

    fs::path Favourites() const { return m_profile.Path() / "favorites.txt"; }

    TempDir m_appData;
    TempDir m_profile;
    TempDir m_serverData;
    TempDir m_work;
    std::unique_ptr<orb::test::ServerProcess> m_server;
};

class FaultMatrixTest : public HostAgainstServerTest,
                        public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultMatrixTest, EndsWithItsOutcomeAndLosesNothing) {
    const FaultCase& c = GetParam();
    Watchdog watchdog(std::chrono::seconds(110), std::string(c.page) + "=" + c.fault);
    const std::string page = c.page;
    std::vector<std::string> command = {"login", kEmail};
    StartServer({});
    if (page != "intf.php") {
        const Run login = Host({"login", kEmail}, true);
        ASSERT_EQ(login.status, 0) << login.text;
        WriteFileBytes(Favourites(), kOnServer);
        const Run backup = Host({"backup", "favorites"});
        ASSERT_EQ(backup.status, 0) << backup.text;
        WriteFileBytes(Favourites(), kLocal);
        command = {page == "upload.php" ? "backup" : "restore", "favorites"};
    }
    StartServer({"--fault", page + "=" + c.fault});
    const auto profile = Snapshot(m_profile.Path());

    const Run run = Host(command, page == "intf.php");
    EXPECT_EQ(run.status, c.status) << run.text;
    EXPECT_NE(run.text.find(c.message), std::string::npos) << run.text;
    EXPECT_LT(run.took, kLongestCommand);
    EXPECT_EQ(Snapshot(m_profile.Path()), profile);
    EXPECT_EQ(HalfWritten(m_appData.Path()), std::vector<std::string>{});
    EXPECT_EQ(HalfWritten(m_profile.Path()), std::vector<std::string>{});
    if (page == "intf.php") {
        EXPECT_EQ(ReadFile(m_appData.Path() / "nimbo" / "login.ini").find("IsLogined=1"),
                  std::string::npos)
            << "no account is saved as logged in";
    }
}

constexpr const char* kLoginFailed = "login failed: ";
constexpr const char* kUnreachable = "favorites: failed: the server could not be reached";
constexpr const char* kServerError = "favorites: failed: the server answered with an error";
constexpr const char* kNotFromTheServer =
    "favorites: failed: the answer did not come from the sync server (wrong check number)";

const FaultCase kCases[] = {
    {"intf.php", "refuse", 1, kLoginFailed},
    {"intf.php", "stall", 1, kLoginFailed},
    {"intf.php", "503", 1, kLoginFailed},
    {"intf.php", "407", 1, kLoginFailed},
    {"intf.php", "truncate", 1, kLoginFailed},
    {"intf.php", "corrupt", 1, kLoginFailed},
    {"intf.php", "wrong-vt", 1, kLoginFailed},
    {"intf.php", "oversize", 1, kLoginFailed},
    {"intf.php", "close-mid-body", 1, kLoginFailed},
    {"upload.php", "refuse", 1, kUnreachable},
    {"upload.php", "stall", 1, kUnreachable},
    {"upload.php", "503", 1, kServerError},
    {"upload.php", "407", 1, kServerError},
    {"upload.php", "truncate", 1, kServerError},
    // The server took the file; "result=0" still reads so with its last byte changed.
    {"upload.php", "corrupt", 0, "favorites: backed up"},
    {"upload.php", "wrong-vt", 1, kNotFromTheServer},
    {"upload.php", "oversize", 1, "favorites: failed"},
    {"upload.php", "close-mid-body", 1, kServerError},
    {"download.php", "refuse", 1, kUnreachable},
    {"download.php", "stall", 1, kUnreachable},
    {"download.php", "503", 1, kServerError},
    {"download.php", "407", 1, kServerError},
    {"download.php", "truncate", 1, kServerError},
    {"download.php", "corrupt", 1,
     "the download was damaged (MD5 check); the local file is unchanged"},
    {"download.php", "wrong-vt", 1, kNotFromTheServer},
    {"download.php", "oversize", 1, "favorites: failed"},
    {"download.php", "close-mid-body", 1, kServerError},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name =
                                 std::string(info.param.page) + "_" + info.param.fault;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A restore that the sync server fails makes the plug-in ask the notice board; nimbo-host shows
// the category's notice as one plain line, whatever control characters the notice carries.
TEST_F(HostAgainstServerTest, AFailedRestoreShowsTheNoticeBoardsNotice) {
    Watchdog watchdog(std::chrono::seconds(110), "notice after a failed restore");
    StartServer({});
    ASSERT_EQ(Host({"login", kEmail}, true).status, 0);
    WriteFileBytes(Favourites(), kOnServer);
    const Run backup = Host({"backup", "favorites"});
    ASSERT_EQ(backup.status, 0) << backup.text;
    EXPECT_EQ(backup.text.find("notice board"), std::string::npos) << backup.text;
    for (const auto& [category, text] :
         {std::pair<std::string, std::string>{"favorites", "收藏夹维护中\x1b[2J\r\n请稍后再试"},
          {"options", "options notice"}}) {
        const orb::test::CommandResult set =
            orb::test::RunServerCommand({"notice", "--data", m_serverData.Str(), category, text});
        ASSERT_EQ(set.exitStatus, 0) << set.err;
    }
    StartServer({"--fault", "download.php=503"});

    const Run run = Host({"restore", "favorites"});
    EXPECT_EQ(run.status, 1) << run.text;
    EXPECT_NE(run.text.find(std::string(kServerError) + "\nfavorites: the notice board says: "
                                                        "收藏夹维护中 [2J  请稍后再试\n"),
              std::string::npos)
        << run.text;
    EXPECT_EQ(run.text.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.text.find("options notice"), std::string::npos) << run.text;
    EXPECT_EQ(ReadFile(Favourites()), kOnServer);
}

// What a restore says is true of the local file: a server's "had not changed" with content that
// replaces a file edited here does not go unsaid; and a file that cannot be replaced is named as
// the reason, not a damaged download.
TEST_F(HostAgainstServerTest, ARestoreTellsWhatBecameOfTheLocalFile) {
    Watchdog watchdog(std::chrono::seconds(110), "restore outcomes");
    StartServer({});
    ASSERT_EQ(Host({"login", kEmail}, true).status, 0);
    WriteFileBytes(Favourites(), kOnServer);
    ASSERT_EQ(Host({"backup", "favorites"}).status, 0);

    WriteFileBytes(Favourites(), "edited here\thttps://edited.example/\n");
    StartServer({"--fault", "download.php=unchanged"});
    const Run edited = Host({"restore", "favorites"});
    EXPECT_EQ(edited.status, 0) << edited.text;
    EXPECT_NE(edited.text.find("favorites: restored (the server's copy had not changed), but it "
                               "replaced a local file that had changed since"),
              std::string::npos)
        << edited.text;
    EXPECT_EQ(ReadFile(Favourites()), kOnServer);

    WriteFileBytes(Favourites(), "kept\thttps://kept.example/\n");
    fs::permissions(Favourites(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const Run readOnly = Host({"restore", "favorites"});
    EXPECT_EQ(readOnly.status, 1) << readOnly.text;
    EXPECT_NE(readOnly.text.find("favorites: failed: " + Favourites().string() +
                                 " is read-only; nothing was restored"),
              std::string::npos)
        << readOnly.text;
    EXPECT_EQ(ReadFile(Favourites()), "kept\thttps://kept.example/\n");
    fs::permissions(Favourites(), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace nimbo::test
