// The reference account server: one process serving the same endpoints over HTTP and HTTPS on
// the listen address. Bind() picks the ports (0 asks the system for a free one), Start() serves
// each protocol on a thread of its own, Stop() ends both and joins them (on the thread that
// called Start); the destructor stops and joins. Sockets run with TCP_NODELAY, and a kept-alive
// connection serves many requests. Each listener serves a connection on a thread of its own,
// started when no thread is free, up to a ceiling sized for the machine; a connection that stays
// idle or silent gives its thread back within a few seconds, and one that sends its request too
// slowly is cut (RequestDeadlines). So idle or slow clients cannot starve others.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "AccountService.h"
#include "Certificates.h"
#include "DataService.h"
#include "Database.h"
#include "FaultPlan.h"
#include "NoticeService.h"
#include "ReportService.h"
#include "RequestDeadlines.h"
#include "ServerSettings.h"
#include "SyncService.h"

namespace httplib {
class Server;
class SSLServer;
struct Response;
}  // namespace httplib

namespace orb {

struct ServerOptions {
    std::string dataFolder;
    std::string listenAddress = "127.0.0.1";
    int httpPort = 8080;
    int httpsPort = 8443;
    // A certificate (with its chain) and key the operator has; when empty the server makes its
    // own CA and a certificate for the loopback names in the data folder.
    std::string certFile;
    std::string keyFile;
    ServerSettings settings;
    // The faults staged in the answers of each page, for tests of the clients.
    FaultPlan faults;
};

class OrbServer {
public:
    static constexpr size_t kKeepAliveRequests = 1000;
    // Larger request bodies are refused (413) before they are read.
    static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
    // How long a kept-alive connection may wait for its next request.
    static constexpr time_t kKeepAliveSeconds = 5;
    // How long a read or a write may wait for the peer.
    static constexpr time_t kSocketWaitSeconds = 5;
    // The most threads of each listener: this many per processor, at least kLeastThreads.
    static constexpr unsigned kThreadsPerProcessor = 64;
    static constexpr unsigned kLeastThreads = 256;

    // The number of connections each listener serves at once on this machine, unless the
    // settings give one.
    static size_t MostThreads();
    // How long a stalled answer waits at most: far past any client's time-out.
    static constexpr int kStallSeconds = 120;
    // The size of an oversized answer.
    static constexpr size_t kOversizeBytes = 64 * 1024 * 1024;

    OrbServer();
    ~OrbServer();
    OrbServer(const OrbServer&) = delete;
    OrbServer& operator=(const OrbServer&) = delete;

    // Opens the store, makes or loads the certificates (or takes the operator's), binds both
    // ports; false with Error().
    bool Bind(const ServerOptions& options);
    void Start();
    void Stop();

    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }
    // The host name clients use to reach this server.
    const std::string& ClientHost() const { return m_clientHost; }
    // The TLS files in use; caFile is empty when the operator's certificate is served.
    const CertificateFiles& Files() const { return m_files; }
    const std::string& Error() const { return m_error; }
    // A loopback port that refuses every connection while the server runs, for the pages whose
    // fault is "refuse"; 0 when none is.
    int RefusingPort() const { return m_refusingPort; }

private:
    // Sets up server's routes; secure says whether it is the HTTPS listener.
    void Configure(httplib::Server& server, bool secure);
    void ConfigureSync(httplib::Server& server, bool secure);
    // Sends the answer of page as its staged fault has it; answer is not asked for when the fault
    // leaves the request unserved.
    void Reply(std::string_view page, const std::function<Answer()>& answer,
               httplib::Response& response);
    // Waits until the stall is over: kStallSeconds, or the server stops.
    void Stall();
    bool BindRefusingPort(const std::string& address);

    // Made before the listeners and dropped after them: their connections use it to the end.
    std::unique_ptr<RequestDeadlines> m_deadlines;
    size_t m_mostThreads = 0;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<httplib::SSLServer> m_https;
    std::thread m_httpThread;
    std::thread m_httpsThread;
    std::atomic<bool> m_httpEnded{false};
    std::atomic<bool> m_httpsEnded{false};
    std::mutex m_dbMutex;
    Database m_db;
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<DataService> m_data;
    std::unique_ptr<ReportService> m_reports;
    std::unique_ptr<NoticeService> m_notices;
    std::unique_ptr<SyncService> m_sync;
    FaultPlan m_faults;
    std::mutex m_stallMutex;
    std::condition_variable m_stallEnded;
    bool m_stopping = false;
    int m_refusingSocket = -1;
    int m_refusingPort = 0;
    CertificateFiles m_files;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    std::string m_clientHost;
    std::string m_error;
    // The listening sockets of HTTP and HTTPS, once bound.
    int m_listeners[2] = {-1, -1};
};

}  // namespace orb
