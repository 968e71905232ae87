// The login and registration requests of intf.php, the cookie check and the logout against a
// running orb-server, over HTTPS unless a case says otherwise.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AccountService.h"
#include "ConfigFileManager.h"
#include "Database.h"
#include "PasswordHash.h"
#include "ServerProcess.h"
#include "ServerSettings.h"
#include "SessionCookies.h"
#include "SignedQuery.h"
#include "TempDir.h"
#include "Watchdog.h"

namespace {

using orb::PasswordHasher;

// Deleter for std::unique_ptr, so the easy handle made in ExchangeUrl is cleaned up on every
// return path.
struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// One HTTP answer as CollectBody and CollectHeader gather it. Curl passes every header line to the
// header callback, including the status line and the closing blank line, so headers holds those as
// well.
struct Reply {
    long status = 0;
    std::string body;
    std::vector<std::string> headers;  // "name: value", as received

    // Matches the name without regard to case and returns each matching line's value in arrival
    // order. A header sent twice, such as Set-Cookie, gives two entries. For example, "set-cookie:
    // Q=abc\r\n" yields "Q=abc".
    std::vector<std::string> HeaderValues(const std::string& name) const {
        std::vector<std::string> values;
        const std::string prefix = name + ":";
        for (const std::string& line : headers) {
            // Lines shorter than "name:", such as the blank line ending the head, are skipped
            // before the comparison, so std::equal never reads past the end of the line.
            if (line.size() < prefix.size() ||
                !std::equal(prefix.begin(), prefix.end(), line.begin(),
                            [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                continue;
            std::string value = line.substr(prefix.size());
            value.erase(0, value.find_first_not_of(' '));
            // If the value is only spaces and line ends, find_last_not_of returns npos, npos + 1
            // wraps to 0, and the whole value is erased, leaving an empty string.
            value.erase(value.find_last_not_of("\r\n ") + 1);
            values.push_back(value);
        }
        return values;
    }
    // Reads the whole body through jsoncpp's stream operator. The tests then index fields such as
    // errno, errmsg and user on the result.
    Json::Value Json() const {
        Json::Value root;
        std::istringstream in(body);
        in >> root;
        return root;
    }
};

// Curl write callback. It returns size * count to report that every byte was taken; curl aborts
// the transfer when a callback returns less.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<Reply*>(target)->body.append(data, size * count);
    return size * count;
}

// Curl header callback, called once per complete header line with its CR LF still attached.
size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    static_cast<Reply*>(target)->headers.emplace_back(data, size * count);
    return size * count;
}

// A query as a client builds it: the pieces in order, signed over their raw values.
std::string SignedQueryText(const std::vector<std::string>& pieces, const std::string& key) {
    // The signature covers the pieces sorted and joined with nothing between them, while the query
    // keeps the given order joined by "&". For example, {"b=2", "a=1"} signs "a=1b=2" plus the key
    // and sends "b=2&a=1&sig=" followed by that MD5 hex.
    std::vector<std::string> sorted = pieces;
    std::sort(sorted.begin(), sorted.end());
    std::string signedText, query;
    for (const std::string& piece : sorted)
        signedText += piece;
    for (size_t i = 0; i < pieces.size(); ++i)
        query += (i == 0 ? "" : "&") + pieces[i];
    return query + "&sig=" + PasswordHasher::Md5Hex(signedText + key);
}

// An empty password stays empty instead of becoming the MD5 of nothing. The server then sees
// "password=", and the tests can check its answer to a missing password.
std::string Digest(const std::string& password) {
    return password.empty() ? std::string() : PasswordHasher::Md5Hex(password);
}

// The password is sent as MD5 hex. vt is a check number that the server echoes in a vt header. sc
// and uc carry a picture-code token and the typed code, and they are added only when given.
// Because signing sorts the pieces, where they are appended does not change the signed text.
std::string LoginQuery(const std::string& userName, const std::string& password, int vt,
                       const std::string& key, const std::string& sc = {},
                       const std::string& uc = {}) {
    std::vector<std::string> pieces = {"method=UserIntf.login",
                                       "username=" + userName,
                                       "password=" + Digest(password),
                                       "is_keep_alive=1",
                                       "fields=zid,username,loginemail,head_pic",
                                       "head_type=s",
                                       "from=nimbo",
                                       "v=HTTP/1.0",
                                       "format=json",
                                       "vt=" + std::to_string(vt)};
    if (!sc.empty())
        pieces.push_back("sc=" + sc);
    if (!uc.empty())
        pieces.push_back("uc=" + uc);
    return SignedQueryText(pieces, key);
}

// Asks for a new picture code. The tests read its token from the sc header of the answer.
std::string CaptchaQuery(const std::string& key) {
    return SignedQueryText(
        {"method=UserIntf.getCaptcha", "from=nimbo", "v=HTTP/1.0", "format=json", "mid=m1",
         "guid=g1", "main_version=9.1.0.1008", "usercenter_version=3.1.0.12", "pid=nimbo-host"},
        key);
}

// Built like LoginQuery, with the address as loginemail and the same optional sc and uc pieces.
std::string RegisterQuery(const std::string& email, const std::string& password,
                          const std::string& key, const std::string& sc = {},
                          const std::string& uc = {}) {
    std::vector<std::string> pieces = {"method=UserIntf.registerByEmail",
                                       "loginemail=" + email,
                                       "password=" + Digest(password),
                                       "from=nimbo",
                                       "v=HTTP/1.0",
                                       "format=json"};
    if (!sc.empty())
        pieces.push_back("sc=" + sc);
    if (!uc.empty())
        pieces.push_back("uc=" + uc);
    return SignedQueryText(pieces, key);
}

// The cookie-check query begins with "&", so its first piece is empty.
std::string CheckPwcQuery(int vt, const std::string& key) {
    // The empty piece sorts first and adds nothing to the signed text. Its only effect is the
    // leading "&" of the query.
    return SignedQueryText(
        {"", "from=nimbo", "v=HTTP/1.0", "head_type=s", "vt=" + std::to_string(vt), "mid=m1",
         "guid=g1", "main_version=9.1.0.1008", "usercenter_version=3.1.0.12", "pid=nimbo-host"},
        key);
}

// The value of a cookie among Set-Cookie header values.
std::string CookieValue(const std::vector<std::string>& setCookies, const std::string& name) {
    // The name must be followed by "=" at the start of the value, so "Q" does not match a cookie
    // named "QX". The value runs to the first ';'. When there is no ';', the length wraps to a
    // huge number and substr takes the rest.
    for (const std::string& cookie : setCookies)
        if (cookie.rfind(name + "=", 0) == 0)
            return cookie.substr(name.size() + 1, cookie.find(';') - name.size() - 1);
    // A missing cookie gives an empty string, which callers assert against where it matters.
    return {};
}

// Sends count requests at once: each waits at one gate until all are ready to go.
std::vector<Reply> InParallel(size_t count, const std::function<Reply(size_t)>& request) {
    // The vector is sized before any thread starts, so it never reallocates. Each thread writes
    // only its own slot, so no lock is needed.
    std::vector<Reply> replies(count);
    // Each thread counts the latch down once and then waits. None sends its request until all
    // count threads have arrived, so the requests reach the server together. The joins below keep
    // the latch and replies alive until every thread has finished.
    std::latch gate(static_cast<std::ptrdiff_t>(count));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            gate.arrive_and_wait();
            replies[i] = request(i);
        });
    for (std::thread& thread : threads)
        thread.join();
    return replies;
}

// How many replies carry each error number.
std::map<int, size_t> ErrorCounts(const std::vector<Reply>& replies) {
    std::map<int, size_t> counts;
    for (const Reply& reply : replies)
        ++counts[reply.Json()["errno"].asInt()];
    return counts;
}

// The code behind a picture-code token, read from the server's store as a person reads the picture.
std::string CaptchaCode(const std::filesystem::path& store, const std::string& sc) {
    // Opens the store read-only while the server keeps running, so the test can read the code
    // without solving the picture.
    sqlite3* opened = nullptr;
    sqlite3_open_v2(store.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const orb::SqliteHandle db(opened);
    sqlite3_stmt* prepared = nullptr;
    // A failed open leaves the handle null, and a failed prepare returns early too. Either way,
    // and also when no row matches, the result is an empty string.
    if (!db || sqlite3_prepare_v2(db.get(), "SELECT code FROM captchas WHERE sc = ?1", -1,
                                  &prepared, nullptr) != SQLITE_OK)
        return {};
    const orb::StatementHandle select(prepared);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bound text.
    sqlite3_bind_text(select.get(), 1, sc.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(select.get()) != SQLITE_ROW)
        return {};
    // The text from sqlite3_column_text is copied into the returned string before select finalizes
    // the statement, which invalidates that pointer.
    return reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
}

// Percent-encodes every byte other than ASCII letters and digits as %XX with uppercase hex. For
// example, "\r\n" becomes "%0D%0A" and a space becomes "%20", not "+".
std::string FormEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Converting to unsigned char gives isalnum a valid argument, and it makes a byte such as
        // 0xE9 encode as "%E9" instead of indexing kHex with a negative value.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

// Each test gets a fresh data directory holding one account and a server running on it. The
// watchdog is the first member, so it is built first and destroyed last, after the server process.
class IntfTest : public ::testing::Test {
protected:
    static constexpr const char* kEmail = "reader@example.com";
    static constexpr const char* kPassword = "Secret+1";

    void SetUp() override {
        const std::string data = (m_dir.Path() / "data").string();
        // The adduser command reads the password from standard input, ended by a newline. It must
        // exit with 0 before the server starts so the account exists for every test.
        ASSERT_EQ(orb::test::RunServerCommand({"adduser", "--data", data, kEmail},
                                              std::string(kPassword) + "\n")
                      .exitStatus,
                  0);
        m_server = std::make_unique<orb::test::ServerProcess>(data);
        ASSERT_TRUE(m_server->Running());
        // The CA file is taken from the data directory once the server is running. It is passed to
        // curl as CAINFO so HTTPS requests verify the server's certificate.
        m_caFile = (m_dir.Path() / "data" / "ca.pem").string();
    }

    // Starts the server again on the same store with these settings.
    void Restart(const std::string& settings) {
        // The server must stop cleanly before its settings file is replaced. The new settings
        // fully replace the old file, so Restart("") leaves an empty settings file.
        ASSERT_EQ(m_server->Stop(), 0);
        nimbo::test::WriteFileBytes(m_dir.Path() / "data" / orb::ServerSettings::kFileName,
                                    settings);
        m_server = std::make_unique<orb::test::ServerProcess>((m_dir.Path() / "data").string());
        ASSERT_TRUE(m_server->Running());
    }

    // The Q=...&T=... body of a new session of the account.
    std::string SessionCookies() {
        // Each call logs in again and so opens a new session. Q and T are joined by "&", the form
        // that the cookie check and logout take as a POST body.
        const Reply login = Get(LoginQuery(kEmail, kPassword, 1, Key()));
        return "Q=" + CookieValue(login.HeaderValues("Set-Cookie"), "Q") +
               "&T=" + CookieValue(login.HeaderValues("Set-Cookie"), "T");
    }

    // The account-key answer of the data server for the Q=...&T=... cookies, over plain HTTP when
    // plain is set.
    Reply AccountKeyReply(const std::string& cookies, bool plain = false) {
        // A fresh stamp is fetched for each request. The sign is the MD5 of the stamp, the cookies
        // and the stamp without its last character. For example, a stamp of "1234" signs "1234" +
        // qt + "123".
        const std::string stamp = Post("/api.php", "a=common&m=stamp").Json()["stamp"].asString();
        std::string qt = cookies;
        // The data server takes Q and T separated by CR LF instead of "&". Only the first '&' is
        // replaced, which is the one SessionCookies put between the two cookies.
        qt.replace(qt.find('&'), 1, "\r\n");
        const std::string body =
            "a=thirdkey&m=get&qt=" + FormEncode(qt) +
            "&sign=" + PasswordHasher::Md5Hex(stamp + qt + stamp.substr(0, stamp.size() - 1)) +
            "&stamp=" + stamp;
        // When plain is set, the key request goes to the HTTP port, while the stamp above still
        // comes over HTTPS.
        return plain ? ExchangeUrl(PlainBase() + "/api.php", &body) : Post("/api.php", body);
    }

    // The cookie check's answer for the Q=...&T=... cookies.
    std::string CheckCookies(const std::string& cookies) {
        // Posts the cookies to the cookie check with check number 2 and returns only the body.
        return Post("/checkpwc.php?" + CheckPwcQuery(2, Key()), cookies).body;
    }

    // A picture-code token of this server and the code its picture shows.
    std::pair<std::string, std::string> PictureCode() {
        // Without an sc header the pair is empty. Otherwise it holds the token and the code stored
        // under it.
        const std::vector<std::string> sc = Get(CaptchaQuery(Key())).HeaderValues("sc");
        if (sc.empty())
            return {};
        return {sc.front(),
                CaptchaCode(m_dir.Path() / "data" / orb::Database::kFileName, sc.front())};
    }

    // Get and Post go to the HTTPS port. GetPlain and PlainBase target the HTTP port.
    Reply Get(const std::string& query) { return Exchange("/intf.php?" + query, nullptr); }
    Reply GetPlain(const std::string& query) {
        return ExchangeUrl(PlainBase() + "/intf.php?" + query, nullptr);
    }
    std::string PlainBase() const {
        return "http://127.0.0.1:" + std::to_string(m_server->HttpPort());
    }
    Reply Post(const std::string& pathAndQuery, const std::string& body) {
        return Exchange(pathAndQuery, &body);
    }

    Reply Exchange(const std::string& pathAndQuery, const std::string* body) {
        return ExchangeUrl(
            "https://127.0.0.1:" + std::to_string(m_server->HttpsPort()) + pathAndQuery, body);
    }

    // A null body makes a GET. A body makes a POST with an explicit size. Curl does not copy
    // POSTFIELDS, so the caller's string must outlive curl_easy_perform, which it does here.
    Reply ExchangeUrl(const std::string& url, const std::string* body) {
        std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
        if (body) {
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->c_str());
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        }
        Reply reply;
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, m_caFile.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
        // The 10-second timeout keeps a stalled server from hanging a test.
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, CollectHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply);
        // A failed transfer records a failure but still returns the reply, with whatever was
        // collected and a status of 0 if no answer came. EXPECT is used because ASSERT cannot
        // return a value.
        EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
        return reply;
    }

    // Signs with the shared application key that ConfigFileManager yields, the one the tests'
    // queries sign with.
    std::string Key() const {
        return ConfigFileManager(u"/dev/null/nimbo-config.ini")
            .Key(ConfigFileManager::SharedKey::ApplicationKey);
    }

    nimbo::test::Watchdog m_wd{std::chrono::seconds(60), "login against orb-server"};
    nimbo::test::TempDir m_dir;
    std::unique_ptr<orb::test::ServerProcess> m_server;
    std::string m_caFile;
};

TEST_F(IntfTest, SucceedsWithTheAccountAndIssuesBothCookies) {
    // A negative check number shows that vt is echoed exactly as sent.
    const Reply reply = Get(LoginQuery(kEmail, kPassword, -123456, Key()));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.HeaderValues("vt"), std::vector<std::string>{"-123456"});
    const Json::Value root = reply.Json();
    EXPECT_EQ(root["errno"].asInt(), 0);
    EXPECT_GT(root["user"]["zid"].asInt64(), 0);
    EXPECT_EQ(root["user"]["loginemail"].asString(), kEmail);
    EXPECT_TRUE(root["user"].isMember("head_pic"));

    std::string q, t;
    for (const std::string& cookie : reply.HeaderValues("Set-Cookie")) {
        // The value runs from after "Q=" or "T=" to the first ';'. Any cookie not starting with
        // "Q=" is stored as t, so the checks rely on exactly these two cookies being set.
        const std::string value = cookie.substr(2, cookie.find(';') - 2);
        (cookie.rfind("Q=", 0) == 0 ? q : t) = value;
    }
    EXPECT_GE(q.size(), 32u);
    EXPECT_GE(t.size(), 32u);
    EXPECT_NE(q, t);
    // Both are percent-encoded name=value lists that name the account; T ends with the web flag.
    const std::string zidPair = "zid%3D" + std::to_string(root["user"]["zid"].asInt64()) + "%26";
    // Both cookies start with "zid=<zid>&" in percent-encoded form, and Q has no raw '=' at all.
    EXPECT_EQ(q.rfind(zidPair, 0), 0u) << q;
    EXPECT_EQ(t.rfind(zidPair, 0), 0u) << t;
    EXPECT_EQ(q.find('='), std::string::npos) << q;
    // T's last eight characters encode "&a=0", the web flag at 0.
    EXPECT_EQ(t.substr(t.size() - 8), "%26a%3D0") << t;

    // A second login opens a session of its own.
    const Reply again = Get(LoginQuery(kEmail, kPassword, 7, Key()));
    EXPECT_EQ(again.Json()["errno"].asInt(), 0);
    EXPECT_EQ(again.Json()["user"]["zid"], root["user"]["zid"]);
    // No header of the second answer contains the first Q, so the second login got a session of
    // its own.
    EXPECT_EQ(
        std::count_if(again.headers.begin(), again.headers.end(),
                      [&](const std::string& line) { return line.find(q) != std::string::npos; }),
        0);
}

TEST_F(IntfTest, RefusalsCarryTheirErrorNumbersAndEchoTheCheckNumber) {
    struct Case {
        std::string query;
        int error;
    };
    const std::string goodQuery = LoginQuery(kEmail, kPassword, 99, Key());
    // The cases are a password in the wrong case, an unknown name (both 5009), an empty name
    // (5006), the wrong signing key, a query stripped of its sig, an unknown method (all 5012),
    // and an empty password (5002).
    const Case cases[] = {
        {LoginQuery(kEmail, "secret+1", 99, Key()), 5009},
        {LoginQuery("nobody@example.com", kPassword, 99, Key()), 5009},
        {LoginQuery("", kPassword, 99, Key()), 5006},
        {LoginQuery(kEmail, kPassword, 99, "0123456789"), 5012},
        {goodQuery.substr(0, goodQuery.find("&sig=")), 5012},
        {"method=UserIntf.unknown&vt=99&sig=00", 5012},
        {LoginQuery(kEmail, "", 99, Key()), 5002},
    };
    // Every refusal still has status 200, a non-empty errmsg, no user and no cookies, and it
    // echoes vt 99.
    for (const Case& c : cases) {
        const Reply reply = Get(c.query);
        EXPECT_EQ(reply.status, 200) << c.query;
        const Json::Value root = reply.Json();
        EXPECT_EQ(root["errno"].asInt(), c.error) << c.query;
        EXPECT_FALSE(root["errmsg"].asString().empty()) << c.query;
        EXPECT_FALSE(root.isMember("user")) << c.query;
        EXPECT_TRUE(reply.HeaderValues("Set-Cookie").empty()) << c.query;
        EXPECT_EQ(reply.HeaderValues("vt"), std::vector<std::string>{"99"}) << c.query;
    }
    // A check number that is not a number is not echoed, so it cannot add headers.
    const Reply injected = Get("method=UserIntf.unknown&vt=1%0D%0AX-Injected:%201&sig=00");
    EXPECT_EQ(injected.Json()["errno"].asInt(), 5012);
    EXPECT_TRUE(injected.HeaderValues("vt").empty());
    EXPECT_TRUE(injected.HeaderValues("X-Injected").empty());
}

TEST_F(IntfTest, RegistrationOpensASessionAndTheAccountLogsIn) {
    // A successful registration sets two cookies right away. The login that follows must give the
    // same zid, and a different one from the fixture's account.
    const Reply registered = Get(RegisterQuery("new.user@example.org", "fresh pass", Key()));
    ASSERT_EQ(registered.status, 200);
    const Json::Value root = registered.Json();
    ASSERT_EQ(root["errno"].asInt(), 0) << registered.body;
    EXPECT_EQ(root["user"]["loginemail"].asString(), "new.user@example.org");
    EXPECT_EQ(registered.HeaderValues("Set-Cookie").size(), 2u);

    const Json::Value login =
        Get(LoginQuery("new.user@example.org", "fresh pass", 5, Key())).Json();
    EXPECT_EQ(login["errno"].asInt(), 0);
    EXPECT_EQ(login["user"]["zid"], root["user"]["zid"]);
    EXPECT_NE(login["user"]["zid"].asInt64(),
              Get(LoginQuery(kEmail, kPassword, 5, Key())).Json()["user"]["zid"].asInt64());
}

TEST_F(IntfTest, RegistrationRefusalsCarryTheirErrorNumbers) {
    struct Case {
        std::string email;
        std::string password;
        int error;
    };
    // Taken addresses are matched without regard to case (READER@ gives 5003). An empty address
    // gives 5001, an empty password 5002, and three malformed shapes give 5004: no '@', two '@'
    // and no dot in the domain.
    const Case cases[] = {
        {kEmail, "other", 5003},
        {"READER@example.com", "other", 5003},
        {"", "other", 5001},
        {"someone@example.net", "", 5002},
        {"no-at-sign.example.com", "other", 5004},
        {"two@@example.com", "other", 5004},
        {"nodomain@example", "other", 5004},
    };
    for (const Case& c : cases) {
        const Reply reply = Get(RegisterQuery(c.email, c.password, Key()));
        EXPECT_EQ(reply.Json()["errno"].asInt(), c.error) << c.email;
        EXPECT_TRUE(reply.HeaderValues("Set-Cookie").empty()) << c.email;
    }
    // The refused registrations left the existing account as it was.
    EXPECT_EQ(Get(LoginQuery(kEmail, kPassword, 1, Key())).Json()["errno"].asInt(), 0);
    // The old password still works and "other" is still refused, so no refused registration
    // replaced the account's password.
    EXPECT_EQ(Get(LoginQuery(kEmail, "other", 1, Key())).Json()["errno"].asInt(), 5009);
}

TEST_F(IntfTest, CookieCheckAcceptsOnlyASessionItIssued) {
    const Reply login = Get(LoginQuery(kEmail, kPassword, 1, Key()));
    const std::string q = CookieValue(login.HeaderValues("Set-Cookie"), "Q");
    const std::string t = CookieValue(login.HeaderValues("Set-Cookie"), "T");
    ASSERT_FALSE(q.empty());
    ASSERT_FALSE(t.empty());

    // The cookies are posted back as a form body with check number -42. The answer reissues the
    // same Q and T and echoes vt -42.
    const Reply accepted = Post("/checkpwc.php?" + CheckPwcQuery(-42, Key()), "Q=" + q + "&T=" + t);
    ASSERT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.body.rfind("errno=0&head_url=", 0), 0u) << accepted.body;
    EXPECT_EQ(accepted.HeaderValues("vt"), std::vector<std::string>{"-42"});
    EXPECT_EQ(CookieValue(accepted.HeaderValues("Set-Cookie"), "Q"), q);
    EXPECT_EQ(CookieValue(accepted.HeaderValues("Set-Cookie"), "T"), t);

    // The web flag ends T and may turn to 1 when the login is carried to the web site.
    ASSERT_EQ(t.substr(t.size() - 5), "a%3D0");
    // Swaps the final '0' of T for '1'. The check accepts it and reissues T with the 1 kept.
    const std::string webT = t.substr(0, t.size() - 1) + "1";
    const Reply web = Post("/checkpwc.php?" + CheckPwcQuery(5, Key()), "Q=" + q + "&T=" + webT);
    EXPECT_EQ(web.body.rfind("errno=0&", 0), 0u) << web.body;
    EXPECT_EQ(CookieValue(web.HeaderValues("Set-Cookie"), "T"), webT);

    const std::string zid = std::to_string(login.Json()["user"]["zid"].asInt64());
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The neighbouring zid is put into both cookies, so only a session bound to that zid would
    // pass.
    const std::string otherZid = std::to_string(std::stoll(zid) + 1);
    // Points at the first character after "s%3D" in T. Flipping it between 'a' and 'b' always
    // changes the secret.
    const size_t secret = t.find("s%3D") + 4;
    std::string changedSecret = t;
    changedSecret[secret] = changedSecret[secret] == 'a' ? 'b' : 'a';

    struct Case {
        std::string query;
        std::string body;
        const char* answer;
    };
    // The refused bodies are: T with an extra character, Q and T swapped, an empty body, both
    // cookies naming the neighbouring zid, an altered secret, and a web flag of 2. Each gets the
    // bare "errno=1". The wrong signing key gets "errno=5012".
    const Case refusals[] = {
        {CheckPwcQuery(3, Key()), "Q=" + q + "&T=" + t + "0", "errno=1"},
        {CheckPwcQuery(3, Key()), "Q=" + t + "&T=" + q, "errno=1"},
        {CheckPwcQuery(3, Key()), "", "errno=1"},
        {CheckPwcQuery(3, Key()),
         "Q=" + replaced(q, "zid%3D" + zid, "zid%3D" + otherZid) +
             "&T=" + replaced(t, "zid%3D" + zid, "zid%3D" + otherZid),
         "errno=1"},
        {CheckPwcQuery(3, Key()), "Q=" + q + "&T=" + changedSecret, "errno=1"},
        {CheckPwcQuery(3, Key()), "Q=" + q + "&T=" + t.substr(0, t.size() - 1) + "2", "errno=1"},
        {CheckPwcQuery(3, "0123456789"), "Q=" + q + "&T=" + t, "errno=5012"},
    };
    for (const Case& c : refusals) {
        const Reply reply = Post("/checkpwc.php?" + c.query, c.body);
        EXPECT_EQ(reply.body, c.answer) << c.body;
        EXPECT_TRUE(reply.HeaderValues("Set-Cookie").empty()) << c.body;
        // Even refused checks echo vt 3 and set no cookies.
        EXPECT_EQ(reply.HeaderValues("vt"), std::vector<std::string>{"3"});
    }
}

TEST_F(IntfTest, DataServerGivesAStampAndTheAccountKeyOfALiveSession) {
    const Reply stampReply = Post("/api.php", "a=common&m=stamp");
    // The stamp answer is verified by the MD5 of its body alone, with no salt.
    EXPECT_EQ(stampReply.HeaderValues("API-RESULT"), std::vector<std::string>{"1"});
    EXPECT_EQ(stampReply.HeaderValues("API-VERIFY"),
              std::vector<std::string>{PasswordHasher::Md5Hex(stampReply.body)});
    const std::string stamp = stampReply.Json()["stamp"].asString();
    ASSERT_GT(stamp.size(), 1u);
    // The stamp less its last character is appended after the signed text in both the request sign
    // and the answer's verify header.
    const std::string shorter = stamp.substr(0, stamp.size() - 1);

    const Reply login = Get(LoginQuery(kEmail, kPassword, 1, Key()));
    const std::string qt = "Q=" + CookieValue(login.HeaderValues("Set-Cookie"), "Q") +
                           "\r\nT=" + CookieValue(login.HeaderValues("Set-Cookie"), "T");
    const auto keyRequest = [&](const std::string& cookies, const std::string& requestStamp,
                                const std::string& sign) {
        return Post("/api.php", "a=thirdkey&m=get&qt=" + FormEncode(cookies) + "&sign=" + sign +
                                    "&stamp=" + requestStamp);
    };
    const std::string sign = PasswordHasher::Md5Hex(stamp + qt + shorter);

    std::string firstKey;
    for (int round = 0; round < 2; ++round) {
        const Reply reply = keyRequest(qt, stamp, sign);
        ASSERT_EQ(reply.HeaderValues("API-RESULT"), std::vector<std::string>{"1"}) << reply.body;
        // The key answer's verify header is the MD5 of stamp, body and shorter stamp, unlike the
        // stamp answer's plain MD5.
        EXPECT_EQ(reply.HeaderValues("API-VERIFY"),
                  std::vector<std::string>{PasswordHasher::Md5Hex(stamp + reply.body + shorter)});
        const std::string key = reply.Json()["key"].asString();
        EXPECT_FALSE(key.empty());
        // Two requests signed with the same stamp both succeed, and both return one key whose
        // length is a multiple of 4.
        EXPECT_EQ(key.size() % 4, 0u);
        if (round == 0)
            firstKey = key;
        else
            EXPECT_EQ(key, firstKey) << "the account keeps its key";
    }

    const std::string wrongSession = "Q=0\r\nT=0";
    // The refusals are a sign missing the shorter stamp, a session that does not exist, the stamp
    // "1000" correctly signed but never issued by the server, and an unknown m. Each gets
    // API-RESULT 0 and no key.
    const std::vector<Reply> refusals = {
        keyRequest(qt, stamp, PasswordHasher::Md5Hex(stamp + qt)),
        keyRequest(wrongSession, stamp, PasswordHasher::Md5Hex(stamp + wrongSession + shorter)),
        keyRequest(qt, "1000", PasswordHasher::Md5Hex("1000" + qt + "100")),
        Post("/api.php", "a=thirdkey&m=other"),
    };
    for (const Reply& reply : refusals) {
        EXPECT_EQ(reply.HeaderValues("API-RESULT"), std::vector<std::string>{"0"});
        EXPECT_FALSE(reply.Json().isMember("key"));
    }
}

TEST_F(IntfTest, RepeatedWrongPasswordsDemandAPictureCode) {
    const auto error = [this](const std::string& query) {
        return Get(query).Json()["errno"].asInt();
    };
    // After kFailuresBeforeCaptcha wrong passwords, even the right password is answered 5010 until
    // a picture code comes with it.
    for (int i = 0; i < orb::AccountService::kFailuresBeforeCaptcha; ++i)
        ASSERT_EQ(error(LoginQuery(kEmail, "wrong", 1, Key())), 5009);
    EXPECT_EQ(error(LoginQuery(kEmail, kPassword, 1, Key())), 5010);

    const auto picture = [this] {
        const Reply reply = Get(CaptchaQuery(Key()));
        // The picture must begin with the eight-byte PNG signature and be sent as image/png. Its
        // token comes in the sc header.
        EXPECT_EQ(reply.body.rfind(std::string("\x89PNG\r\n\x1a\n", 8), 0), 0u);
        EXPECT_EQ(reply.HeaderValues("Content-Type"), std::vector<std::string>{"image/png"});
        const std::vector<std::string> sc = reply.HeaderValues("sc");
        return sc.empty() ? std::string() : sc.front();
    };
    const std::filesystem::path store = m_dir.Path() / "data" / orb::Database::kFileName;
    const std::string first = picture();
    // The code is read from the store and must be kCaptchaDigits characters long.
    const std::string code = CaptchaCode(store, first);
    ASSERT_EQ(code.size(), orb::AccountService::kCaptchaDigits);
    // Picks whichever of "0000" and "1111" differs from the real code, so the attempt is always
    // wrong.
    const std::string wrongCode = code == "0000" ? "1111" : "0000";
    EXPECT_EQ(error(LoginQuery(kEmail, kPassword, 1, Key(), first, wrongCode)), 5011);
    // A token serves one try only.
    EXPECT_EQ(error(LoginQuery(kEmail, kPassword, 1, Key(), first, code)), 5011);

    // A new picture gives a new token, because the first one was spent on the wrong try.
    const std::string second = picture();
    EXPECT_NE(second, first);
    // The letters of a code may be typed in either case.
    std::string typed = CaptchaCode(store, second);
    // The code is lowercased before it is sent, to show that the comparison ignores case.
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(error(LoginQuery(kEmail, kPassword, 1, Key(), second, typed)), 0);
    // The login cleared the count of failures.
    EXPECT_EQ(error(LoginQuery(kEmail, kPassword, 1, Key())), 0);
}

TEST_F(IntfTest, HeadShotNamesAPictureThatTheServerServes) {
    const Json::Value login = Get(LoginQuery(kEmail, kPassword, 1, Key())).Json();
    const std::string zid = std::to_string(login["user"]["zid"].asInt64());
    // The picture address is on the HTTP port, at /head/<zid>.png.
    const std::string expected =
        "http://127.0.0.1:" + std::to_string(m_server->HttpPort()) + "/head/" + zid + ".png";
    EXPECT_EQ(login["user"]["head_pic"].asString(), expected);

    const auto headShot = [this](const std::string& zidText) {
        return Get(SignedQueryText(
                       {"method=UserIntf.getHeadShotByZid", "zid=" + zidText, "head_type=s",
                        "from=nimbo", "v=HTTP/1.0", "format=json", "mid=m1", "guid=g1",
                        "main_version=9.1.0.1008", "usercenter_version=3.1.0.12", "pid=nimbo-host"},
                       Key()))
            .Json();
    };
    const Json::Value shot = headShot(zid);
    EXPECT_EQ(shot["errno"].asInt(), 0);
    EXPECT_EQ(shot["head_shot"].asString(), expected);
    // The named picture is fetched over plain HTTP and must be a PNG.
    const Reply picture = ExchangeUrl(expected, nullptr);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.rfind(std::string("\x89PNG\r\n\x1a\n", 8), 0), 0u);

    // An empty zid, one with a trailing letter, and a negative one are each answered 5007.
    for (const std::string malformed : {"", "12x", "-1"})
        EXPECT_EQ(headShot(malformed)["errno"].asInt(), 5007) << malformed;
    // A number of no account answers as an account's does, so pictures do not reveal accounts.
    const std::string unknown =
        "http://127.0.0.1:" + std::to_string(m_server->HttpPort()) + "/head/999999.png";
    // Zid 999999 belongs to no account, yet it gets errno 0, a URL of the same form, and a PNG.
    EXPECT_EQ(headShot("999999")["errno"].asInt(), 0);
    EXPECT_EQ(headShot("999999")["head_shot"].asString(), unknown);
    const Reply unknownPicture = ExchangeUrl(unknown, nullptr);
    EXPECT_EQ(unknownPicture.status, 200);
    EXPECT_EQ(unknownPicture.body.rfind(std::string("\x89PNG\r\n\x1a\n", 8), 0), 0u);
}

// The header names stand exactly as the client reads them, and the cookie check names the head
// picture.
TEST_F(IntfTest, AnswersCarryTheExactHeaderNamesAndTexts) {
    // Matches from the start of a raw header line. "vt: 31\r\n" therefore checks the exact name
    // case, a single space, and nothing after the value.
    const auto hasLine = [](const Reply& reply, const std::string& start) {
        return std::any_of(reply.headers.begin(), reply.headers.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    const Reply login = Get(LoginQuery(kEmail, kPassword, 31, Key()));
    EXPECT_TRUE(hasLine(login, "vt: 31\r\n"));
    EXPECT_TRUE(hasLine(login, "Set-Cookie: Q="));
    EXPECT_TRUE(hasLine(login, "Set-Cookie: T="));
    EXPECT_TRUE(hasLine(Get(CaptchaQuery(Key())), "sc: "));
    const Reply stamp = Post("/api.php", "a=common&m=stamp");
    EXPECT_TRUE(hasLine(stamp, "API-RESULT: 1\r\n"));
    EXPECT_TRUE(hasLine(stamp, "API-VERIFY: "));

    // SessionCookies logs in again, so the check runs against a fresh session of the same account.
    // Its body is exactly "errno=0&head_url=" followed by the picture URL.
    const Reply checked = Post("/checkpwc.php?" + CheckPwcQuery(8, Key()), SessionCookies());
    const std::string zid = std::to_string(login.Json()["user"]["zid"].asInt64());
    EXPECT_EQ(checked.body, "errno=0&head_url=http://127.0.0.1:" +
                                std::to_string(m_server->HttpPort()) + "/head/" + zid + ".png");
    EXPECT_TRUE(hasLine(checked, "vt: 8\r\n"));
    EXPECT_TRUE(hasLine(checked, "Set-Cookie: Q="));
    EXPECT_TRUE(hasLine(checked, "Set-Cookie: T="));
}

TEST_F(IntfTest, ExpiredSessionsAreRefusedByTheCookieCheckAndTheDataServer) {
    // The session lifetime is set to one second. Both the cookie check and the data server accept
    // the session at first.
    Restart("[Sessions]\nLifetimeSeconds=1\n");
    const std::string cookies = SessionCookies();
    const auto keyAnswer = [&] { return AccountKeyReply(cookies).HeaderValues("API-RESULT"); };
    const auto checkAnswer = [&] { return CheckCookies(cookies); };
    EXPECT_EQ(checkAnswer().rfind("errno=0&", 0), 0u);
    EXPECT_EQ(keyAnswer(), std::vector<std::string>{"1"});

    // Whole seconds count: two of them put the session past its one-second life.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Once the session is past its lifetime, the cookie check answers "errno=1" and the data
    // server answers API-RESULT 0.
    EXPECT_EQ(checkAnswer(), "errno=1");
    EXPECT_EQ(keyAnswer(), std::vector<std::string>{"0"});
    // A new login opens a session that lives again.
    const std::string fresh = SessionCookies();
    EXPECT_EQ(Post("/checkpwc.php?" + CheckPwcQuery(2, Key()), fresh).body.rfind("errno=0&", 0),
              0u);
}

TEST_F(IntfTest, RegistrationChecksAPictureCodeItCarriesOrThatRepeatsDemand) {
    const auto error = [this](const std::string& query) {
        return Get(query).Json()["errno"].asInt();
    };
    const auto email = [](int n) { return "person" + std::to_string(n) + "@example.org"; };
    // The offered token and its code are read from the store before any case is tried.
    const std::pair<std::string, std::string> offered = PictureCode();
    ASSERT_FALSE(offered.second.empty());
    const std::string wrongCode = offered.second == "0000" ? "1111" : "0000";
    struct Case {
        std::string sc;
        std::string uc;
        int error;
    };
    // The carried cases are a wrong code for a real token (5011), a typed code with no token
    // (5010) and a token the server never issued (5011).
    const Case carried[] = {
        {offered.first, wrongCode, 5011},
        {"", "1234", 5010},
        {"not-a-token", "1234", 5011},
    };
    for (const Case& c : carried)
        EXPECT_EQ(error(RegisterQuery(email(0), "pass", Key(), c.sc, c.uc)), c.error) << c.uc;

    // With those three refusals already made, kRegistrationsBeforeCaptcha plain registrations
    // still succeed. The next plain one gets 5010, and a fresh picture code then lets it through.
    for (size_t i = 0; i < orb::AccountService::kRegistrationsBeforeCaptcha; ++i)
        ASSERT_EQ(error(RegisterQuery(email(static_cast<int>(i) + 1), "pass", Key())), 0);
    EXPECT_EQ(error(RegisterQuery(email(9), "pass", Key())), 5010);
    const std::pair<std::string, std::string> demanded = PictureCode();
    EXPECT_EQ(error(RegisterQuery(email(9), "pass", Key(), demanded.first, demanded.second)), 0);
    // Nothing was registered under a refused request.
    EXPECT_EQ(error(LoginQuery(email(0), "pass", 1, Key())), 5009);
    EXPECT_EQ(error(LoginQuery(email(9), "pass", 1, Key())), 0);
}

// Whether an address is taken is the answer's to tell, but not to any number of questions from
// one client without a picture code.
TEST_F(IntfTest, AskingAfterTakenAddressesMeetsThePictureCodeAsRegisteringDoes) {
    const auto error = [this](const std::string& query) {
        return Get(query).Json()["errno"].asInt();
    };
    // Asking after a taken address counts toward the same per-client limit as registering. Past
    // the limit, taken and fresh addresses alike get 5010. With a picture code, the taken address
    // answers 5003 again.
    for (size_t i = 0; i < orb::AccountService::kRegistrationsBeforeCaptcha; ++i)
        EXPECT_EQ(error(RegisterQuery(kEmail, "other", Key())), 5003) << i;
    EXPECT_EQ(error(RegisterQuery(kEmail, "other", Key())), 5010);
    EXPECT_EQ(error(RegisterQuery("fresh@example.org", "other", Key())), 5010);
    const std::pair<std::string, std::string> demanded = PictureCode();
    EXPECT_EQ(error(RegisterQuery(kEmail, "other", Key(), demanded.first, demanded.second)), 5003);
}

TEST_F(IntfTest, ParallelWrongLoginsNeverGetMorePasswordChecksThanTheLimit) {
    constexpr size_t kBurst = 16;
    // All sixteen wrong logins leave the latch together.
    const std::vector<Reply> replies =
        InParallel(kBurst, [this](size_t) { return Get(LoginQuery(kEmail, "wrong", 1, Key())); });
    std::map<int, size_t> counts = ErrorCounts(replies);
    // Exactly kFailuresBeforeCaptcha of the concurrent wrong logins reach a password check. The
    // rest get 5010, and the correct password is demanded a code afterwards.
    EXPECT_EQ(counts[5009], static_cast<size_t>(orb::AccountService::kFailuresBeforeCaptcha));
    EXPECT_EQ(counts[5010], kBurst - orb::AccountService::kFailuresBeforeCaptcha);
    EXPECT_EQ(Get(LoginQuery(kEmail, kPassword, 1, Key())).Json()["errno"].asInt(), 5010);
}

TEST_F(IntfTest, ParallelRegistrationsFromOneClientKeepTheHourlyRule) {
    constexpr size_t kBurst = 12;
    // Twelve registrations of different addresses from one client leave at once. Exactly
    // kRegistrationsBeforeCaptcha succeed and the rest get 5010.
    const std::vector<Reply> replies = InParallel(kBurst, [this](size_t i) {
        return Get(RegisterQuery("burst" + std::to_string(i) + "@example.org", "pass", Key()));
    });
    std::map<int, size_t> counts = ErrorCounts(replies);
    EXPECT_EQ(counts[0], orb::AccountService::kRegistrationsBeforeCaptcha);
    EXPECT_EQ(counts[5010], kBurst - orb::AccountService::kRegistrationsBeforeCaptcha);
}

TEST_F(IntfTest, AnUnknownUserAnswersAsAWrongPasswordDoes) {
    // The loop runs kFailuresBeforeCaptcha + 1 times. The bodies must match byte for byte on every
    // round, including the last, where both switch to 5010 together.
    for (int i = 0; i <= orb::AccountService::kFailuresBeforeCaptcha; ++i) {
        const Reply known = Get(LoginQuery(kEmail, "wrong", 1, Key()));
        const Reply unknown = Get(LoginQuery("nobody@example.com", "wrong", 1, Key()));
        EXPECT_EQ(known.body, unknown.body) << i;
        EXPECT_EQ(known.Json()["errno"].asInt(),
                  i < orb::AccountService::kFailuresBeforeCaptcha ? 5009 : 5010);
    }
}

// An unknown name's attempts are kept where an account's are, so that counting them costs as much
// (a known name's login was measurably slower) and both outlive a restart alike.
TEST_F(IntfTest, AnUnknownUsersWrongPasswordsAreKeptAsAnAccountsAre) {
    for (int i = 0; i < orb::AccountService::kFailuresBeforeCaptcha; ++i) {
        EXPECT_EQ(Get(LoginQuery(kEmail, "wrong", 1, Key())).Json()["errno"].asInt(), 5009);
        // The unknown name is sent capitalized before the restart and lowercase after it. Both
        // answering 5010 shows its count survives the restart and matches the name without regard
        // to case.
        EXPECT_EQ(Get(LoginQuery("Nobody@example.com", "wrong", 1, Key())).Json()["errno"].asInt(),
                  5009);
    }
    Restart("");
    EXPECT_EQ(Get(LoginQuery(kEmail, "wrong", 1, Key())).Json()["errno"].asInt(), 5010);
    EXPECT_EQ(Get(LoginQuery("nobody@example.com", "wrong", 1, Key())).Json()["errno"].asInt(),
              5010);
}

TEST_F(IntfTest, AClientOverItsLimitsIsToldToWait) {
    // With two logins per minute, a wrong and a right login pass and the third gets 5030, even
    // with the right password. Registrations have their own limit: the first succeeds despite the
    // login limit, and the second gets 5030.
    Restart("[Limits]\nLoginsPerMinute=2\nRegistrationsPerHour=1\n");
    const auto refusal = [](const Reply& reply) {
        EXPECT_TRUE(reply.HeaderValues("Set-Cookie").empty());
        EXPECT_FALSE(reply.Json()["errmsg"].asString().empty());
        return reply.Json()["errno"].asInt();
    };
    EXPECT_EQ(refusal(Get(LoginQuery(kEmail, "wrong", 1, Key()))), 5009);
    EXPECT_EQ(Get(LoginQuery(kEmail, kPassword, 1, Key())).Json()["errno"].asInt(), 0);
    EXPECT_EQ(refusal(Get(LoginQuery(kEmail, kPassword, 1, Key()))), 5030);
    EXPECT_EQ(Get(RegisterQuery("first@example.org", "pass", Key())).Json()["errno"].asInt(), 0);
    EXPECT_EQ(refusal(Get(RegisterQuery("second@example.org", "pass", Key()))), 5030);
}

TEST_F(IntfTest, ALogoutEndsItsOwnSessionOnly) {
    const std::string ended = SessionCookies();
    const std::string kept = SessionCookies();
    ASSERT_EQ(CheckCookies(ended).rfind("errno=0&", 0), 0u);
    // The logout body carries the session's cookies. The logout ends that session for the cookie
    // check and for the data server, while the other session stays live.
    const Reply logout = Post("/logout.php", ended);
    EXPECT_EQ(logout.status, 200);
    EXPECT_EQ(logout.body, "errno=0");
    EXPECT_EQ(CheckCookies(ended), "errno=1");
    EXPECT_EQ(AccountKeyReply(ended).HeaderValues("API-RESULT"), std::vector<std::string>{"0"});
    EXPECT_EQ(CheckCookies(kept).rfind("errno=0&", 0), 0u);

    // SignedQuery parses the Q=...&T=... body so Q and T can be used on their own.
    const std::string q = orb::SignedQuery(kept).Value("Q");
    const std::string t = orb::SignedQuery(kept).Value("T");
    // The refused bodies are the ended session again, an empty body, zeros, swapped cookies, and Q
    // alone. Each gets "errno=1", and the kept session still passes afterwards.
    for (const std::string& body :
         {ended, std::string(), std::string("Q=0&T=0"), "Q=" + t + "&T=" + q, "Q=" + q})
        EXPECT_EQ(Post("/logout.php", body).body, "errno=1") << body;
    EXPECT_EQ(CheckCookies(kept).rfind("errno=0&", 0), 0u);
}

TEST_F(IntfTest, SessionsListsLiveSessionsWithoutTheirCookiesAndRevokeEndsThem) {
    const std::string data = (m_dir.Path() / "data").string();
    const std::vector<std::string> mine = {SessionCookies(), SessionCookies()};
    const Reply other = Get(RegisterQuery("other@example.org", "pass", Key()));
    const std::string otherCookies = "Q=" + CookieValue(other.HeaderValues("Set-Cookie"), "Q") +
                                     "&T=" + CookieValue(other.HeaderValues("Set-Cookie"), "T");
    // Counts the occurrences of part anywhere in the text. Restarting one character past each hit
    // allows overlaps.
    const auto lines = [](const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };

    const orb::test::CommandResult listed =
        orb::test::RunServerCommand({"sessions", "--data", data});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(lines(listed.out, std::string(kEmail) + " (account "), 2u) << listed.out;
    EXPECT_EQ(lines(listed.out, "other@example.org (account "), 1u) << listed.out;
    EXPECT_EQ(lines(listed.out, "last used "), 3u) << listed.out;
    EXPECT_NE(listed.out.find("3 live sessions"), std::string::npos) << listed.out;
    // No Q or T secret, not even its first eight characters, may appear in the listing.
    for (const std::string& cookies : {mine[0], mine[1], otherCookies}) {
        const orb::SignedQuery pair(cookies);
        for (const std::string& secret : {orb::SessionCookies::ParseQ(pair.Value("Q"))->secret,
                                          orb::SessionCookies::ParseT(pair.Value("T"))->secret})
            EXPECT_EQ(listed.out.find(secret.substr(0, 8)), std::string::npos) << listed.out;
    }
    // Filtering by an uppercase address still finds the lowercase account's single session.
    const orb::test::CommandResult one =
        orb::test::RunServerCommand({"sessions", "--data", data, "OTHER@example.org"});
    EXPECT_EQ(lines(one.out, " (account "), 1u) << one.out;

    const orb::test::CommandResult revoked =
        orb::test::RunServerCommand({"revoke", "--data", data, kEmail});
    ASSERT_EQ(revoked.exitStatus, 0) << revoked.err;
    // revoke reports how many sessions it ended. The listing then reads "1 live session" in the
    // singular, and revoking an unknown address exits with 1.
    EXPECT_EQ(revoked.out, std::string("ended 2 sessions of ") + kEmail + "\n");
    for (const std::string& cookies : mine)
        EXPECT_EQ(CheckCookies(cookies), "errno=1");
    EXPECT_EQ(CheckCookies(otherCookies).rfind("errno=0&", 0), 0u);
    EXPECT_NE(
        orb::test::RunServerCommand({"sessions", "--data", data}).out.find("1 live session\n"),
        std::string::npos);
    EXPECT_EQ(
        orb::test::RunServerCommand({"revoke", "--data", data, "nobody@example.org"}).exitStatus,
        1);
}

TEST_F(IntfTest, SecretsOverPlainHttpAreRefusedUnlessTheSettingAllowsThem) {
    const Reply secure = Get(LoginQuery(kEmail, kPassword, 1, Key()));
    // Cookies set over HTTPS carry the Secure attribute.
    for (const std::string& cookie : secure.HeaderValues("Set-Cookie"))
        EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    const std::string cookies = SessionCookies();

    const Reply login = GetPlain(LoginQuery(kEmail, kPassword, 1, Key()));
    const Reply enrol = GetPlain(RegisterQuery("plain@example.org", "pass", Key()));
    // Over plain HTTP, login and registration are refused with 5031, with no cookies set.
    for (const Reply& reply : {login, enrol}) {
        EXPECT_EQ(reply.Json()["errno"].asInt(), 5031) << reply.body;
        EXPECT_FALSE(reply.Json()["errmsg"].asString().empty());
        EXPECT_TRUE(reply.HeaderValues("Set-Cookie").empty());
    }
    const std::string checkQuery = "/checkpwc.php?" + CheckPwcQuery(2, Key());
    // The cookie check and logout answer "errno=5031" over plain HTTP. The data server answers
    // API-RESULT 0 with errno 5031.
    EXPECT_EQ(ExchangeUrl(PlainBase() + checkQuery, &cookies).body, "errno=5031");
    EXPECT_EQ(ExchangeUrl(PlainBase() + "/logout.php", &cookies).body, "errno=5031");
    const Reply key = AccountKeyReply(cookies, true);
    EXPECT_EQ(key.HeaderValues("API-RESULT"), std::vector<std::string>{"0"});
    EXPECT_EQ(key.Json()["errno"].asInt(), 5031);
    EXPECT_EQ(CheckCookies(cookies).rfind("errno=0&", 0), 0u) << "the refused logout ended nothing";
    // The picture code is fetched over plain HTTP, as clients do.
    EXPECT_FALSE(GetPlain(CaptchaQuery(Key())).HeaderValues("sc").empty());

    // With AllowSecretsOverHttp set, a plain-HTTP login succeeds and its cookies are set without
    // the Secure attribute.
    Restart("[Network]\nAllowSecretsOverHttp=1\n");
    const Reply allowed = GetPlain(LoginQuery(kEmail, kPassword, 1, Key()));
    EXPECT_EQ(allowed.Json()["errno"].asInt(), 0);
    for (const std::string& cookie : allowed.HeaderValues("Set-Cookie"))
        EXPECT_EQ(cookie.find("Secure"), std::string::npos) << cookie;
}

}  // namespace
