// A whole login, from LoginByAccount to OnLogin_End on the user-interface thread, against
// orb-server on loopback, beside the same HTTPS login request made with libcurl directly. Both
// sides open a new connection for each login, as the login task does, and both include the
// server's password check. Between logins (untimed) the account key download is let finish and the
// account is marked logged out in the cache.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ConfigFileManager.h"
#include "PluginApplication.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "TestListeners.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"
#include "tasks/AccountRequests.h"

namespace {

constexpr const char* kEmail = "bench@example.test";
constexpr const char* kPassword = "bench secret 3";

// The reference server with one account, and an application pointed at it, for the whole run.
struct LoginWorld {
    LoginWorld() {
        ::setenv("NIMBO_APPDATA", appData.Str().c_str(), 1);
        std::filesystem::create_directories(appData.Path() / "nimbo" / "apps" / "logs");
        orb::test::RunServerCommand({"adduser", "--data", serverData.Str(), kEmail},
                                    std::string(kPassword) + "\n");
        // Many logins from one client: the server's limit per client would refuse most of them.
        std::ofstream(serverData.Path() / "orb-server.ini", std::ios::app)
            << "[Limits]\nLoginsPerMinute=0\n";
        const std::string config = (appData.Path() / "nimbo" / "nimbo-config.ini").string();
        server = std::make_unique<orb::test::ServerProcess>(
            serverData.Str(), std::vector<std::string>{"--client-config", config});
        ConfigFileManager::Instance().Load(nimbo::Utf8ToWide(config));
        app = std::make_unique<CPluginApplication>();
        app->GetLoginManager().AddListenerImpl(&listener, nullptr);
        app->Init();
    }

    bool Heard(int32_t event) const {
        for (const nimbo::test::Heard& heard : journal) {
            if (heard.event == event) {
                return true;
            }
        }
        return false;
    }

    static void PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            nimbo::WaitForQueueInput(50);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
        }
    }

    nimbo::test::TempDir appData;
    nimbo::test::TempDir serverData;
    std::unique_ptr<orb::test::ServerProcess> server;
    std::unique_ptr<CPluginApplication> app;
    nimbo::test::Journal journal;
    nimbo::test::TestLoginListener listener{&journal};
};

LoginWorld& World() {
    static LoginWorld world;
    return world;
}

void BM_LoginByAccount(benchmark::State& state) {
    LoginWorld& world = World();
    CLoginManager& manager = world.app->GetLoginManager();
    const std::u16string user = nimbo::Utf8ToWide(kEmail);
    const std::u16string password = nimbo::Utf8ToWide(kPassword);
    for (auto _ : state) {
        world.journal.clear();
        manager.LoginByAccountImpl(user.c_str(), password.c_str(), 0, 0, 0, nullptr);
        LoginWorld::PumpUntil([&] { return world.Heard(2000); });
        state.PauseTiming();
        if (world.journal.empty() || world.journal.front().value != 1) {
            state.SkipWithError("the login failed");
            break;
        }
        LoginWorld::PumpUntil([&] { return world.Heard(2005); });
        world.app->GetDataCache().SetLoginStatus(LoginStatus::LoggedOut);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginByAccount)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_BareLoginRequest(benchmark::State& state) {
    World();
    const ConfigFileManager& config = ConfigFileManager::Instance();
    const std::string caFile = nimbo::WideToUtf8(config.CaFile());
    const std::u16string user = nimbo::Utf8ToWide(kEmail);
    const std::u16string password = nimbo::Utf8ToWide(kPassword);
    for (auto _ : state) {
        const std::string url =
            nimbo::WideToUtf8(BuildLoginUrl(user, password, 1, u"", u"", MakeVerifyToken()));
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        if (!caFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        }
        long status = 0;
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || status != 200) {
            state.SkipWithError("the bare request failed");
            break;
        }
    }
}
BENCHMARK(BM_BareLoginRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A login asks the host executable (this program) to copy its records with "/tp:15"; run that
// way it has nothing to copy and ends at once.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "/tp:15") {
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
