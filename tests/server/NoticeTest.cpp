// The notice board: notices an operator sets with "orb-server notice", served by index.php to
// the plug-in's signed request and read back by the plug-in's own reader.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ConfigFileManager.h"
#include "NoticeService.h"
#include "ServerProcess.h"
#include "ServerSettings.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"
#include "ucenter/NoticeBoard.h"

namespace {

using orb::test::RunServerCommand;

struct Got {
    long status = 0;
    std::string body;
};

// Get returns status 0 and an empty body when the transfer fails, because the response code is
// read only after CURLE_OK; callers can tell "no answer" from an HTTP error this way.
Got Get(int port, const std::string& query) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/index.php?" + query;
    Got got;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Bypasses any proxy from the environment so the request really reaches the local server.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &got.body);
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    if (curl_easy_perform(curl.get()) == CURLE_OK) {
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &got.status);
    }
    return got;
}

// Runs the server's command-line tool on the given data directory; an empty text clears the
// category instead of setting it.
orb::test::CommandResult Notice(const nimbo::test::TempDir& dir, const std::string& category,
                                const std::string& text) {
    return RunServerCommand({"notice", "--data", dir.Str(), category, text});
}

TEST(NoticeServer, TheOperatorsNoticesReachThePluginsReader) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "notices");
    nimbo::test::TempDir dir;
    orb::test::CommandResult set = Notice(dir, "favorites", "收藏夹备份维护中，请稍后再试");
    EXPECT_EQ(set.exitStatus, 0) << set.err;
    EXPECT_EQ(set.out, "set the notice of favorites\n");
    // Setting options twice keeps only the newer text, so the answer below carries "options are
    // fine" and never "old".
    EXPECT_EQ(Notice(dir, "options", "old").exitStatus, 0);
    EXPECT_EQ(Notice(dir, "options", "options are fine").exitStatus, 0);
    EXPECT_EQ(Notice(dir, "passwords", "gone soon").exitStatus, 0);
    // Clearing passwords removes it from the board, so the answer holds only favorites and
    // options.
    set = Notice(dir, "passwords", "");
    EXPECT_EQ(set.exitStatus, 0) << set.err;
    EXPECT_EQ(set.out, "cleared the notice of passwords\n");

    // Refused: a category the plug-in does not know, text that is not UTF-8, a notice that would
    // push the answer past what the plug-in reads; none of them changes the board.
    EXPECT_EQ(Notice(dir, "Favorites", "x").exitStatus, 2);
    // A missing text argument is a usage error with the same exit status 2 as an unknown category,
    // while refused content exits with 1.
    EXPECT_EQ(RunServerCommand({"notice", "--data", dir.Str(), "history"}).exitStatus, 2);
    EXPECT_EQ(Notice(dir, "history", "bad \xC0\xAF").exitStatus, 1);
    // 950 bytes is under 999 on its own, but together with the favorites and options notices
    // already in the answer it would pass the limit.
    const orb::test::CommandResult tooLong = Notice(dir, "history", std::string(950, 'h'));
    EXPECT_EQ(tooLong.exitStatus, 1);
    EXPECT_NE(tooLong.err.find("at most 999"), std::string::npos) << tooLong.err;

    orb::test::ServerProcess server(dir.Str());
    ASSERT_TRUE(server.Running());
    // The server here is started with only the data directory, so the test signs with the key from
    // default ServerSettings.
    const std::string key = orb::ServerSettings().noticeSigningKey;
    const std::string time = "1700000000";
    // The signature covers the appcode (empty here) and the time, so both must match the query
    // exactly.
    const Got got = Get(server.HttpPort(), "from=nimbo&appcode=&time=" + time +
                                               "&sign=" + orb::NoticeService::Sign("", time, key));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body,
              R"({"favorites":"收藏夹备份维护中，请稍后再试","options":"options are fine"})");

    // The plug-in's request and reader against the server, as a sync task's follow-up runs them.
    const std::filesystem::path config = dir.Path() / "nimbo-config.ini";
    // Points the plug-in's config at this server and gives it the same signing key; it has to be
    // written and loaded before Request, which takes both from the config.
    std::ofstream(config) << "[Servers]\nNoticeServer=http://127.0.0.1:" << server.HttpPort()
                          << "\n[Keys]\nNoticeSigningKey=" << key << "\n";
    ConfigFileManager::Instance().Load(nimbo::Utf8ToWide(config.string()));
    const std::unique_ptr<CDataCacheInfo::ServerState> state = CNoticeBoard::Request();
    EXPECT_EQ(state->noAnswer, 0);
    // The reader keys notices by number: favorites comes back under 2 and options under 100, and
    // the cleared passwords notice is absent.
    ASSERT_EQ(state->notices.size(), 2u);
    EXPECT_EQ(state->notices.at(2).text, u"收藏夹备份维护中，请稍后再试");
    EXPECT_EQ(state->notices.at(100).text, u"options are fine");
}

TEST(NoticeServer, RefusesRequestsThatAreNotSignedWithTheKey) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "unsigned notices");
    nimbo::test::TempDir dir;
    orb::test::ServerProcess server(dir.Str());
    ASSERT_TRUE(server.Running());
    const std::string key = orb::ServerSettings().noticeSigningKey;
    const std::string good = orb::NoticeService::Sign("", "1700000000", key);
    // Altering time or appcode under the same signature, or signing with another key, gives 403; a
    // wrong from, a non-numeric time, a missing sign or an empty query gives 400.
    const std::pair<std::string, long> cases[] = {
        {"from=nimbo&appcode=&time=1700000000&sign=" + good, 200},
        {"from=nimbo&appcode=&time=1700000001&sign=" + good, 403},
        {"from=nimbo&appcode=x&time=1700000000&sign=" + good, 403},
        {"from=nimbo&appcode=&time=1700000000&sign=" +
             orb::NoticeService::Sign("", "1700000000", std::string(32, '0')),
         403},
        {"from=other&appcode=&time=1700000000&sign=" + good, 400},
        {"from=nimbo&appcode=&time=17e8&sign=" + good, 400},
        {"from=nimbo&appcode=&time=1700000000", 400},
        {"", 400},
    };
    for (const auto& [query, status] : cases) {
        const Got got = Get(server.HttpPort(), query);
        EXPECT_EQ(got.status, status) << query;
        // This data directory has no notices set, so a correctly signed request gets an empty JSON
        // object.
        if (status == 200) {
            EXPECT_EQ(got.body, "{}");
        }
    }
}

}  // namespace
