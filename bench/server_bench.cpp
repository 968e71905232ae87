// orb-server under load: plain requests from one client beside many clients at once (each on its
// own kept-alive connection, while idle connections hold their places as well), and a wrong
// password of a known account beside a login of an unknown user name, which must cost as much.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CurlHolders.h"
#include "Database.h"
#include "PasswordHash.h"
#include "ServerProcess.h"
#include "SignedLogin.h"
#include "TempDir.h"

namespace {

using nimbo::test::CurlHandle;

constexpr const char* kEmail = "bench@example.test";
constexpr const char* kPassword = "bench secret 4";
// Connections that only hold a place, as browsers and scanners leave them.
constexpr int kIdleConnections = 12;

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Makes the request; true when it was answered with 200.
bool Answered(CURL* curl) {
    long status = 0;
    return curl_easy_perform(curl) == CURLE_OK &&
           curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

struct ServerWorld {
    ServerWorld() {
        orb::test::RunServerCommand({"adduser", "--data", data.Str(), kEmail},
                                    std::string(kPassword) + "\n");
        // The benchmark logs in far more often, and holds more connections, than one client may.
        std::ofstream(data.Path() / "orb-server.ini", std::ios::app)
            << "[Limits]\nLoginsPerMinute=0\n[Network]\nConnectionsPerAddress=0\n";
        server = std::make_unique<orb::test::ServerProcess>(data.Str());
        for (int i = 0; i < kIdleConnections; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(server->HttpPort()));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            idle.push_back(fd);
        }
    }
    ~ServerWorld() {
        for (const int fd : idle)
            ::close(fd);
    }

    nimbo::test::TempDir data;
    std::unique_ptr<orb::test::ServerProcess> server;
    std::vector<int> idle;
};

ServerWorld& World() {
    static ServerWorld world;
    return world;
}

// One client per benchmark thread, each on its own kept-alive connection.
void BM_NetTestRequests(benchmark::State& state) {
    const std::string url =
        "http://127.0.0.1:" + std::to_string(World().server->HttpPort()) + "/nettest.txt";
    CurlHandle curl(curl_easy_init());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    for (auto _ : state) {
        if (!Answered(curl.get())) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetTestRequests)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();

// A signed login query as a client builds it.
std::string LoginUrl(const std::string& userName, const std::string& password) {
    return "https://127.0.0.1:" + std::to_string(World().server->HttpsPort()) + "/intf.php?" +
           SignedLoginQuery(userName, password);
}

// Each login on one kept-alive HTTPS connection; range(0) 1: the known account with a wrong
// password (its count of failures cleared between logins, untimed, so that no picture code is
// demanded), 0: a user name that has no account (a new one each time, for the same reason).
void BM_WrongLogin(benchmark::State& state) {
    const bool known = state.range(0) == 1;
    orb::Database store;
    if (!store.Open(World().data.Str())) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const int64_t zid = store.FindAccount(kEmail)->zid;
    const std::string caFile = (World().data.Path() / "ca.pem").string();
    CurlHandle curl(curl_easy_init());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    static std::atomic<int> strangers{0};
    for (auto _ : state) {
        state.PauseTiming();
        store.ClearFailures(zid);
        state.ResumeTiming();
        const std::string url =
            known ? LoginUrl(kEmail, "wrong")
                  : LoginUrl("stranger" + std::to_string(++strangers) + "@example.test", "wrong");
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        if (!Answered(curl.get())) {
            state.SkipWithError("a login failed");
            break;
        }
    }
}
BENCHMARK(BM_WrongLogin)
    ->ArgName("known")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
