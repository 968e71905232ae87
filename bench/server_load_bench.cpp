// A load generator for orb-server: many clients at once, each with an account of its own, logging
// in over HTTPS, backing up a packed file of its own (upload.php) and restoring it
// (download.php), round after round. Reports the throughput of requests and the latency of each
// kind (median, 99th percentile, worst); a request that fails or a restore that does not give back
// the bytes just backed up counts as lost. Afterwards the store is checked: each account keeps at
// most ten versions, the newest being the last one its client sent.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CurlHolders.h"
#include "Database.h"
#include "PasswordHash.h"
#include "ServerProcess.h"
#include "SignedLogin.h"
#include "TempDir.h"

namespace {

using nimbo::test::AppendToString;
using nimbo::test::CurlHandle;
using nimbo::test::MimeHandle;

using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "load secret 9";
constexpr int kCategory = 2;
constexpr int kRounds = 4;
constexpr size_t kFileBytes = 64 * 1024;

std::string Email(int client) {
    return "load" + std::to_string(client) + "@example.test";
}

// The 4-byte length and the zlib stream, as the plug-in packs a backup file.
std::string Packed(const std::string& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string packed(4 + length, '\0');
    for (int i = 0; i < 4; ++i)
        packed[i] = static_cast<char>((data.size() >> (8 * i)) & 0xff);
    compress(reinterpret_cast<Bytef*>(packed.data() + 4), &length,
             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    packed.resize(4 + length);
    return packed;
}

// The server with one account per client it may see; made once for the whole run.
struct LoadWorld {
    static constexpr int kMostClients = 32;

    LoadWorld() {
        orb::Database store;
        orb::PasswordHash hash;
        if (!store.Open(data.Str()) ||
            !orb::PasswordHasher::Hash(orb::PasswordHasher::Md5Hex(kPassword), hash))
            return;
        for (int client = 0; client < kMostClients; ++client) {
            store.AddAccount(Email(client), hash);
            zids.push_back(store.FindAccount(Email(client))->zid);
        }
        // Every client logs in from loopback, far more often than one client may.
        std::ofstream(data.Path() / "orb-server.ini", std::ios::app)
            << "[Limits]\nLoginsPerMinute=0\n";
        server = std::make_unique<orb::test::ServerProcess>(data.Str());
        caFile = (data.Path() / "ca.pem").string();
    }

    std::string Base() const { return "https://127.0.0.1:" + std::to_string(server->HttpsPort()); }

    nimbo::test::TempDir data;
    std::unique_ptr<orb::test::ServerProcess> server;
    std::vector<int64_t> zids;
    std::string caFile;
};

LoadWorld& World() {
    static LoadWorld world;
    return world;
}

// The latencies of one kind of request, from every client.
struct Latencies {
    void Add(Clock::duration took) {
        std::lock_guard<std::mutex> lock(mutex);
        seconds.push_back(std::chrono::duration<double>(took).count());
    }
    // The q-quantile in milliseconds.
    double Quantile(double q) {
        std::lock_guard<std::mutex> lock(mutex);
        if (seconds.empty())
            return 0;
        std::sort(seconds.begin(), seconds.end());
        const size_t index = std::min(seconds.size() - 1, static_cast<size_t>(q * seconds.size()));
        return seconds[index] * 1000;
    }

    std::mutex mutex;
    std::vector<double> seconds;
};

struct Tally {
    Latencies login;
    Latencies upload;
    Latencies download;
    std::atomic<int> requests{0};
    std::atomic<int> lost{0};
};

// One client: an account, its own kept-alive HTTPS connection, its cookies once logged in.
class LoadClient {
public:
    LoadClient(int index, Tally& tally) : m_index(index), m_tally(tally) {
        curl_easy_setopt(m_curl.get(), CURLOPT_CAINFO, World().caFile.c_str());
        curl_easy_setopt(m_curl.get(), CURLOPT_NOPROXY, "*");
        curl_easy_setopt(m_curl.get(), CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(m_curl.get(), CURLOPT_WRITEFUNCTION, AppendToString);
        curl_easy_setopt(m_curl.get(), CURLOPT_HEADERFUNCTION, AppendToString);
    }

    // Login, backup and restore, kRounds times; the file differs in every round.
    void Run(int run) {
        for (int round = 0; round < kRounds; ++round) {
            std::string file(kFileBytes, ' ');
            const std::string mark = std::to_string(m_index) + "/" + std::to_string(run) + "/" +
                                     std::to_string(round) + "\n";
            file.replace(0, mark.size(), mark);
            const std::string packed = Packed(file);
            if (!Login() || !Upload(packed) || !Download(packed))
                ++m_tally.lost;
        }
    }

    const std::string& LastMd5() const { return m_lastMd5; }

private:
    // Performs the request; the body and headers of a 200 answer, false otherwise.
    bool Perform(Latencies& latencies) {
        m_body.clear();
        m_headers.clear();
        curl_easy_setopt(m_curl.get(), CURLOPT_WRITEDATA, &m_body);
        curl_easy_setopt(m_curl.get(), CURLOPT_HEADERDATA, &m_headers);
        const auto start = Clock::now();
        long status = 0;
        const bool answered =
            curl_easy_perform(m_curl.get()) == CURLE_OK &&
            curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
            status == 200;
        latencies.Add(Clock::now() - start);
        ++m_tally.requests;
        return answered;
    }

    // The value of the first "Set-Cookie: name=" header, up to its ";".
    std::string Cookie(const std::string& name) const {
        const std::string start = "Set-Cookie: " + name + "=";
        const size_t from = m_headers.find(start);
        if (from == std::string::npos)
            return {};
        const size_t begin = from + start.size();
        return m_headers.substr(begin, m_headers.find_first_of(";\r", begin) - begin);
    }

    bool Login() {
        const std::string url =
            World().Base() + "/intf.php?" + SignedLoginQuery(Email(m_index), kPassword);
        curl_easy_setopt(m_curl.get(), CURLOPT_MIMEPOST, nullptr);
        curl_easy_setopt(m_curl.get(), CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_curl.get(), CURLOPT_URL, url.c_str());
        if (!Perform(m_tally.login) || m_body.find("\"errno\":0") == std::string::npos)
            return false;
        m_qt = "Q=" + Cookie("Q") + "\r\nT=" + Cookie("T");
        return m_qt.size() > 8;
    }

    std::string SyncUrl(const char* page, const std::string& size) {
        return World().Base() + "/" + page + "?filetype=" + std::to_string(kCategory) + size +
               "&module_version=1.0&zid=" + std::to_string(World().zids[m_index]) +
               "&vt=" + std::to_string(++m_checkNumber);
    }

    void AddField(curl_mime* mime, const char* name, const std::string& value) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, name);
        curl_mime_data(part, value.data(), value.size());
    }

    bool Upload(const std::string& packed) {
        const std::string md5 = orb::PasswordHasher::Md5Hex(packed);
        MimeHandle mime(curl_mime_init(m_curl.get()));
        AddField(mime.get(), "t", m_qt);
        AddField(mime.get(), "local_md5", md5);
        AddField(mime.get(), "last_server_md5", m_lastMd5);
        curl_mimepart* data = curl_mime_addpart(mime.get());
        curl_mime_name(data, "data");
        curl_mime_filename(data, "data");
        curl_mime_data(data, packed.data(), packed.size());
        const std::string url = SyncUrl("upload.php", "&filesize=" + std::to_string(packed.size()));
        curl_easy_setopt(m_curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl.get(), CURLOPT_MIMEPOST, mime.get());
        // 2: taken over a copy this client had not seen (an earlier run's).
        if (!Perform(m_tally.upload) || (m_body != "result=0\r\n" && m_body != "result=2\r\n"))
            return false;
        m_lastMd5 = md5;
        return true;
    }

    // The server's copy must be exactly the bytes just backed up.
    bool Download(const std::string& packed) {
        MimeHandle mime(curl_mime_init(m_curl.get()));
        AddField(mime.get(), "t", m_qt);
        AddField(mime.get(), "last_server_md5", "");
        const std::string url = SyncUrl("download.php", "");
        curl_easy_setopt(m_curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl.get(), CURLOPT_MIMEPOST, mime.get());
        const bool answered = Perform(m_tally.download);
        curl_easy_setopt(m_curl.get(), CURLOPT_MIMEPOST, nullptr);
        return answered && m_body == "result=0\r\nserver_md5=" + m_lastMd5 + "\r\n\r\n" + packed;
    }

    int m_index;
    Tally& m_tally;
    CurlHandle m_curl{curl_easy_init()};
    std::string m_body;
    std::string m_headers;
    std::string m_qt;
    std::string m_lastMd5;
    int m_checkNumber = 0;
};

// Each account keeps at most its last ten versions, the newest being what its client sent last;
// the number of accounts for which that is not so.
int InconsistentAccounts(const std::vector<std::unique_ptr<LoadClient>>& clients) {
    orb::Database store;
    if (!store.Open(World().data.Str()))
        return static_cast<int>(clients.size());
    int wrong = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const std::vector<orb::SyncVersion> versions =
            store.SyncVersions(World().zids[i], kCategory);
        const bool newestIsLast =
            !versions.empty() &&
            std::max_element(versions.begin(), versions.end(), [](const auto& a, const auto& b) {
                return a.id < b.id;
            })->md5 == clients[i]->LastMd5();
        if (versions.size() > 10 || !newestIsLast)
            ++wrong;
    }
    return wrong;
}

// range(0) clients at once, each running kRounds rounds of login, backup and restore.
void BM_LoginBackupRestore(benchmark::State& state) {
    const int clientCount = static_cast<int>(state.range(0));
    if (!World().server || !World().server->Running()) {
        state.SkipWithError("the server did not start");
        return;
    }
    Tally tally;
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < clientCount; ++i)
        clients.push_back(std::make_unique<LoadClient>(i, tally));
    int run = 0;
    for (auto _ : state) {
        ++run;
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (auto& client : clients)
            threads.emplace_back([&client, run] { client->Run(run); });
        for (std::thread& thread : threads)
            thread.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(tally.requests.load());
    state.counters["lost"] = tally.lost.load();
    state.counters["inconsistent"] = InconsistentAccounts(clients);
    for (auto& [name, latencies] : {std::pair<const char*, Latencies*>{"login", &tally.login},
                                    {"upload", &tally.upload},
                                    {"download", &tally.download}}) {
        state.counters[std::string(name) + "_p50_ms"] = latencies->Quantile(0.5);
        state.counters[std::string(name) + "_p99_ms"] = latencies->Quantile(0.99);
        state.counters[std::string(name) + "_max_ms"] = latencies->Quantile(1.0);
    }
}
BENCHMARK(BM_LoginBackupRestore)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(8)
    ->Arg(LoadWorld::kMostClients)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
