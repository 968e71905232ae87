// A whole 5 MiB backup and restore through the plug-in's transfer tasks (pack, MD5, upload with
// its check number and bookkeeping; download, MD5 check, unpack and atomic replace) against
// orb-server on loopback over HTTPS, beside the same compress, POST, GET and uncompress made with
// bare zlib and libcurl in the same run. Each iteration changes the file first (untimed), so that
// both sides really send it. The counters give the share of each step in the time of its side.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "BackgroundManager.h"
#include "BenchFavourites.h"
#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "common/Digest.h"
#include "dispatch/MsgWnd.h"
#include "dispatch/WorkerThread.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"
#include "tasks/LoginTaskRecord.h"
#include "tasks/TaskDownloadFile.h"
#include "tasks/TaskLogin.h"
#include "tasks/TaskUploadFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The one account for the whole run: the server is given it by adduser before it starts, the login
// task signs in as it, and both benchmarks then send under its zid.
constexpr const char* kEmail = "bench@example.test";
// Piped to adduser on its standard input with a newline after it, and wrapped in CSecretText for
// the login task.
constexpr const char* kPassword = "bench secret 4";
// Every iteration moves the file both ways, so the bytes processed count it twice.
constexpr size_t kFileBytes = 5 * 1024 * 1024;
// The file type given to the tasks; the bare requests send the same value as filetype=2.
constexpr int32_t kFavorites = 2;

// Seconds as a double, so that the share counters can be summed and divided.
double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The server, a worker with its owner window, and a logged-in account, for the whole run.
class TransferWorld : private CMsgWnd::IHandler {
public:
    // The order matters: NIMBO_APPDATA is set before anything reads it, the account exists before
    // the server starts, and the server gets the config path before ConfigFileManager loads it.
    // The window is created before the worker, which takes its handle.
    TransferWorld() : m_window(this) {
        ::setenv("NIMBO_APPDATA", appData.Str().c_str(), 1);
        fs::create_directories(appData.Path() / "nimbo" / "apps" / "logs");
        fs::create_directories(appData.Path() / "account");
        orb::test::RunServerCommand({"adduser", "--data", serverData.Str(), kEmail},
                                    std::string(kPassword) + "\n");
        const std::string config = (appData.Path() / "nimbo" / "nimbo-config.ini").string();
        server = std::make_unique<orb::test::ServerProcess>(
            serverData.Str(), std::vector<std::string>{"--client-config", config});
        ConfigFileManager::Instance().Load(nimbo::Utf8ToWide(config));
        m_window.Create(CMsgWnd::MakeUniqueClassName());
        m_worker = std::make_unique<CWorkerThread>(m_window.GetHwnd());
        m_worker->Start();
        auto record = std::make_unique<LoginTaskRecord>();
        record->loginInfo.userName = nimbo::Utf8ToWide(kEmail);
        record->password = CSecretText(nimbo::Utf8ToWide(kPassword));
        m_worker->Enqueue(std::make_unique<CTaskLogin>(std::move(record)));
        // If no login result comes, Pump gives up after 60 s with qt still empty, and each
        // benchmark then skips with "the login failed".
        Pump([this] { return !info.qt.empty() || m_loginFailed; });
        // Set only after the login, because OnMessage replaces info wholesale with the record's
        // loginInfo.
        info.appUserDataPath = nimbo::Utf8ToWide((appData.Path() / "account").string()) + u"/";
        file = appData.Path() / "profile-favorites.txt";
        data = BenchFavourites(kFileBytes);
    }
    ~TransferWorld() {
        // The worker is stopped, with no time limit, before the window it was given is destroyed.
        m_worker->Stop(INFINITE);
        m_window.Destroy();
    }

    // Runs the task and serves the window until its End event; the event's result.
    intptr_t Run(std::unique_ptr<CTask> task, int32_t endEvent) {
        // Cleared before the task is queued, so a WM_TASK_DONE from this task is the only thing
        // that can end the Pump below.
        m_ended = false;
        m_endEvent = endEvent;
        m_worker->Enqueue(std::move(task));
        Pump([this] { return m_ended; });
        return m_result;
    }

    // Each iteration's file differs in its first line, across the runs the library makes of a
    // benchmark too, so the server never holds it already.
    void ChangeFile() {
        // m_changes only grows, so the overwritten prefix differs every time; for example the 9th
        // change writes "9\n" over two bytes and the 10th writes "10\n" over three.
        const std::string mark = std::to_string(++m_changes) + "\n";
        data.replace(0, mark.size(), mark);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << data;
    }

    nimbo::test::TempDir appData;
    nimbo::test::TempDir serverData;
    std::unique_ptr<orb::test::ServerProcess> server;
    // One cache object shared by every upload and download task of the run.
    CDataCacheInfo cache{u"/nonexistent/", u"1.0.0.1", u"3.0.0.2", u"nimbo-host"};
    LoginResultInfo info;
    fs::path file;
    std::string data;

private:
    // Waits up to 50 ms for queue input, drains every waiting message, then checks done again; it
    // returns once done holds or 60 s have passed.
    static void Pump(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!done() && Clock::now() < deadline) {
            nimbo::WaitForQueueInput(50);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
        }
    }

    int OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TASK_DONE) {
            // Owned and freed here for every finished task, not only the one Run waits for; only a
            // matching event sets the result.
            const std::unique_ptr<TASKINFO> task(reinterpret_cast<TASKINFO*>(wParam));
            if (task->event == m_endEvent) {
                m_result = lParam;
                m_ended = true;
            }
            return 1;
        }
        // Messages other than the two task messages are not handled and return 0.
        if (message != WM_TASK_NOTIFY) {
            return 0;
        }
        // The predicate Pump waits on in the constructor turns true here: on an error code, or
        // once the copied info holds a qt.
        if (wParam == CBackgroundManager::kNotifyLoginResult) {
            const std::unique_ptr<LoginTaskRecord> record(
                reinterpret_cast<LoginTaskRecord*>(lParam));
            m_loginFailed = record->loginInfo.errorCode != 0;
            info = record->loginInfo;
        } else if (wParam == CBackgroundManager::kNotifyServerState) {
            // Server-state notices are freed unread; other notifications leave their lParam
            // untouched.
            delete reinterpret_cast<CDataCacheInfo::ServerState*>(lParam);
        }
        return 1;
    }

    CMsgWnd m_window;
    std::unique_ptr<CWorkerThread> m_worker;
    int64_t m_changes = 0;
    bool m_loginFailed = false;
    bool m_ended = false;
    int32_t m_endEvent = 0;
    intptr_t m_result = 0;
};

// A function-local static, built on the first benchmark call before its timed loop, so the server
// start and login happen once per process and both benchmarks share them.
TransferWorld& World() {
    static TransferWorld world;
    return world;
}

void BM_BackupRestoreThroughPlugin(benchmark::State& state) {
    TransferWorld& world = World();
    if (world.info.qt.empty()) {
        state.SkipWithError("the login failed");
        return;
    }
    const FileTransferParams upload{nimbo::Utf8ToWide(world.file.string()), kFavorites, u"1.0", 0};
    // The download copies the upload's path, type and version and changes only the mode.
    FileTransferParams download = upload;
    download.mode = FileTransferParams::kModeWholeFile;
    double uploading = 0;
    double downloading = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.ChangeFile();
        state.ResumeTiming();
        // middle splits each iteration into its upload and download parts, which add up across
        // iterations for the share counters.
        const auto start = Clock::now();
        const intptr_t sent =
            world.Run(std::make_unique<CTaskUploadFile>(
                          upload, world.info, world.cache,
                          TaskEventTemplate{TASKINFO::kNetworkManager, 2001, 0, {}}),
                      CTaskUploadFile::kEventEnd);
        const auto middle = Clock::now();
        const intptr_t restored =
            world.Run(std::make_unique<CTaskDownloadFile>(
                          download, world.info, world.cache,
                          TaskEventTemplate{TASKINFO::kNetworkManager, 2000, 0, {}}),
                      CTaskDownloadFile::kEventEnd);
        uploading += Seconds(middle - start);
        downloading += Seconds(Clock::now() - middle);
        // 2: taken over the other side's copy, which the task had not seen.
        if ((sent != 0 && sent != 2) || restored != 0) {
            state.SkipWithError("a transfer failed");
            break;
        }
    }
    // With no timed iteration both shares stay 0 instead of dividing by zero.
    const double total = uploading + downloading;
    state.counters["upload_share"] = total > 0 ? uploading / total : 0;
    state.counters["download_share"] = total > 0 ? downloading / total : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes * 2));
}

// Appends every chunk libcurl delivers; returning the full size*count tells it all was taken.
size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

void AddPart(curl_mime* mime, const char* name, const std::string& data, bool file) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, name);
    curl_mime_data(part, data.data(), data.size());
    if (file) {
        // A filename makes this part a file upload, as the last field of the upload form is sent.
        curl_mime_filename(part, "data");
    }
}

// One POST of a multipart form; the body of a 200 answer, or empty.
std::string Post(const std::string& url, const std::string& caFile,
                 const std::vector<std::pair<const char*, std::string>>& fields, bool lastIsFile) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    // Declared after curl, so it is freed before the handle it was made from.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl.get()));
    for (size_t i = 0; i < fields.size(); ++i) {
        AddPart(mime.get(), fields[i].first, fields[i].second,
                lastIsFile && i + 1 == fields.size());
    }
    std::string body;
    // An empty Expect header stops libcurl from asking for 100-continue before a large body; the
    // list is freed only after the perform that uses it.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    // Without a configured CA file, libcurl's default certificate store is used.
    if (!caFile.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
    }
    long status = 0;
    const CURLcode result = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    // A transport error or any status but 200 gives an empty string, which fails the caller's
    // result= checks.
    return result == CURLE_OK && status == 200 ? body : std::string();
}

void BM_BackupRestoreBare(benchmark::State& state) {
    TransferWorld& world = World();
    if (world.info.qt.empty()) {
        state.SkipWithError("the login failed");
        return;
    }
    const ConfigFileManager& config = ConfigFileManager::Instance();
    const std::string caFile = nimbo::WideToUtf8(config.CaFile());
    const std::string server = nimbo::WideToUtf8(config.SyncServers().front());
    const std::string zid = nimbo::WideToUtf8(world.info.orbZid);
    const std::string qt = nimbo::WideToUtf8(world.info.qt);
    double compressing = 0, posting = 0, getting = 0, uncompressing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.ChangeFile();
        state.ResumeTiming();
        const auto start = Clock::now();
        std::ifstream in(world.file, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string data = read.str();
        uLongf length = compressBound(static_cast<uLong>(data.size()));
        // Four little-endian bytes of the original size come before the zlib stream; 5,242,880
        // bytes is 0x500000, written as 00 00 50 00.
        std::string packed(4 + length, '\0');
        for (int i = 0; i < 4; ++i) {
            packed[i] = static_cast<char>((data.size() >> (8 * i)) & 0xff);
        }
        compress(reinterpret_cast<Bytef*>(packed.data() + 4), &length,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
        // compress wrote the real compressed length back into length, so the spare room
        // compressBound reserved is cut off.
        packed.resize(4 + length);
        // The MD5 covers the packed bytes, size prefix included, as local_md5 sends it.
        const std::string md5 = CDigest::Md5Hex(packed);
        const auto compressed = Clock::now();
        // filesize is the packed size; last_server_md5 is sent empty, and the packed data goes
        // last as the file part.
        const std::string sent =
            Post(server + "/upload.php?filetype=2&filesize=" + std::to_string(packed.size()) +
                     "&module_version=1.0&zid=" + zid + "&vt=1",
                 caFile, {{"local_md5", md5}, {"last_server_md5", ""}, {"t", qt}, {"data", packed}},
                 true);
        const auto posted = Clock::now();
        const std::string answer =
            Post(server + "/download.php?filetype=2&module_version=1.0&zid=" + zid + "&vt=1",
                 caFile, {{"last_server_md5", ""}, {"t", qt}}, false);
        const auto got = Clock::now();
        // The body is read after its first blank line; content + 8 skips the four separator bytes
        // and four more, the length of the prefix the upload put before the zlib stream.
        const size_t content = answer.find("\r\n\r\n");
        std::string restored(data.size(), '\0');
        // The buffer holds exactly the original size; a larger restored stream makes uncompress
        // fail, so unpacked is false.
        uLongf restoredLength = restored.size();
        const bool unpacked =
            content != std::string::npos &&
            uncompress(reinterpret_cast<Bytef*>(restored.data()), &restoredLength,
                       reinterpret_cast<const Bytef*>(answer.data() + content + 8),
                       static_cast<uLong>(answer.size() - content - 8)) == Z_OK;
        const auto done = Clock::now();
        compressing += Seconds(compressed - start);
        posting += Seconds(posted - compressed);
        getting += Seconds(got - posted);
        uncompressing += Seconds(done - got);
        // The upload's answer must begin with result=0 or result=2, and the restored bytes must
        // match what was sent byte for byte.
        if ((sent.rfind("result=0", 0) != 0 && sent.rfind("result=2", 0) != 0) || !unpacked ||
            restored != data) {
            state.SkipWithError("a bare exchange failed");
            break;
        }
    }
    const double total = compressing + posting + getting + uncompressing;
    // Shares are reported only after some timed time, so a first-iteration failure leaves no
    // counters.
    if (total > 0) {
        state.counters["compress_share"] = compressing / total;
        state.counters["post_share"] = posting / total;
        state.counters["get_share"] = getting / total;
        state.counters["uncompress_share"] = uncompressing / total;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes * 2));
}

// Registered first, so it runs first and builds the shared world; each side runs for at least 3 s.
BENCHMARK(BM_BackupRestoreBare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BackupRestoreThroughPlugin)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
