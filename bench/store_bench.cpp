// Saving one account into login.ini: the store's save (each section written whole, once) beside
// the key-by-key writes the store made before (one whole-file replace per key, 32 for a saved
// account, with the cookies already sealed, so that only the file writes differ; in the store's
// save the sealing of three cookies is included). Each runs alone
// and beside a parallel writer of another section of the same file.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "storage/LoginInfoStore.h"

namespace {

LoginInfoRecord Account() {
    LoginInfoRecord record;
    record.userName = record.nickName = record.email = u"bench@example.test";
    record.orbZid = u"123456";
    record.uid = u"u123456";
    record.accountType = 1;
    record.isSavePass = 1;
    record.isAuto = 1;
    record.loginStatus = LoginStatus::LoggedIn;
    record.q = u"zid%3D123456%26u%3Dbench%26s%3D0123456789abcdef";
    record.t = record.q + u"%26a%3D0";
    record.qt = u"Q=" + record.q + u"\r\nT=" + record.t;
    record.appUserDataPath = u"/home/bench/.local/share/nimbo/0123456789abcdef/";
    record.userHeadPath = record.appUserDataPath + u"HeadImage.jpg";
    record.userMd5 = u"0123456789abcdef0123456789abcdef";
    return record;
}

// Writes another section of the file as fast as it can while it lives.
class ParallelWriter {
public:
    ParallelWriter(const std::u16string& file, bool on) {
        if (on) {
            m_thread = std::thread([this, file] {
                for (int i = 0; !m_stop.load(); ++i) {
                    const std::u16string value = nimbo::Utf8ToWide(std::to_string(i));
                    WritePrivateProfileStringW(u"General", u"Counter", value.c_str(), file.c_str());
                }
            });
        }
    }
    ~ParallelWriter() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct StoreWorld {
    nimbo::test::TempDir folder;
    CLoginInfoStore store{
        CLoginInfoStore::Environment{nimbo::Utf8ToWide(folder.Str() + "/"), nullptr, {}, {}}};
};

void BM_SaveWholeSections(benchmark::State& state) {
    StoreWorld world;
    const LoginInfoRecord account = Account();
    const ParallelWriter writer(world.store.LoginIniPath(), state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.store.SaveLoginInfo(account, true));
    }
}
BENCHMARK(BM_SaveWholeSections)->Arg(0)->Arg(1)->ArgName("parallel_writer")->UseRealTime();

// The entries of both sections as the store wrote them for account, sealed cookies included.
std::vector<std::pair<std::u16string, std::u16string>> WritesOf(StoreWorld& world,
                                                                const LoginInfoRecord& account) {
    world.store.SaveLoginInfo(account, true);
    const std::u16string file = world.store.LoginIniPath();
    std::vector<std::pair<std::u16string, std::u16string>> writes;
    for (const char16_t* section : {u"NowLogin", u"123456"}) {
        std::u16string list(32767, u'\0');
        const DWORD length = GetPrivateProfileSectionW(section, list.data(), 32767, file.c_str());
        for (size_t at = 0; at < length;) {
            const size_t end = list.find(u'\0', at);
            writes.emplace_back(section, list.substr(at, end - at));
            at = end + 1;
        }
    }
    return writes;
}

// Two accounts take turns, so that every write changes the file as a real save does.
void BM_SaveKeyByKey(benchmark::State& state) {
    StoreWorld world;
    LoginInfoRecord other = Account();
    other.userName = other.nickName = other.email = u"other@example.test";
    const std::vector<std::pair<std::u16string, std::u16string>> turns[] = {
        WritesOf(world, Account()), WritesOf(world, other)};
    const std::u16string file = world.store.LoginIniPath();
    const ParallelWriter writer(file, state.range(0) != 0);
    size_t turn = 0;
    for (auto _ : state) {
        for (const auto& [section, entry] : turns[turn++ % 2]) {
            const size_t equals = entry.find(u'=');
            const std::u16string key = entry.substr(0, equals);
            const std::u16string value = entry.substr(equals + 1);
            WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str());
        }
    }
    state.counters["writes_per_save"] = static_cast<double>(turns[0].size());
}
BENCHMARK(BM_SaveKeyByKey)->Arg(0)->Arg(1)->ArgName("parallel_writer")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
