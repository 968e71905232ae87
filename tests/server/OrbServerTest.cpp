// orb-server as a program: its command lines, the client configuration it writes, its TLS
// identity (its own or the operator's), the addresses it listens on, its settings file and
// kept-alive connections.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfigFileManager.h"
#include "CurlHolders.h"
#include "Database.h"
#include "PasswordHash.h"
#include "ServerProcess.h"
#include "ServerSettings.h"
#include "TempDir.h"
#include "TestCertificates.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"

namespace {

using nimbo::test::AppendToString;
using nimbo::test::CurlHandle;

using orb::test::RunServerCommand;
using orb::test::ServerProcess;
using namespace std::chrono_literals;

struct Fetched {
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    std::string body;
    long localPort = 0;
    long newConnections = 0;
};

// Sends one request on the given handle and records its outcome. Options set on a handle stay set
// for later transfers on it, so an empty caFile leaves any earlier CAINFO in place. When no
// response arrives, `status` stays 0 and `code` carries the curl error.
Fetched Fetch(CURL* curl, const std::string& url, const std::string& caFile,
              long timeoutMs = 10000) {
    // Every field starts at its default, so a transfer that never reaches the server still returns
    // a Fetched whose `status` reads as no response.
    Fetched result;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    // The loopback server must be reached directly, even when the environment sets a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // Comparing the local port of two transfers shows whether they shared one TCP connection.
    curl_easy_getinfo(curl, CURLINFO_LOCAL_PORT, &result.localPort);
    // Counts only the connections this transfer had to open; 0 means it reused a kept-alive one.
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &result.newConnections);
    return result;
}

// Each command line is malformed or mixes options that do not belong together, and each must end
// with status 2 and a usage text on stderr. A password is fed on stdin, so adduser cases fail on
// their arguments rather than on a missing password.
TEST(OrbServerCommandLine, RejectsBadArgumentsWithStatusTwo) {
    nimbo::test::Watchdog wd(20s, "bad command lines");
    nimbo::test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--listen", "127.0.0.1"},
        {"--data", dir.Str(), "--http-port", "http"},
        {"--data", dir.Str(), "--https-port", "70000"},
        {"--data", dir.Str(), "--unknown"},
        {"--data"},
        {"adduser", "--data", dir.Str()},
        {"adduser", "--data", dir.Str(), "not-an-address"},
        {"adduser", "--data", dir.Str(), "a@example.com", "--http-port", "1"},
        {"reports"},
        {"reports", "--data", dir.Str(), "--client-config", "x.ini"},
        {"reports", "--data", dir.Str(), "extra"},
        {"revoke", "--data", dir.Str()},
        {"revoke", "--data", dir.Str(), "a@example.com", "b@example.com"},
        {"sessions", "--data", dir.Str(), "--http-port", "1"},
        {"--data", dir.Str(), "--fault", "nowhere.php=503"},
        {"--data", dir.Str(), "--fault", "intf.php=slow"},
        {"--data", dir.Str(), "--fault", "intf.php"},
        {"--data", dir.Str(), "--sync-fault", "refused"},
    };
    // Each case runs as its own process, so a case that wrongly starts serving would be cut off by
    // the watchdog rather than pass.
    for (const auto& args : cases) {
        const orb::test::CommandResult result = RunServerCommand(args, "secret\n");
        EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(args);
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << result.err;
    }
}

// The newline that ends the password on stdin is not part of it: only Md5Hex("p@ss word")
// verifies.
TEST(OrbServerAddUser, StoresOnlyASlowHashOfThePasswordDigest) {
    nimbo::test::Watchdog wd(30s, "adduser");
    nimbo::test::TempDir dir;
    const orb::test::CommandResult added =
        RunServerCommand({"adduser", "--data", dir.Str(), "user@example.com"}, "p@ss word\n");
    ASSERT_EQ(added.exitStatus, 0) << added.err;

    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str())) << db.Error();
    const auto account = db.FindAccount("user@example.com");
    ASSERT_TRUE(account.has_value());
    // A stored account gets a positive id.
    EXPECT_GT(account->zid, 0);
    const std::string digest = orb::PasswordHasher::Md5Hex("p@ss word");
    EXPECT_TRUE(orb::PasswordHasher::Verify(digest, account->password));
    EXPECT_FALSE(
        orb::PasswordHasher::Verify(orb::PasswordHasher::Md5Hex("p@ss word2"), account->password));
    // The stored hash must use at least 100000 iterations of its slow function.
    EXPECT_GE(account->password.iterations, 100000);

    // The account store is readable and writable by its owner alone, mode 0600.
    const std::filesystem::path store = dir.Path() / orb::Database::kFileName;
    EXPECT_EQ(std::filesystem::status(store).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string file = nimbo::test::ReadFileBytes(store);
    // Neither the MD5 digest the client would send nor the plain password may appear anywhere in
    // the raw file bytes.
    EXPECT_EQ(file.find(digest), std::string::npos);
    EXPECT_EQ(file.find("p@ss word"), std::string::npos);
}

// A second adduser for a taken address ends with status 1, a runtime refusal rather than a usage
// error. That holds for an upper-case spelling too, and the first password stays in force.
TEST(OrbServerAddUser, RefusesAnAddressThatHasAnAccount) {
    nimbo::test::Watchdog wd(30s, "adduser twice");
    nimbo::test::TempDir dir;
    ASSERT_EQ(
        RunServerCommand({"adduser", "--data", dir.Str(), "twice@example.com"}, "one\n").exitStatus,
        0);
    for (const std::string email : {"twice@example.com", "TWICE@example.com"}) {
        const orb::test::CommandResult again =
            RunServerCommand({"adduser", "--data", dir.Str(), email}, "two\n");
        EXPECT_EQ(again.exitStatus, 1) << email;
        EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    }
    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str()));
    EXPECT_TRUE(orb::PasswordHasher::Verify(orb::PasswordHasher::Md5Hex("one"),
                                            db.FindAccount("twice@example.com")->password));
}

// Empty stdin gives no password at all, and the command must leave no account behind.
TEST(OrbServerAddUser, RefusesAnEmptyPassword) {
    nimbo::test::Watchdog wd(20s, "adduser without password");
    nimbo::test::TempDir dir;
    const orb::test::CommandResult result =
        RunServerCommand({"adduser", "--data", dir.Str(), "empty@example.com"}, "");
    EXPECT_EQ(result.exitStatus, 1);
    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str()));
    EXPECT_FALSE(db.FindAccount("empty@example.com").has_value());
}

// Starts one server per test, writing its client configuration beside a fresh data folder, and
// expects it to stop with status 0.
class ServingTest : public ::testing::Test {
protected:
    // The data folder is a subfolder that does not exist yet, so the server has to create it. The
    // permission test relies on that.
    void SetUp() override {
        m_configFile = (m_dir.Path() / "nimbo-config.ini").string();
        m_server = std::make_unique<ServerProcess>(
            (m_dir.Path() / "data").string(),
            std::vector<std::string>{"--client-config", m_configFile});
        ASSERT_TRUE(m_server->Running());
    }
    void TearDown() override { EXPECT_EQ(m_server->Stop(), 0); }

    std::string CaFile() const {
        // The CA path is read back from the written client configuration, so tests trust only what
        // the server told its clients.
        return nimbo::WideToUtf8(ConfigFileManager(nimbo::Utf8ToWide(m_configFile)).CaFile());
    }

    // Members are built in declaration order and destroyed in reverse, so this watchdog is armed
    // before the server starts and outlives its stop.
    nimbo::test::Watchdog m_wd{std::chrono::seconds(60), "orb-server serving"};
    nimbo::test::TempDir m_dir;
    std::string m_configFile;
    std::unique_ptr<ServerProcess> m_server;
};

// The server keeps its own list of the plug-in's addresses: each one written must keep the
// scheme and path of the plug-in's default and point at this server.
TEST_F(ServingTest, ClientConfigurationPointsThePlugInAtTheBoundPorts) {
    const ConfigFileManager written(nimbo::Utf8ToWide(m_configFile));
    // /dev/null is not a directory, so this path names no file and the manager can only hold its
    // defaults.
    const ConfigFileManager defaults(u"/dev/null/nimbo-config.ini");
    using Server = ConfigFileManager::Server;
    for (int index = 0; index < static_cast<int>(Server::Count); ++index) {
        const auto server = static_cast<Server>(index);
        const std::string fallback = nimbo::WideToUtf8(defaults.ServerAddress(server));
        const bool secure = fallback.starts_with("https://");
        const size_t path = fallback.find('/', fallback.find("://") + 3);
        const std::string expected =
            (secure ? "https://127.0.0.1:" + std::to_string(m_server->HttpsPort())
                    : "http://127.0.0.1:" + std::to_string(m_server->HttpPort())) +
            (path == std::string::npos ? "" : fallback.substr(path));
        EXPECT_EQ(nimbo::WideToUtf8(written.ServerAddress(server)), expected) << index;
    }
    for (int key = 0; key < static_cast<int>(ConfigFileManager::SharedKey::Count); ++key) {
        const auto which = static_cast<ConfigFileManager::SharedKey>(key);
        // Shared keys are copied unchanged from the defaults when no settings file sets them.
        EXPECT_EQ(written.Key(which), defaults.Key(which)) << key;
    }
    EXPECT_EQ(written.SyncVtOffset(), defaults.SyncVtOffset());
    // With the server's own CA in the configuration, clients must not drop to plain HTTP.
    EXPECT_FALSE(written.AllowHttpFallback());
    EXPECT_EQ(CaFile(), (m_dir.Path() / "data" / "ca.pem").string());
}

// The certificate must verify for both the IP address and the host name, so it has to name both.
TEST_F(ServingTest, HttpsAnswersWithACertificateThatTheConfiguredCaVerifies) {
    CurlHandle curl(curl_easy_init());
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const Fetched fetched =
            Fetch(curl.get(),
                  "https://" + host + ":" + std::to_string(m_server->HttpsPort()) + "/nettest.txt",
                  CaFile());
        EXPECT_EQ(fetched.code, CURLE_OK) << host << ": " << curl_easy_strerror(fetched.code);
        EXPECT_EQ(fetched.status, 200) << host;
        EXPECT_FALSE(fetched.body.empty());
    }
    // Without the server's CA the same certificate must not pass.
    nimbo::test::WriteFileBytes(m_dir.Path() / "other-ca.pem", "");
    // A fresh handle, so no CAINFO from the earlier transfers carries over.
    CurlHandle strict(curl_easy_init());
    const Fetched refused = Fetch(
        strict.get(), "https://127.0.0.1:" + std::to_string(m_server->HttpsPort()) + "/nettest.txt",
        (m_dir.Path() / "other-ca.pem").string());
    EXPECT_NE(refused.code, CURLE_OK);
}

// Twenty-five requests on one handle per scheme. After the first, none may open a new connection
// or change its local port, which proves the server keeps the connection alive over both HTTP and
// TLS.
TEST_F(ServingTest, KeptAliveConnectionServesManyRequests) {
    const std::vector<std::string> bases = {
        "http://127.0.0.1:" + std::to_string(m_server->HttpPort()),
        "https://127.0.0.1:" + std::to_string(m_server->HttpsPort()),
    };
    constexpr int kRequests = 25;
    for (const std::string& base : bases) {
        // One handle per base, so the plain and TLS connections are judged apart.
        CurlHandle curl(curl_easy_init());
        long firstPort = 0;
        for (int i = 0; i < kRequests; ++i) {
            // CAINFO is passed for the plain base too. curl uses it only for TLS.
            const Fetched fetched = Fetch(curl.get(), base + "/nettest.txt", CaFile());
            ASSERT_EQ(fetched.code, CURLE_OK) << base << " request " << i;
            ASSERT_EQ(fetched.status, 200);
            if (i == 0) {
                firstPort = fetched.localPort;
                continue;
            }
            EXPECT_EQ(fetched.newConnections, 0) << base << " request " << i;
            EXPECT_EQ(fetched.localPort, firstPort) << base << " request " << i;
        }
    }
}

TEST_F(ServingTest, NetworkTestAndProxyProbeAnswerPlainly) {
    const ConfigFileManager written(nimbo::Utf8ToWide(m_configFile));
    using Server = ConfigFileManager::Server;
    // The paths are appended to the addresses the server wrote, so this also checks that those
    // addresses reach it.
    const std::vector<std::string> urls = {
        nimbo::WideToUtf8(written.ServerAddress(Server::BrowserWebSite)) + "/nettest.txt",
        nimbo::WideToUtf8(written.ServerAddress(Server::ProfileServer)) + "/proxyerr.php",
    };
    for (const std::string& url : urls) {
        CurlHandle curl(curl_easy_init());
        const Fetched fetched = Fetch(curl.get(), url, CaFile());
        EXPECT_EQ(fetched.code, CURLE_OK) << url;
        EXPECT_EQ(fetched.status, 200) << url;
        EXPECT_FALSE(fetched.body.empty()) << url;
    }
    CurlHandle curl(curl_easy_init());
    // A path that does not exist must give a 404, not the network-test page.
    EXPECT_EQ(Fetch(curl.get(), urls[0] + ".missing", CaFile()).status, 404);
}

// The configuration file gets mode 0600 and the data folder 0700.
TEST_F(ServingTest, TheClientConfigurationAndTheDataFolderAreTheOwnersOnly) {
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(m_configFile).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(m_dir.Path() / "data").permissions() & perms::all,
              perms::owner_all);
}

// A TCP connection to the loopback port, closed at the end.
class RawConnection {
public:
    // SOCK_CLOEXEC keeps this socket out of any process the test later starts, which would
    // otherwise hold the connection open after this object closes it.
    explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect leaves the object usable but reporting not connected.
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_connected; }
    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process. A partial send counts as failure.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Whether the server has closed the connection (whatever it sent before is read and dropped).
    bool ClosedByServer() {
        char buffer[512];
        for (;;) {
            // MSG_DONTWAIT keeps each read from blocking, so the loop ends as soon as the buffer
            // is drained.
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0) {
                return true;
            }
            if (got < 0) {
                // EAGAIN or EWOULDBLOCK means nothing more to read while the connection is still
                // open. Any other error, such as a reset, counts as closed.
                return errno != EAGAIN && errno != EWOULDBLOCK;
            }
        }
    }

private:
    int m_fd;
    bool m_connected = false;
};

// Nine connections are held open and silent on a port while a tenth client, curl, must still be
// served within 3 seconds.
TEST_F(ServingTest, IdleAndSlowConnectionsDoNotHoldUpAnotherClient) {
    struct Case {
        const char* what;
        std::string firstBytes;  // what each held connection sends before it falls silent
    };
    const Case cases[] = {
        {"idle", ""},
        {"slow sender",
         "POST /hc.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nab"},
    };
    // Nine held connections, each of which may tie up a server thread while it waits.
    constexpr int kHeld = 9;
    for (const Case& c : cases) {
        for (const bool secure : {false, true}) {
            const int port = secure ? m_server->HttpsPort() : m_server->HttpPort();
            std::vector<std::unique_ptr<RawConnection>> held;
            for (int i = 0; i < kHeld; ++i) {
                held.push_back(std::make_unique<RawConnection>(port));
                ASSERT_TRUE(held.back()->Connected());
                // On the TLS port the slow sender's HTTP bytes are not sent, so both cases there
                // are plain idle connections.
                if (!c.firstBytes.empty() && !secure) {
                    ASSERT_TRUE(held.back()->Send(c.firstBytes));
                }
            }
            // Well below the time a held connection may keep its thread.
            CurlHandle curl(curl_easy_init());
            const std::string url = std::string(secure ? "https" : "http") +
                                    "://127.0.0.1:" + std::to_string(port) + "/nettest.txt";
            const Fetched fetched = Fetch(curl.get(), url, CaFile(), 3000);
            EXPECT_EQ(fetched.code, CURLE_OK) << c.what << " " << url;
            EXPECT_EQ(fetched.status, 200) << c.what << " " << url;
        }
    }
}

// Each byte comes well within the socket's wait, so only the request's deadline can end these.
TEST(OrbServerDeadlines, ARequestTrickledAByteAtATimeIsCutAtItsDeadline) {
    // The settings file inside the data folder allows 2 s for a request head and 1000 body bytes
    // per second.
    nimbo::test::Watchdog watchdog(std::chrono::seconds(90), "trickled requests");
    nimbo::test::TempDir dir;
    const std::filesystem::path data = dir.Path() / "data";
    std::filesystem::create_directories(data);
    nimbo::test::WriteFileBytes(
        data / orb::ServerSettings::kFileName,
        "[Network]\nRequestHeadSeconds=2\nRequestBodyBytesPerSecond=1000\n");
    ServerProcess server(data.string());
    ASSERT_TRUE(server.Running());
    struct Case {
        const char* what;
        bool secure;
        std::string firstBytes;
    };
    const Case cases[] = {
        {"head", false, "POST /hc.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "},
        {"body", false, "POST /hc.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n"},
        // A TLS record header announcing a 512-byte handshake record.
        {"handshake", true, std::string("\x16\x03\x01\x02\x00", 5)},
    };
    for (const Case& c : cases) {
        RawConnection connection(c.secure ? server.HttpsPort() : server.HttpPort());
        ASSERT_TRUE(connection.Connected()) << c.what;
        ASSERT_TRUE(connection.Send(c.firstBytes)) << c.what;
        const auto start = std::chrono::steady_clock::now();
        bool cut = false;
        // Twelve seconds leaves room above every deadline set here.
        while (!cut && std::chrono::steady_clock::now() - start < std::chrono::seconds(12)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A send can still succeed just after the server closes, so the read side is checked
            // too.
            cut = connection.ClosedByServer() || !connection.Send("a");
        }
        EXPECT_TRUE(cut) << c.what << ": still open after 12 s of a byte every 0.3 s";
    }
    EXPECT_EQ(server.Stop(), 0);
}

// The first start must create ca.pem and a server-key.pem of mode 0600. A second start on the same
// folder must reuse the same CA rather than make a new one.
TEST(OrbServerIdentity, KeepsItsCertificateAcrossStarts) {
    nimbo::test::Watchdog wd(60s, "two starts");
    nimbo::test::TempDir dir;
    std::string firstCa;
    {
        ServerProcess first(dir.Str());
        ASSERT_TRUE(first.Running());
        firstCa = nimbo::test::ReadFileBytes(dir.Path() / "ca.pem");
        EXPECT_EQ(first.Stop(), 0);
    }
    ASSERT_NE(firstCa.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(dir.Path() / "server-key.pem").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ServerProcess second(dir.Str());
    ASSERT_TRUE(second.Running());
    EXPECT_EQ(nimbo::test::ReadFileBytes(dir.Path() / "ca.pem"), firstCa);
    EXPECT_EQ(second.Stop(), 0);
}

// The second server asks for the first one's HTTP port. Failing to bind it must end with status 1
// and "cannot listen" on stderr.
TEST(OrbServerIdentity, ReportsAPortInUse) {
    nimbo::test::Watchdog wd(30s, "port in use");
    nimbo::test::TempDir dir;
    ServerProcess first((dir.Path() / "one").string());
    ASSERT_TRUE(first.Running());
    const orb::test::CommandResult second =
        RunServerCommand({"--data", (dir.Path() / "two").string(), "--http-port",
                          std::to_string(first.HttpPort()), "--https-port", "0"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
}

// Builds the network-test URL for a scheme, host and port.
std::string NetTest(const char* scheme, const std::string& host, int port) {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port) + "/nettest.txt";
}

// One request on a connection of its own, closed at once: a kept-alive one would hold up the
// server's stop.
Fetched FetchOnce(const std::string& url, const std::string& caFile) {
    CurlHandle curl(curl_easy_init());
    return Fetch(curl.get(), url, caFile);
}

// A certificate authority of an operator, made for the test.
class OperatorCertificateTest : public ::testing::Test {
protected:
    // Every test here fails at once if the operator's authority could not be made.
    void SetUp() override { ASSERT_TRUE(m_authority.Valid()); }

    nimbo::test::Watchdog m_wd{std::chrono::seconds(60), "operator certificate"};
    nimbo::test::TempDir m_dir;
    // Built after m_dir by declaration order, so the directory exists when the authority writes
    // into it.
    nimbo::test::TestAuthority m_authority{m_dir.Path(), "operator"};
    std::filesystem::path m_data = m_dir.Path() / "data";
};

// With --cert and --key, the certificate issued for localhost is served and verifies against the
// operator's CA. The server must create none of its own identity files.
TEST_F(OperatorCertificateTest, IsServedInsteadOfTheServersOwn) {
    const nimbo::test::LoopbackTls tls = m_authority.Issue("orb", "DNS:localhost");
    const std::string configFile = (m_dir.Path() / "nimbo-config.ini").string();
    ServerProcess server(m_data.string(), {"--cert", tls.certFile, "--key", tls.keyFile,
                                           "--client-config", configFile});
    ASSERT_TRUE(server.Running());
    const Fetched fetched =
        FetchOnce(NetTest("https", "localhost", server.HttpsPort()), m_authority.CaFile());
    EXPECT_EQ(fetched.code, CURLE_OK) << curl_easy_strerror(fetched.code);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(server.Stop(), 0);

    for (const char* own : {"ca.pem", "server.pem", "server-key.pem"})
        EXPECT_FALSE(std::filesystem::exists(m_data / own)) << own;
    // Clients check the operator's certificate against their usual authorities.
    EXPECT_EQ(ConfigFileManager(nimbo::Utf8ToWide(configFile)).CaFile(), u"");
}

// Giving only one of --cert and --key is a usage error, status 2. A key that does not match the
// certificate, or a missing file, gives status 1 and a load error.
TEST_F(OperatorCertificateTest, IsRefusedWithoutItsKey) {
    const nimbo::test::LoopbackTls one = m_authority.Issue("one", "IP:127.0.0.1");
    const nimbo::test::LoopbackTls two = m_authority.Issue("two", "IP:127.0.0.1");
    const std::string missing = (m_dir.Path() / "missing.pem").string();
    struct Case {
        std::vector<std::string> options;
        int exitStatus;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--cert", one.certFile}, 2, "--cert and --key go together"},
        {{"--key", one.keyFile}, 2, "--cert and --key go together"},
        {{"--cert", one.certFile, "--key", two.keyFile}, 1, "cannot load the TLS certificate"},
        {{"--cert", missing, "--key", one.keyFile}, 1, "cannot load the TLS certificate"},
        {{"--cert", one.certFile, "--key", missing}, 1, "cannot load the TLS certificate"},
    };
    for (const Case& c : cases) {
        // Port 0 for both listeners, so a case that wrongly passes cannot fail on a port already
        // in use.
        std::vector<std::string> args = {"--data", m_data.string(), "--http-port",
                                         "0",      "--https-port",  "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const orb::test::CommandResult result = RunServerCommand(args);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << ::testing::PrintToString(c.options);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST(OrbServerListen, EveryAddressPointsLocalClientsAtLoopback) {
    nimbo::test::Watchdog wd(60s, "listen addresses");
    nimbo::test::TempDir dir;
    std::vector<std::string> addresses = {"0.0.0.0"};
    if (std::filesystem::exists("/proc/net/if_inet6"))
        addresses.push_back("::");
    for (const std::string& address : addresses) {
        // The data folder and configuration file are reused across addresses, so each start has to
        // rewrite the configuration.
        const std::string configFile = (dir.Path() / "nimbo-config.ini").string();
        ServerProcess server((dir.Path() / "data").string(),
                             {"--listen", address, "--client-config", configFile});
        ASSERT_TRUE(server.Running()) << address;
        const ConfigFileManager written(nimbo::Utf8ToWide(configFile));
        const std::string base = "https://127.0.0.1:" + std::to_string(server.HttpsPort());
        EXPECT_EQ(nimbo::WideToUtf8(written.ServerAddress(ConfigFileManager::Server::DataServer)),
                  base)
            << address;
        const Fetched fetched =
            FetchOnce(base + "/nettest.txt", nimbo::WideToUtf8(written.CaFile()));
        EXPECT_EQ(fetched.code, CURLE_OK) << address << ": " << curl_easy_strerror(fetched.code);
        // Plain HTTP needs no CA, so an empty caFile is passed.
        EXPECT_EQ(FetchOnce(NetTest("http", "127.0.0.1", server.HttpPort()), "").status, 200)
            << address;
        EXPECT_EQ(server.Stop(), 0) << address;
    }
}

// A settings file outside the data folder is read where --settings names it. Its key reaches the
// client configuration, and it is not copied into the data folder.
TEST(OrbServerSettingsFile, IsReadWhereTheOptionNamesIt) {
    nimbo::test::Watchdog wd(60s, "settings file");
    nimbo::test::TempDir dir;
    const std::filesystem::path data = dir.Path() / "data";
    const std::filesystem::path settings = dir.Path() / "etc" / "orb-server.ini";
    std::filesystem::create_directories(settings.parent_path());
    // Comments alone keep every default; a key set here reaches the client configuration.
    nimbo::test::WriteFileBytes(settings,
                                "; the operator's settings\n[Keys]\nApplicationKey=abcdefabcd\n");
    const std::string configFile = (dir.Path() / "nimbo-config.ini").string();
    {
        ServerProcess server(data.string(),
                             {"--settings", settings.string(), "--client-config", configFile});
        ASSERT_TRUE(server.Running());
        EXPECT_EQ(server.Stop(), 0);
    }
    EXPECT_EQ(ConfigFileManager(nimbo::Utf8ToWide(configFile))
                  .Key(ConfigFileManager::SharedKey::ApplicationKey),
              "abcdefabcd");
    EXPECT_FALSE(std::filesystem::exists(data / orb::ServerSettings::kFileName));

    // A zero session lifetime must be refused with status 1 and an error that names the settings
    // file.
    nimbo::test::WriteFileBytes(settings, "[Sessions]\nLifetimeSeconds=0\n");
    const orb::test::CommandResult refused =
        RunServerCommand({"--data", data.string(), "--settings", settings.string(), "--http-port",
                          "0", "--https-port", "0"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find(settings.string()), std::string::npos) << refused.err;
}

// Help wins over everything else: even with a data folder that does not exist, it exits 0 and
// prints the usage to stdout only.
TEST(OrbServerCommandLine, PrintsItsUsageOnRequest) {
    nimbo::test::Watchdog wd(20s, "help");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--data", "/nonexistent", "--help"}}) {
        const orb::test::CommandResult result = RunServerCommand(args);
        EXPECT_EQ(result.exitStatus, 0) << ::testing::PrintToString(args);
        // rfind at position 0 matches only when the output begins with this text.
        EXPECT_EQ(result.out.rfind("usage: orb-server", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("--cert FILE --key FILE"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
