// The whole-file download and upload tasks against a sync server staged in the test: the packed
// file, the MD5 and check-number checks, the bookkeeping in orbaccount.ini, the request fields,
// and the follow-ups; and the bookkeeping store itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer.h"
#include "TaskTestSupport.h"
#include "Watchdog.h"
#include "common/Digest.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "storage/FileSyncStore.h"
#include "support/UnixTime.h"
#include "tasks/PackedFile.h"
#include "tasks/TaskDownloadFile.h"
#include "tasks/TaskUploadFile.h"

namespace {

namespace fs = std::filesystem;
using M = CBackgroundManager;
using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::RequestTarget;
using tasks_test::TaskRunner;

// The staged server adds this offset to the vt it was sent, and the constructor writes the same
// number into the configuration as SyncVtOffset. An answer whose vt is off by any other amount
// fails with -15, as the check-number test shows.
constexpr int kVtOffset = 7;
// The category every transfer uses. It shows up as filetype=100 in the download target and as the
// section "100" of orbaccount.ini.
constexpr int32_t kOptions = 100;
// The category under which the notice board's "favorites" entry is expected to appear in the
// posted server state.
constexpr int32_t kFavorites = 2;
// The local file holds these bytes at the start of each test; every failure case checks that they
// are still there byte for byte.
constexpr const char* kOriginal = "the local copy\n";

// Reads the whole file as binary. A missing file opens a failed stream, so the result is an empty
// string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates the file and is flushed and closed at the end of the statement,
// so the bytes are on disk before the next line runs.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Packs through CPackedFile. A failed pack is recorded as a test failure, and the function still
// returns whatever the output string holds.
std::string Packed(const std::string& data) {
    std::string packed;
    EXPECT_TRUE(CPackedFile::Pack(data, packed));
    return packed;
}

// Looks for "&key=", so a parameter that follows '?' directly is never matched, and a missing key
// gives an empty string. For example, target "/download.php?filetype=100&vt=5&mid=x" with key "vt"
// yields "5".
std::string QueryValue(const std::string& request, const std::string& key) {
    const std::string target = RequestTarget(request);
    const size_t start = target.find("&" + key + "=");
    if (start == std::string::npos) {
        return {};
    }
    // Skips the '&', the key and the '=', which is why two is added to the key's length.
    const size_t from = start + key.size() + 2;
    const size_t end = target.find('&', from);
    // With no later '&' the value runs to the end of the target, because a count of npos takes the
    // rest of the string.
    return target.substr(from, end == std::string::npos ? end : end - from);
}

// The value of a text part of a multipart request body.
std::string FormField(const std::string& request, const std::string& name) {
    // The marker is the part's name followed by the blank line that ends its headers. The value
    // runs up to the CRLF that comes before the next boundary.
    const std::string marker = "name=\"" + name + "\"\r\n\r\n";
    const size_t start = request.find(marker);
    if (start == std::string::npos) {
        // An absent field gives "<missing>" rather than an empty string, so the test that expects
        // last_server_md5 to be "" proves the field was sent empty and not left out.
        return "<missing>";
    }
    const size_t from = start + marker.size();
    return request.substr(from, request.find("\r\n--", from) - from);
}

// What the staged server answers: its key-value lines, the content after them, and how far its
// vt lies from the check number plus the shared offset.
struct Staged {
    // Key-value lines ending in CRLF. The handler adds one more CRLF after them before the
    // content.
    std::string lines;
    // Raw bytes sent after the blank line, usually a packed file.
    std::string content;
    // Added to the echoed vt. With 1 the answer carries one more than the task expects.
    int vtDelta = 0;
    int status = 200;  // 0: the connection closes without an answer
};

// The fixture points both the sync server and the notice board at one loopback server. Its handler
// answers from state staged under a mutex. The fixture also creates an account folder for
// orbaccount.ini, sets the login fields and writes kOriginal to the local file.
class SyncTaskTest : public ::testing::Test {
protected:
    SyncTaskTest()
        : m_server([this](LoopbackConnection& connection) {
              std::string request;
              while (connection.ReadRequest(request)) {
                  // A target that starts with "/index.php?" is a notice-board request. It always
                  // gets the notice answer, whatever is staged, and does not consume the staged
                  // answer.
                  if (RequestTarget(request).rfind("/index.php?", 0) == 0) {
                      connection.Send(HttpAnswer(200, NoticeAnswer()));
                      continue;
                  }
                  // The staged answer is copied once per request under the lock, so a Stage
                  // between two runs takes effect on the next request.
                  const Staged staged = StagedNow();
                  if (staged.status == 0) {
                      // Returning ends the handler without sending anything, so the connection
                      // closes unanswered; the tasks report this as -5.
                      return;
                  }
                  if (staged.status != 200) {
                      connection.Send(HttpAnswer(staged.status, "unavailable\n"));
                      continue;
                  }
                  // This takes the vt the task sent in its query. With a request vt of 1000 the
                  // header reads "vt: 1007" when vtDelta is 0 and "vt: 1008" when it is 1.
                  const long long vt = std::stoll(QueryValue(request, "vt"));
                  const std::string header =
                      "vt: " + std::to_string(vt + kVtOffset + staged.vtDelta) + "\r\n";
                  connection.Send(HttpAnswer(200, staged.lines + "\r\n" + staged.content, header));
              }
          }),
          m_cache(Utf16(m_folder.Folder().Path()) + u"/", u"1.0.0.1", u"3.0.0.2", u"nimbo-host") {
        // Both servers use the loopback URL, and the vt offset matches the one the handler adds.
        m_folder.Configure("[Servers]\nSyncServer1=" + m_server.Url("") +
                           "\nNoticeServer=" + m_server.Url("") +
                           "\n[Keys]\nSyncVtOffset=" + std::to_string(kVtOffset) +
                           // The staged server speaks plain HTTP.
                           "\n[Network]\nAllowHttpFallback=1\n");
        // orbaccount.ini lives in this folder. appUserDataPath ends in '/' because the bookkeeping
        // store is built from it.
        fs::create_directories(AccountFolder());
        m_info.orbZid = u"77";
        m_info.qt = u"Q=qq\r\nT=tt";
        m_info.appUserDataPath = Utf16(AccountFolder()) + u"/";
        WriteFile(LocalFile(), kOriginal);
    }

    static std::u16string Utf16(const fs::path& path) { return nimbo::Utf8ToWide(path.string()); }
    fs::path AccountFolder() const { return m_folder.Folder().Path() / "account"; }
    // The local file lies directly in the test folder beside nimbo-config.ini. That is why the
    // scrap check counts every regular file there except the configuration.
    fs::path LocalFile() const { return m_folder.Folder().Path() / "favorites.dat"; }
    // A new store is built on each call, so every Load reads the bookkeeping as it is on disk at
    // that moment.
    CFileSyncStore Store() const { return CFileSyncStore(m_info.appUserDataPath); }

    FileTransferParams Params(int32_t type, int32_t mode = 0) const {
        return FileTransferParams{Utf16(LocalFile()), type, u"1.0", mode};
    }

    // Runs the task to its end; the End event's result.
    intptr_t Run(std::unique_ptr<CTask> task) {
        // Only posts made after this point are searched, so an End event from an earlier run is
        // never returned; -1000 means the run posted no End event.
        const size_t before = m_runner.AllPosted().size();
        m_runner.RunToEnd(std::move(task));
        const std::vector<Posted>& posted = m_runner.AllPosted();
        for (size_t i = before; i < posted.size(); ++i) {
            if (posted[i].isEvent && posted[i].number == m_endEvent) {
                return posted[i].value;
            }
        }
        return -1000;
    }
    intptr_t Download(int32_t type, int32_t mode = 0) {
        // Set before Run, because Run looks for whichever End event m_endEvent names.
        m_endEvent = CTaskDownloadFile::kEventEnd;
        return Run(std::make_unique<CTaskDownloadFile>(
            Params(type, mode), m_info, m_cache,
            TaskEventTemplate{TASKINFO::kNetworkManager, 2000, 0, {}}));
    }
    intptr_t Upload(int32_t type) {
        m_endEvent = CTaskUploadFile::kEventEnd;
        return Run(std::make_unique<CTaskUploadFile>(
            Params(type), m_info, m_cache,
            TaskEventTemplate{TASKINFO::kNetworkManager, 2001, 0, {}}));
    }

    // Builds the usual download answer. For example, result 0 and the MD5 of the packed bytes give
    // "result=0\r\nserver_md5=<md5>\r\n" followed by the packed file.
    void StageDownload(const std::string& packed, const std::string& md5, int result = 0,
                       int vtDelta = 0) {
        Stage({"result=" + std::to_string(result) + "\r\nserver_md5=" + md5 + "\r\n", packed,
               vtDelta});
    }

    // The staged answers are read on the server's connection threads.
    void Stage(Staged staged) {
        // The handler reads m_staged on the server's connection threads, so each write holds the
        // same lock.
        std::lock_guard lock(m_stagedMutex);
        m_staged = std::move(staged);
    }
    Staged StagedNow() const {
        std::lock_guard lock(m_stagedMutex);
        return m_staged;
    }
    void SetNoticeAnswer(std::string answer) {
        std::lock_guard lock(m_stagedMutex);
        m_noticeAnswer = std::move(answer);
    }
    std::string NoticeAnswer() const {
        std::lock_guard lock(m_stagedMutex);
        return m_noticeAnswer;
    }

    // The first server state posted after the first posts; null when none was.
    const CDataCacheInfo::ServerState* ServerStateAfter(size_t first) const {
        const std::vector<Posted>& posted = m_runner.AllPosted();
        for (size_t i = first; i < posted.size(); ++i) {
            if (!posted[i].isEvent && posted[i].number == M::kNotifyServerState) {
                return reinterpret_cast<const CDataCacheInfo::ServerState*>(posted[i].value);
            }
        }
        return nullptr;
    }
    // Counts over every request the server has recorded, so callers compare counts taken before
    // and after a run.
    size_t NoticeRequests() const {
        size_t count = 0;
        for (const std::string& request : m_server.Requests()) {
            count += RequestTarget(request).rfind("/index.php?", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    using Posted = tasks_test::Posted;
    // Members are built in the order they are declared here, so m_folder exists before m_cache
    // uses it. The staged state and the mutex outlive m_server, which is destroyed before them
    // while its handler may still read them.
    tasks_test::ConfiguredFolder m_folder;
    // Mutable so that the const accessors can lock it.
    mutable std::mutex m_stagedMutex;
    Staged m_staged;
    // Only the "favorites" entry is expected to become a notice, at kFavorites with text and flag
    // 0; the expected state holds nothing for "news".
    std::string m_noticeAnswer = R"({"favorites":"维护中","news":"skip"})";
    LoopbackServer m_server;
    CDataCacheInfo m_cache;
    LoginResultInfo m_info;
    TaskRunner m_runner;
    // Set by Download or Upload before each run.
    int32_t m_endEvent = 0;
};

TEST_F(SyncTaskTest, ACorrectDownloadReplacesTheLocalFileAndLeavesNoPackedFile) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "download");
    const std::string packed = Packed("restored favourites\n");
    StageDownload(packed, CDigest::Md5Hex(packed));
    EXPECT_EQ(Download(kOptions), 0);
    EXPECT_EQ(ReadFile(LocalFile()), "restored favourites\n");
    EXPECT_FALSE(fs::exists(LocalFile().string() + ".zip"));
    EXPECT_EQ(m_runner.Find(true, CTaskDownloadFile::kEventEnd)->tag,
              nimbo::Utf8ToWide(CDigest::Md5Hex(packed)));
    EXPECT_EQ(m_runner.Sequence(), (std::vector<std::string>{"e2000", "n501", "e2001"}));
}

// A restored file is its user's alone; a file its user made read-only is not replaced.
TEST_F(SyncTaskTest, ARestoreIsPrivateAndLeavesAReadOnlyFileAlone) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "restore modes");
    const std::string packed = Packed("restored favourites\n");
    StageDownload(packed, CDigest::Md5Hex(packed));
    // A file that nobody may write is refused with -11, and its content and permission bits are
    // left as they were.
    fs::permissions(LocalFile(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Download(kOptions), -11);
    EXPECT_EQ(ReadFile(LocalFile()), kOriginal);
    EXPECT_EQ(fs::status(LocalFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(LocalFile(), fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Download(kOptions), 0);
    EXPECT_EQ(ReadFile(LocalFile()), "restored favourites\n");
    // After a successful restore only the owner's read and write bits remain; the group and others
    // read bits set before are gone.
    EXPECT_EQ(fs::status(LocalFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A restore cut short leaves part of the file beside it; the next one removes what ended
// processes left, and nothing of a writer still running.
TEST_F(SyncTaskTest, ARestoreRemovesWhatAnInterruptedOneLeftBeside) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "leftovers");
    pid_t ended = 999999;
    // Counts down to a pid that has no process. EPERM means a process exists that this test may
    // not signal, so the loop continues until kill fails with ESRCH.
    while (::kill(ended, 0) == 0 || errno != ESRCH) {
        --ended;
    }
    const fs::path folder = LocalFile().parent_path();
    const std::string name = LocalFile().filename().string();
    // Leftovers are named "." + file name + "." + pid + "." + number + ".tmp". Only the one whose
    // pid has no process should be removed; the one naming this process and the one for another
    // file must stay.
    const fs::path left = folder / ("." + name + "." + std::to_string(ended) + ".0.tmp");
    const fs::path running = folder / ("." + name + "." + std::to_string(::getpid()) + ".77.tmp");
    const fs::path other = folder / ".notes.txt.1.0.tmp";
    for (const fs::path& file : {left, running, other}) {
        WriteFile(file, std::string(4096, 'p'));
    }
    const std::string packed = Packed("restored favourites\n");
    StageDownload(packed, CDigest::Md5Hex(packed));
    EXPECT_EQ(Download(kOptions), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
    // These two survive the download and are removed here so they do not outlast the test.
    for (const fs::path& file : {running, other}) {
        fs::remove(file);
    }
}

// Every failed restore leaves the local file byte for byte and no scrap beside it.
TEST_F(SyncTaskTest, AFailedDownloadLeavesTheLocalFileUntouched) {
    struct Case {
        const char* name;
        Staged staged;
        intptr_t result;
    };
    const std::string packed = Packed("restored favourites\n");
    std::string tooLong = packed;
    // The first four bytes hold the unpacked length, least significant byte first. 0x1400001 is
    // 20971521, one byte over 20 MiB (20971520), so the download is refused with -11.
    tooLong[0] = 0x01, tooLong[1] = 0x00, tooLong[2] = 0x40, tooLong[3] = 0x01;  // 0x1400001
    std::string damaged = packed;
    // The MD5 is taken over the damaged bytes, so the MD5 check passes and the failure (-9) comes
    // from unpacking.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x55);
    const auto content = [](const std::string& bytes, const std::string& md5, int result) {
        return Staged{"result=" + std::to_string(result) + "\r\nserver_md5=" + md5 + "\r\n", bytes,
                      0};
    };
    const Case cases[] = {
        {"wrong server_md5", content(packed, std::string(32, 'a'), 0), -8},
        {"no server_md5", {"result=0\r\n", packed, 0}, -8},
        {"length above 20 MiB", content(tooLong, CDigest::Md5Hex(tooLong), 0), -11},
        {"broken stream, result 3", content(damaged, CDigest::Md5Hex(damaged), 3), -9},
        {"empty content, result 3", content("", CDigest::Md5Hex(""), 3), -10},
        {"empty content, result 0", content("", CDigest::Md5Hex(""), 0), 1},
        {"no result line", {"x=1\r\n", "", 0}, -12},
        {"login no longer valid", {"result=-2\r\n", "", 0}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nimbo::test::Watchdog wd(std::chrono::seconds(30), c.name);
        Stage(c.staged);
        EXPECT_EQ(Download(kOptions), c.result);
        EXPECT_EQ(ReadFile(LocalFile()), kOriginal);
        size_t files = 0;
        // Only favorites.dat should remain beside the configuration. A leftover temporary or .zip
        // file would raise the count; the account folder is not a regular file and is not counted.
        for (const auto& entry : fs::directory_iterator(m_folder.Folder().Path())) {
            files +=
                entry.is_regular_file() && entry.path().filename() != "nimbo-config.ini" ? 1 : 0;
        }
        EXPECT_EQ(files, 1u) << "a scrap file beside the local file";
    }
}

// An answer that does not echo the check number did not come from the sync server: a failure
// (-15) for either direction, not the success the server's result would say.
TEST_F(SyncTaskTest, ACheckNumberOffByOneFailsBothDirectionsAndChangesNothing) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "vt");
    const std::string packed = Packed("restored favourites\n");
    // The echoed vt is one too high. The content and its MD5 are correct, so only the check number
    // fails.
    StageDownload(packed, CDigest::Md5Hex(packed), 0, 1);
    EXPECT_EQ(Download(kOptions), -15);
    EXPECT_EQ(ReadFile(LocalFile()), kOriginal);
    Stage({"result=0\r\n", "", 1});
    EXPECT_EQ(Upload(kOptions), -15);
    // The refused upload leaves the bookkeeping as it was: no server MD5 and no upload time.
    const FileSyncRecord record = Store().Load(kOptions);
    EXPECT_TRUE(record.lastServerMd5.empty());
    EXPECT_EQ(record.lastUploadTime, 0);
}

TEST_F(SyncTaskTest, DownloadSendsTheLastServerMd5UnlessTheWholeFileIsAsked) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "mode 5");
    FileSyncRecord record;
    record.lastServerMd5 = u"0123456789abcdef0123456789abcdef";
    // The saved param is appended to the download target after filetype, as the prefix check below
    // shows.
    record.param = u"a=1&b=2";
    ASSERT_TRUE(Store().Save(kOptions, record));
    // A refused login sends no notice-board request, which is why exactly two requests are
    // recorded.
    Stage({"result=-2\r\n", "", 0});
    Download(kOptions);
    Download(kOptions, FileTransferParams::kModeWholeFile);
    const std::vector<std::string> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(FormField(requests[0], "last_server_md5"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(FormField(requests[1], "last_server_md5"), "");
    // The login string is sent as it is, CRLF included.
    EXPECT_EQ(FormField(requests[1], "t"), "Q=qq\r\nT=tt");
    const std::string target = RequestTarget(requests[0]);
    EXPECT_EQ(target.rfind("/download.php?filetype=100&a=1&b=2&module_version=1.0&zid=77&mid=", 0),
              0u)
        << target;
}

TEST_F(SyncTaskTest, AnUploadOfWhatTheServerHoldsSendsNothing) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "unchanged upload");
    // This is the MD5 of the packed local file. Because it equals the last server MD5, the upload
    // ends with 3 without a request; localMd5 is refreshed and the times and error are kept.
    const std::u16string md5 = nimbo::Utf8ToWide(CDigest::Md5Hex(Packed(kOriginal)));
    FileSyncRecord record;
    record.lastServerMd5 = md5;
    record.lastSyncTime = 11;
    record.lastUploadTime = 12;
    ASSERT_TRUE(Store().Save(kOptions, record));
    EXPECT_EQ(Upload(kOptions), 3);
    EXPECT_TRUE(m_server.Requests().empty());
    const FileSyncRecord after = Store().Load(kOptions);
    EXPECT_EQ(after.localMd5, md5);
    EXPECT_EQ(after.lastSyncTime, 11);
    EXPECT_EQ(after.lastUploadTime, 12);
    EXPECT_EQ(after.uploadError, 0);
}

TEST_F(SyncTaskTest, UploadBookkeepingFollowsTheServersResult) {
    struct Case {
        const char* answer;
        intptr_t result;
        bool serverMd5Kept;  // LastServerMd5 becomes LocalMd5
        bool timesSet;
        const char16_t* uploadError;
    };
    // Results 0 and 2 take the local MD5 as the server's, and result 3 sets only the times. -4,
    // like an empty answer (-12), leaves the times at zero and writes no UploadError.
    const Case cases[] = {
        {"result=0\r\n", 0, true, true, u"1"},  {"result=2\r\n", 2, true, true, u"1"},
        {"result=3\r\n", 3, false, true, u"1"}, {"result=-4\r\n", -4, false, false, u""},
        {"", -12, false, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        nimbo::test::Watchdog wd(std::chrono::seconds(30), "upload");
        // Removing orbaccount.ini makes each case start from empty bookkeeping.
        fs::remove(AccountFolder() / "orbaccount.ini");
        Stage({c.answer, "", 0});
        // Taken before the run, so any time the run stores is at least this value, while a time
        // left at zero fails the comparison.
        const long long before = CUnixTime::Now();
        EXPECT_EQ(Upload(kOptions), c.result);
        const FileSyncRecord record = Store().Load(kOptions);
        const std::u16string md5 = nimbo::Utf8ToWide(CDigest::Md5Hex(Packed(kOriginal)));
        EXPECT_EQ(record.localMd5, md5);
        EXPECT_EQ(record.lastServerMd5, c.serverMd5Kept ? md5 : u"");
        EXPECT_EQ(record.lastUploadTime >= before, c.timesSet);
        EXPECT_EQ(record.lastSyncTime >= before, c.timesSet);
        // UploadError is read straight from the ini; the empty default means the key was not
        // written.
        char16_t uploadError[8] = {};
        GetPrivateProfileStringW(u"100", u"UploadError", u"", uploadError, 8,
                                 Store().FilePath().c_str());
        EXPECT_EQ(std::u16string(uploadError), c.uploadError);
    }
}

TEST_F(SyncTaskTest, AnUploadSendsThePackedFileWithItsMd5AndSize) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "upload request");
    // The msg, uctitle and ucurl lines are expected to come back in the posted server state as the
    // category's notice text, text1 and text2.
    Stage({"result=0\r\nmsg=备份成功\r\nuctitle=提示\r\nucurl=https://orb.example/\r\n", "", 0});
    EXPECT_EQ(Upload(kOptions), 0);
    const std::string request = m_server.Requests().at(0);
    const std::string packed = Packed(kOriginal);
    // filesize goes in the query and equals the packed size, not the size of the local file.
    EXPECT_EQ(QueryValue(request, "filesize"), std::to_string(packed.size()));
    EXPECT_EQ(FormField(request, "local_md5"), CDigest::Md5Hex(packed));
    EXPECT_NE(request.find("name=\"data\""), std::string::npos);
    EXPECT_NE(request.find(packed), std::string::npos);
    const Posted* notice = m_runner.Find(false, M::kNotifyServerState);
    ASSERT_NE(notice, nullptr);
    const auto* state = reinterpret_cast<const CDataCacheInfo::ServerState*>(notice->value);
    EXPECT_EQ(state->text1, u"提示");
    EXPECT_EQ(state->text2, u"https://orb.example/");
    EXPECT_EQ(state->notices.at(kOptions).text, u"备份成功");
}

TEST_F(SyncTaskTest, ALostLoginCancelsTheWaitingTasks) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "lost login");
    Stage({"result=-2\r\n", "", 0});
    EXPECT_EQ(Upload(kOptions), -2);
    // A lost login posts a cancel-all notification and no server state.
    EXPECT_NE(m_runner.Find(false, CWorkerThread::kNotifyCancelAll), nullptr);
    EXPECT_EQ(m_runner.Find(false, M::kNotifyServerState), nullptr);
}

// An exchange that failed on the way (-5) or at the server (-1) asks the notice board, and the
// application hears its notices; a blocked category gets an empty message and asks nothing.
TEST_F(SyncTaskTest, AFailedExchangeAsksTheNoticeBoardUnlessTheCategoryIsBlocked) {
    struct Case {
        const char* name;
        bool upload;
        int status;
        bool blocked;
        intptr_t result;
    };
    const Case cases[] = {
        {"download answered 503", false, 503, false, -1},
        {"download closed unanswered", false, 0, false, -5},
        {"upload answered 503", true, 503, false, -1},
        {"upload closed unanswered", true, 0, false, -5},
        {"upload of a blocked category answered 503", true, 503, true, -1},
        {"upload of a blocked category closed unanswered", true, 0, true, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nimbo::test::Watchdog wd(std::chrono::seconds(30), c.name);
        // A blocked category is one whose entry has empty text and a flag of 1.
        CDataCacheInfo::ServerState blocked;
        if (c.blocked) {
            blocked.notices[kOptions] = {u"", 1};
        }
        m_cache.SetServerState(blocked);
        // No lines and no content; the status is either 503 or 0, and 0 closes the connection
        // unanswered.
        Stage({"", "", 0, c.status});
        const size_t asked = NoticeRequests();
        const size_t posted = m_runner.AllPosted().size();
        EXPECT_EQ(c.upload ? Upload(kOptions) : Download(kOptions), c.result);
        // A blocked category sends no notice-board request, yet a server state is still posted; it
        // is an empty default state.
        EXPECT_EQ(NoticeRequests() - asked, c.blocked ? 0u : 1u);
        const CDataCacheInfo::ServerState* state = ServerStateAfter(posted);
        ASSERT_NE(state, nullptr);
        CDataCacheInfo::ServerState expected;
        if (!c.blocked) {
            expected.notices[kFavorites] = {u"维护中", 0};
        }
        EXPECT_EQ(*state, expected);
        EXPECT_EQ(ReadFile(LocalFile()), kOriginal);
    }
}

TEST_F(SyncTaskTest, AFailedExchangeWithoutANoticeBoardPostsNoAnswer) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "notice board down");
    // An empty notice answer leads to a posted state with noAnswer set to 1 and no notices.
    SetNoticeAnswer("");
    Stage({"", "", 0, 503});
    EXPECT_EQ(Download(kOptions), -1);
    const CDataCacheInfo::ServerState* state = ServerStateAfter(0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->noAnswer, 1);
    EXPECT_TRUE(state->notices.empty());
}

TEST_F(SyncTaskTest, NoLoginOrNoAccountSendsNothing) {
    nimbo::test::Watchdog wd(std::chrono::seconds(30), "no login");
    // Without a login string both directions end with 4; without a zid they end with -2. In
    // neither case is a request sent.
    m_info.qt.clear();
    EXPECT_EQ(Upload(kOptions), 4);
    EXPECT_EQ(Download(kOptions), 4);
    m_info.qt = u"Q=qq\r\nT=tt";
    m_info.orbZid.clear();
    EXPECT_EQ(Upload(kOptions), -2);
    EXPECT_EQ(Download(kOptions), -2);
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(ReadFile(LocalFile()), kOriginal);
}

TEST(FileSyncStoreTest, ParamIsKeptPercentEncoded) {
    tasks_test::ConfiguredFolder folder;
    const std::u16string path = nimbo::Utf8ToWide(folder.Folder().Str()) + u"/";
    const CFileSyncStore store(path);
    FileSyncRecord record;
    record.param = u"a=1&b=2";
    ASSERT_TRUE(store.Save(5, record));
    char16_t stored[64] = {};
    GetPrivateProfileStringW(u"5", u"param", u"", stored, 64, store.FilePath().c_str());
    // '=' and '&' are stored as %3D and %26, and Load decodes them back.
    EXPECT_EQ(std::u16string(stored), u"a%3D1%26b%3D2");
    EXPECT_EQ(store.Load(5).param, u"a=1&b=2");
    const std::pair<const char*, const char*> decoded[] = {
        {"%4", ""}, {"x+y", "x y"}, {"ab%3", "ab"}, {"%2B%41", "+A"}, {"%zz", "%zz"}};
    for (const auto& [text, plain] : decoded) {
        EXPECT_EQ(CFileSyncStore::DecodeParam(text), plain) << text;
    }
}

TEST(FileSyncStoreTest, LocalMd5ChecksAndUploadRecords) {
    tasks_test::ConfiguredFolder folder;
    const std::u16string path = nimbo::Utf8ToWide(folder.Folder().Str()) + u"/";
    const fs::path data = folder.Folder().Path() / "options.ini";
    const std::u16string dataPath = nimbo::Utf8ToWide(data.string());
    const CFileSyncStore store(path);
    WriteFile(data, "[General]\nHome=1\n");
    // Stays 0 until UpdateByLocalMd5 has stored the MD5 of the current content, and turns 0 again
    // after the content changes or when the file is missing.
    EXPECT_EQ(store.ValidByLocalMd5(100, dataPath), 0);
    store.UpdateByLocalMd5(100, dataPath);
    EXPECT_EQ(store.ValidByLocalMd5(100, dataPath), 1);
    WriteFile(data, "[General]\nHome=2\n");
    EXPECT_EQ(store.ValidByLocalMd5(100, dataPath), 0);
    EXPECT_EQ(store.ValidByLocalMd5(100, path + u"missing"), 0);

    FileSyncRecord record;
    record.lastServerMd5 = u"old";
    record.lastSyncTime = 5;
    record.lastUploadTime = 6;
    ASSERT_TRUE(store.Save(100, record));
    const std::u16string md5 = u"new";
    // With false nothing in the record changes. With true the MD5 becomes lastServerMd5, the
    // upload time moves forward and UploadError becomes 1.
    store.RecordUpload(100, false, &md5);
    FileSyncRecord after = store.Load(100);
    EXPECT_EQ(after.lastServerMd5, u"old");
    EXPECT_EQ(after.lastSyncTime, 5);
    EXPECT_EQ(after.lastUploadTime, 6);
    EXPECT_EQ(after.uploadError, 0);
    store.RecordUpload(100, true, &md5);
    after = store.Load(100);
    EXPECT_EQ(after.lastServerMd5, u"new");
    EXPECT_GT(after.lastUploadTime, 6);
    EXPECT_EQ(after.uploadError, 1);
}

TEST(PackedFileTest, PackedFilesRoundTripAndRefuseWhatTheyCannotHold) {
    const std::string data(100000, 'x');
    const std::string packed = Packed(data);
    // The first four bytes hold the unpacked length, least significant byte first: 100000 is
    // 0x000186A0, giving A0 86 01 00.
    EXPECT_EQ(packed.substr(0, 4), std::string("\xA0\x86\x01\x00", 4));
    std::string unpacked;
    EXPECT_TRUE(CPackedFile::Unpack(packed, unpacked));
    EXPECT_EQ(unpacked, data);
    EXPECT_TRUE(CPackedFile::Unpack(Packed(""), unpacked));
    EXPECT_EQ(unpacked, "");
    // A stream three bytes short, a length one too large and a three-byte input are all refused,
    // while empty content round-trips.
    std::string shortStream = packed.substr(0, packed.size() - 3);
    EXPECT_FALSE(CPackedFile::Unpack(shortStream, unpacked));
    std::string wrongLength = packed;
    wrongLength[0] = static_cast<char>(wrongLength[0] + 1);
    EXPECT_FALSE(CPackedFile::Unpack(wrongLength, unpacked));
    EXPECT_FALSE(CPackedFile::Unpack("abc", unpacked));
}

}  // namespace
