// orb-server against clients that try to wear it down: many packed uploads that state the
// largest unpacked length at once, with and without a login, and many connections that trickle
// their requests from many loopback addresses.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CurlHolders.h"
#include "Database.h"
#include "PasswordHash.h"
#include "ServerProcess.h"
#include "ServerSettings.h"
#include "SessionCookies.h"
#include "TempDir.h"
#include "Watchdog.h"

namespace {

using nimbo::test::AppendToString;
using nimbo::test::CurlHandle;
using nimbo::test::MimeHandle;

using orb::test::ServerProcess;
using namespace std::chrono_literals;

// The packed form of length zero bytes: about 20 KB for the largest length the server accepts.
std::string PackedZeros(uint32_t length) {
    const std::string zeros(length, '\0');
    uLongf size = compressBound(length);
    std::string packed(4 + size, '\0');
    for (int i = 0; i < 4; ++i) {
        packed[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    compress2(reinterpret_cast<Bytef*>(packed.data() + 4), &size,
              reinterpret_cast<const Bytef*>(zeros.data()), length, Z_BEST_COMPRESSION);
    packed.resize(4 + size);
    return packed;
}

// The peak resident memory of a process in KiB, from its status file.
long PeakKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct Upload {
    std::string url;
    std::string qt;
    std::string packed;
    std::string caFile;
};

// Posts upload.php as the plug-in does; the answer's body, or empty on a transport failure.
std::string PostUpload(const Upload& upload) {
    CurlHandle curl(curl_easy_init());
    MimeHandle mime(curl_mime_init(curl.get()));
    const std::string md5 = orb::PasswordHasher::Md5Hex(upload.packed);
    for (const auto& [name, value] :
         {std::pair{"local_md5", md5}, {"last_server_md5", std::string()}, {"t", upload.qt}}) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, name);
        curl_mime_data(part, value.data(), value.size());
    }
    curl_mimepart* data = curl_mime_addpart(mime.get());
    curl_mime_name(data, "data");
    curl_mime_filename(data, "data");
    curl_mime_data(data, upload.packed.data(), upload.packed.size());
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, upload.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, upload.caFile.c_str());
    return curl_easy_perform(curl.get()) == CURLE_OK ? body : std::string();
}

// Each upload states 20 MiB unpacked in about 20 KB; the server used to make room for all of
// them at once (2 GB for 120), before it even knew whether the sender was logged in.
TEST(OrbServerUploads, ManyLargeStatedLengthsAtOnceKeepTheServersMemoryBounded) {
    nimbo::test::Watchdog watchdog(120s, "parallel packed uploads");
    nimbo::test::TempDir dir;
    const std::string data = (dir.Path() / "data").string();
    // All the uploads come from one address.
    std::filesystem::create_directories(data);
    nimbo::test::WriteFileBytes(std::filesystem::path(data) / orb::ServerSettings::kFileName,
                                "[Network]\nConnectionsPerAddress=0\n");
    ServerProcess server(data);
    ASSERT_TRUE(server.Running());
    orb::Database db;
    ASSERT_TRUE(db.Open(data));
    orb::PasswordHash hash;
    ASSERT_TRUE(orb::PasswordHasher::Hash(orb::PasswordHasher::Md5Hex("pw"), hash));
    ASSERT_EQ(db.AddAccount("a@example.test", hash), orb::Database::Result::Ok);
    const int64_t zid = db.FindAccount("a@example.test")->zid;
    ASSERT_TRUE(db.AddSession("0a1b2c", "3d4e5f", zid));
    const std::string loggedIn =
        "Q=" + orb::SessionCookies::MakeQ({zid, "a@example.test", "0a1b2c", ""}) +
        "\r\nT=" + orb::SessionCookies::MakeT({zid, "a@example.test", "3d4e5f", "0"});
    const std::string packed = PackedZeros(0x1400000);
    ASSERT_LT(packed.size(), 32u * 1024);
    const std::string url = "https://127.0.0.1:" + std::to_string(server.HttpsPort()) +
                            "/upload.php?filetype=2&filesize=" + std::to_string(packed.size()) +
                            "&zid=" + std::to_string(zid) + "&vt=1";
    const long before = PeakKib(server.Pid());
    struct Case {
        const char* what;
        std::string qt;
        const char* answer;
    };
    const Case cases[] = {
        {"no login", "Q=x\r\nT=y", "result=-2\r\n"},
        {"logged in", loggedIn, "result="},
    };
    constexpr int kUploads = 120;
    for (const Case& c : cases) {
        std::vector<std::thread> senders;
        std::atomic<int> answered{0};
        for (int i = 0; i < kUploads; ++i) {
            senders.emplace_back([&] {
                const Upload upload{url, c.qt, packed, (dir.Path() / "data" / "ca.pem").string()};
                if (PostUpload(upload).rfind(c.answer, 0) == 0) {
                    ++answered;
                }
            });
        }
        for (std::thread& sender : senders) {
            sender.join();
        }
        EXPECT_EQ(answered, kUploads) << c.what;
        // 120 unpacked copies would be 2.4 GiB; the bodies themselves are 2.4 MiB.
        const long grown = PeakKib(server.Pid()) - before;
        std::printf("%s: the server's peak grew by %ld KiB\n", c.what, grown);
        EXPECT_LT(grown, 256 * 1024) << c.what;
    }
    EXPECT_EQ(db.SyncVersions(zid, 2).size(), 1u);
    EXPECT_EQ(server.Stop(), 0);
}

// A TCP connection to a loopback port from a loopback address of its own choosing.
class TricklingConnection {
public:
    TricklingConnection(uint32_t from, int port, bool secure = false) { Open(from, port, secure); }
    ~TricklingConnection() { ::close(m_fd); }
    TricklingConnection(const TricklingConnection&) = delete;
    TricklingConnection& operator=(const TricklingConnection&) = delete;

    // Sends one more byte of a request head that never ends; false once the server has cut the
    // connection.
    bool Trickle() {
        char buffer[256];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
        return ::send(m_fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
    }
    // Whether the server closed the connection within the time given.
    bool ClosedWithin(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (!Trickle()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    // Over TLS: a record header announcing a 512-byte handshake record.
    void Open(uint32_t from, int port, bool secure) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
        const std::string first = secure ? std::string("\x16\x03\x01\x02\x00", 5)
                                         : "GET /nettest.txt HTTP/1.1\r\nX-Slow: ";
        ::send(m_fd, first.data(), first.size(), MSG_NOSIGNAL);
    }

    int m_fd = -1;
};

// Clients that each trickle a request head from addresses of their own, more of them than the
// server has threads, reconnecting whenever they are cut; the thread that runs them stops with
// the object.
class Tricklers {
public:
    Tricklers(int port, bool secure, int addresses, int perAddress)
        : m_thread([this, port, secure, addresses, perAddress] {
              std::vector<std::unique_ptr<TricklingConnection>> held;
              for (int i = 0; i < addresses * perAddress; ++i) {
                  held.push_back(
                      std::make_unique<TricklingConnection>(Address(i / perAddress), port));
              }
              while (!m_stop) {
                  for (size_t i = 0; i < held.size(); ++i) {
                      if (!held[i]->Trickle()) {
                          ++m_cut;
                          held[i] = std::make_unique<TricklingConnection>(
                              Address(static_cast<int>(i) / perAddress), port, secure);
                      }
                  }
                  std::this_thread::sleep_for(250ms);
              }
          }) {}
    ~Tricklers() {
        m_stop = true;
        m_thread.join();
    }
    Tricklers(const Tricklers&) = delete;
    Tricklers& operator=(const Tricklers&) = delete;

    // 127.0.0.2 and on; 127.0.0.1 stays the other client's.
    static uint32_t Address(int index) {
        return INADDR_LOOPBACK + 1 + static_cast<uint32_t>(index);
    }
    int Cut() const { return m_cut; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cut{0};
    std::thread m_thread;
};

class SlowClientsTest : public ::testing::Test {
protected:
    static constexpr int kThreads = 16;
    static constexpr int kPerAddress = 4;

    void SetUp() override {
        const std::filesystem::path data = m_dir.Path() / "data";
        std::filesystem::create_directories(data);
        nimbo::test::WriteFileBytes(
            data / orb::ServerSettings::kFileName,
            "[Network]\nRequestHeadSeconds=20\nConnectionThreads=" + std::to_string(kThreads) +
                "\nConnectionsPerAddress=" + std::to_string(kPerAddress) + "\n");
        m_server = std::make_unique<ServerProcess>(data.string());
        ASSERT_TRUE(m_server->Running());
    }
    void TearDown() override { EXPECT_EQ(m_server->Stop(), 0); }

    nimbo::test::Watchdog m_watchdog{90s, "slow clients"};
    nimbo::test::TempDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
};

// Three times as many trickling clients as threads, each within its head time: a client that
// sends its request at once is still answered well within the head time.
TEST_F(SlowClientsTest, TricklingClientsDoNotHoldUpAClientThatSendsItsRequestAtOnce) {
    for (const bool secure : {false, true}) {
        const int port = secure ? m_server->HttpsPort() : m_server->HttpPort();
        Tricklers tricklers(port, secure, 3 * kThreads / kPerAddress, kPerAddress);
        // Long enough for the tricklers to take every thread.
        std::this_thread::sleep_for(1500ms);
        for (int round = 0; round < 3; ++round) {
            CurlHandle curl(curl_easy_init());
            const std::string url = std::string(secure ? "https" : "http") +
                                    "://127.0.0.1:" + std::to_string(port) + "/nettest.txt";
            std::string body;
            curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToString);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
            curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
            // A quarter of the head time the tricklers would otherwise hold each thread.
            curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
            const std::string caFile = (m_dir.Path() / "data" / "ca.pem").string();
            curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile.c_str());
            EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK) << url << " round " << round;
            EXPECT_EQ(body, "ok\n") << url;
        }
        EXPECT_GT(tricklers.Cut(), 0) << (secure ? "https" : "http");
    }
}

TEST_F(SlowClientsTest, AnAddressKeepsOnlyItsMostConnectionsOpen) {
    std::vector<std::unique_ptr<TricklingConnection>> held;
    for (int i = 0; i < kPerAddress; ++i) {
        held.push_back(
            std::make_unique<TricklingConnection>(Tricklers::Address(0), m_server->HttpPort()));
    }
    TricklingConnection another(Tricklers::Address(0), m_server->HttpPort());
    EXPECT_TRUE(another.ClosedWithin(2s));
    for (const auto& connection : held) {
        EXPECT_TRUE(connection->Trickle());
    }
    TricklingConnection otherAddress(Tricklers::Address(1), m_server->HttpPort());
    EXPECT_FALSE(otherAddress.ClosedWithin(1s));
}

}  // namespace
