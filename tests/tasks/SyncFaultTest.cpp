// The whole-file transfers against the reference server with faults staged on the way: the
// server stopped or stalled, status 503, a body cut off, content changed after its MD5 was taken,
// and a login the server no longer accepts. Whatever happens, the local file keeps its bytes and
// nothing is left beside it; a restore that goes through replaces it whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "TaskTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"
#include "tasks/TaskDownloadFile.h"
#include "tasks/TaskLogin.h"
#include "tasks/TaskUploadFile.h"

namespace {

namespace fs = std::filesystem;
using M = CBackgroundManager;
using tasks_test::MakeRecord;
using tasks_test::Posted;
using tasks_test::TaskRunner;

constexpr int32_t kFavorites = 100;  // a category without the anomaly report's question
constexpr const char* kOnServer = "favourites as the server holds them\n";
constexpr const char* kLocal = "favourites changed here since\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

enum class Fault { None, Stopped, Stalled, Unavailable, Truncated, Corrupted, LoginRefused };

class SyncFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(orb::test::RunServerCommand({"adduser", "--data", Data(), "reader@example.com"},
                                              "Secret+1\n")
                      .exitStatus,
                  0);
        StartServer({});
        m_runner.RunUntilNotified(
            std::make_unique<CTaskLogin>(MakeRecord(u"reader@example.com", u"Secret+1")),
            M::kNotifyLoginResult);
        m_info = m_runner.Record(M::kNotifyLoginResult)->loginInfo;
        ASSERT_FALSE(m_info.qt.empty());
        fs::create_directories(m_folder.Folder().Path() / "account");
        fs::create_directories(LocalFile().parent_path());
        m_info.appUserDataPath = Utf16(m_folder.Folder().Path() / "account") + u"/";
        WriteFile(LocalFile(), kOnServer);
        ASSERT_EQ(Run(true), 0);
        WriteFile(LocalFile(), kLocal);
    }

    std::string Data() const { return (m_folder.Folder().Path() / "data").string(); }
    fs::path LocalFile() const { return m_folder.Folder().Path() / "profile" / "favorites.txt"; }
    static std::u16string Utf16(const fs::path& path) { return nimbo::Utf8ToWide(path.string()); }

    // A fresh server process on the same data; the client configuration follows its ports, with
    // short time-outs so that a stalled server fails fast.
    void StartServer(const std::vector<std::string>& extra) {
        m_server.reset();
        std::vector<std::string> arguments{"--client-config", m_folder.ConfigPath()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        m_server = std::make_unique<orb::test::ServerProcess>(Data(), arguments);
        ASSERT_TRUE(m_server->Running());
        std::string config = ReadFile(m_folder.ConfigPath());
        const size_t network = config.find("[Network]\n");
        ASSERT_NE(network, std::string::npos);
        config.insert(network + 10,
                      "ConnectTimeoutMs=2000\nSendTimeoutMs=2000\nReceiveTimeoutMs=2000\n");
        WriteFile(m_folder.ConfigPath(), config);
        m_folder.Reload();
    }

    void Stage(Fault fault) {
        switch (fault) {
            case Fault::Stopped:
                m_server->Stop();
                break;
            case Fault::Stalled:
                // The server's own stall holds every answer of the sync pages: stopping its
                // process with a signal raced with the threads still finishing the set-up's
                // upload on a busy machine.
                StartServer({"--sync-fault", "stall"});
                break;
            case Fault::Unavailable:
                StartServer({"--sync-fault", "503"});
                break;
            case Fault::Truncated:
                StartServer({"--sync-fault", "truncate"});
                break;
            case Fault::Corrupted:
                StartServer({"--sync-fault", "corrupt"});
                break;
            case Fault::LoginRefused:
                m_info.qt = u"Q=someone\r\nT=else";
                break;
            case Fault::None:
                break;
        }
    }

    intptr_t Run(bool upload) {
        const FileTransferParams params{Utf16(LocalFile()), kFavorites, u"1.0",
                                        upload ? 0 : FileTransferParams::kModeWholeFile};
        const int32_t end = upload ? CTaskUploadFile::kEventEnd : CTaskDownloadFile::kEventEnd;
        TaskEventTemplate events{TASKINFO::kNetworkManager, upload ? 2001 : 2000, 0, {}};
        std::unique_ptr<CTask> task;
        if (upload) {
            task = std::make_unique<CTaskUploadFile>(params, m_info, m_cache, events);
        } else {
            task = std::make_unique<CTaskDownloadFile>(params, m_info, m_cache, events);
        }
        const size_t before = m_runner.AllPosted().size();
        m_runner.RunToEnd(std::move(task));
        for (size_t i = before; i < m_runner.AllPosted().size(); ++i) {
            const Posted& posted = m_runner.AllPosted()[i];
            if (posted.isEvent && posted.number == end) {
                return posted.value;
            }
        }
        return -1000;
    }

    std::vector<std::string> FilesBesideTheLocalFile() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(LocalFile().parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    tasks_test::ConfiguredFolder m_folder;
    std::unique_ptr<orb::test::ServerProcess> m_server;
    TaskRunner m_runner;
    CDataCacheInfo m_cache{u"/nonexistent/", u"1.0.0.1", u"3.0.0.2", u"nimbo-host"};
    LoginResultInfo m_info;
};

struct FaultCase {
    const char* name;
    Fault fault;
    intptr_t download;
    intptr_t upload;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class SyncFaultMatrixTest : public SyncFaultTest,
                            public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SyncFaultMatrixTest, NoLocalFileIsLostOrHalfWritten) {
    const FaultCase& c = GetParam();
    nimbo::test::Watchdog wd(std::chrono::seconds(60), c.name);
    Stage(c.fault);
    EXPECT_EQ(Run(false), c.download);
    EXPECT_EQ(ReadFile(LocalFile()), kLocal);
    EXPECT_EQ(Run(true), c.upload);
    EXPECT_EQ(ReadFile(LocalFile()), kLocal);
    EXPECT_EQ(FilesBesideTheLocalFile(), std::vector<std::string>{"favorites.txt"});
}

// Codes: -5 nothing could be sent or no answer came, -1 an HTTP status or an answer cut off, -8
// content that fails its MD5, -2 a login the server refuses; an upload whose short answer still
// reads "result=0" with a byte changed succeeds (0), and the uploads refused change nothing.
INSTANTIATE_TEST_SUITE_P(Faults, SyncFaultMatrixTest,
                         ::testing::Values(FaultCase{"stopped", Fault::Stopped, -5, -5},
                                           FaultCase{"stalled", Fault::Stalled, -5, -5},
                                           FaultCase{"unavailable", Fault::Unavailable, -1, -1},
                                           FaultCase{"truncated", Fault::Truncated, -1, -1},
                                           FaultCase{"corrupted", Fault::Corrupted, -8, 0},
                                           FaultCase{"login refused", Fault::LoginRefused, -2, -2}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST_F(SyncFaultTest, ARestoreThatGoesThroughReplacesTheLocalFileWhole) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "restore");
    EXPECT_EQ(Run(false), 0);
    EXPECT_EQ(ReadFile(LocalFile()), kOnServer);
    EXPECT_EQ(FilesBesideTheLocalFile(), std::vector<std::string>{"favorites.txt"});
    EXPECT_EQ(Run(true), 3);  // the server holds these bytes already
}

}  // namespace
