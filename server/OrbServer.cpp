/*
 * Turns the two httplib listeners into the account server. Configure gives each listener the same
 * socket settings, thread pool, deadlines and routes, and each route hands its request to one of
 * the services through Reply. Reply applies the page's staged fault before or after the service
 * builds its Answer. Bind must run before Start: it creates the services, the deadlines and the
 * certificates that Configure and the pools use. Stop releases stalled handlers first, then stops
 * and joins both listener threads.
 */
#include "OrbServer.h"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>

#include "ConnectionPool.h"
#include "ServerLog.h"

namespace orb {

namespace {

constexpr const char* kNetTestBody = "ok\n";

// SO_REUSEADDR lets a restarted server bind a port whose old connections are still closing.
// TCP_NODELAY sends small answers at once instead of holding them back for coalescing.
void SetSocketOptions(socket_t sock) {
    const int on = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The query exactly as sent: signatures cover its pieces, which the server decodes itself.
std::string RawQuery(const httplib::Request& request) {
    // Everything after the first '?' is taken undecoded: "/intf.php?a=%41&b=2" gives "a=%41&b=2",
    // and a target without '?' gives "".
    const size_t question = request.target.find('?');
    return question == std::string::npos ? std::string() : request.target.substr(question + 1);
}

// Headers are added with emplace, so a name the response already carries gains a second value
// rather than replacing the first.
void Send(const Answer& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.headers.emplace(name, value);
    }
    response.set_content(answer.body, answer.contentType.c_str());
}

// Clients reach a server that listens on every address through loopback; an IPv6 address stands
// in brackets in a URL.
std::string ClientHostOf(const std::string& listenAddress) {
    if (listenAddress == "0.0.0.0" || listenAddress == "::") {
        return "127.0.0.1";
    }
    return listenAddress.find(':') == std::string::npos ? listenAddress : "[" + listenAddress + "]";
}

// Port 0 lets the system choose; the result is the bound port or -1.
int BindPort(httplib::Server& server, const std::string& address, int port) {
    // bind_to_any_port reports the port the system chose; bind_to_port only reports success, so
    // the requested port is returned.
    if (port == 0) {
        return server.bind_to_any_port(address);
    }
    return server.bind_to_port(address, port) ? port : -1;
}

SyncRequest SyncRequestOf(const httplib::Request& request, bool secure) {
    SyncRequest sync;
    sync.secure = secure;
    sync.rawQuery = RawQuery(request);
    sync.qt = request.get_file_value("t").content;
    sync.lastServerMd5 = request.get_file_value("last_server_md5").content;
    sync.localMd5 = request.get_file_value("local_md5").content;
    // An absent field and an empty one both give empty content, so whether "data" was sent at all
    // is recorded separately.
    sync.hasData = request.has_file("data");
    sync.data = request.get_file_value("data").content;
    return sync;
}

// Sends answer with its body cut in the middle and the connection closed: the client sees fewer
// bytes than the announced length.
void SendTruncated(const Answer& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.headers.emplace(name, value);
    }
    // The provider lambda is called after this function returns, so it shares ownership of a copy
    // of the body. The full length is announced. For a 10-byte body, the call at offset 0 writes 5
    // bytes and returns true. The next call, at offset 5, returns false, which makes httplib drop
    // the connection.
    const auto body = std::make_shared<std::string>(answer.body);
    response.set_content_provider(body->size(), answer.contentType.c_str(),
                                  [body](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == 0) {
                                          sink.write(body->data(), body->size() / 2);
                                      }
                                      return offset == 0;
                                  });
}

uint64_t ContentLengthOf(const httplib::Request& request) {
    const std::string text = request.get_header_value("Content-Length");
    uint64_t length = 0;
    // A missing or non-numeric header leaves the length at 0.
    std::from_chars(text.data(), text.data() + text.size(), length);
    return length;
}

// Sends answer chunked, stopping after half its body with the connection closed: without a
// length, only the missing last chunk tells the client that the body is incomplete.
void SendClosedMidBody(const Answer& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.headers.emplace(name, value);
    }
    const auto body = std::make_shared<std::string>(answer.body);
    response.set_chunked_content_provider(
        answer.contentType.c_str(), [body, sent = false](size_t, httplib::DataSink& sink) mutable {
            if (sent) {
                return false;
            }
            sent = true;
            sink.write(body->data(), std::max<size_t>(body->size() / 2, 1));
            return true;
        });
}

// Sends answer followed by filler up to OrbServer::kOversizeBytes, produced as the client reads.
void SendOversized(const Answer& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.headers.emplace(name, value);
    }
    const auto body = std::make_shared<std::string>(answer.body);
    // The announced length is kOversizeBytes, or the body's size when that is larger. The first
    // calls send the rest of the body. After that, each call sends up to 64 KiB of 'x', bounded by
    // the length httplib asks for. For example, a 100-byte body is followed by about 64 MiB of
    // filler. The static filler is built once and shared by every response.
    const size_t total = std::max(OrbServer::kOversizeBytes, body->size());
    response.set_content_provider(
        total, answer.contentType.c_str(),
        [body](size_t offset, size_t length, httplib::DataSink& sink) {
            static const std::string filler(64 * 1024, 'x');
            if (offset < body->size()) {
                return sink.write(body->data() + offset, body->size() - offset);
            }
            return sink.write(filler.data(), std::min(length, filler.size()));
        });
}

// The "vt" header one off the check number it echoed (or a "vt" where the answer had none).
void MisechoCheckNumber(Answer& answer) {
    const auto it = answer.headers.find("vt");
    // A missing or non-numeric value counts as 0: "41" becomes "42", and no "vt" at all becomes
    // "1". Every existing "vt" is erased, so exactly one remains.
    const long long echoed = it == answer.headers.end() ? 0 : std::atoll(it->second.c_str());
    answer.headers.erase("vt");
    answer.headers.emplace("vt", std::to_string(echoed + 1));
}

}  // namespace

OrbServer::OrbServer() = default;

OrbServer::~OrbServer() {
    Stop();
}

size_t OrbServer::MostThreads() {
    // hardware_concurrency may report 0, which leaves kLeastThreads. Eight processors give
    // max(256, 512) = 512.
    return std::max(kLeastThreads, kThreadsPerProcessor * std::thread::hardware_concurrency());
}

void OrbServer::Configure(httplib::Server& server, bool secure) {
    // httplib applies this callback to the listening socket it creates while binding. The socket
    // is recorded here so that Bind can later raise its backlog; index 1 holds HTTPS and index 0
    // holds HTTP.
    server.set_socket_options([this, secure](socket_t sock) {
        SetSocketOptions(sock);
        m_listeners[secure ? 1 : 0] = sock;
    });
    server.set_tcp_nodelay(true);
    // The pool is created when the listener starts serving, after Bind has set the ports and
    // m_deadlines. This callback reads them then, not when Configure runs.
    server.new_task_queue = [this, secure] {
        return new ConnectionPool(m_mostThreads, *m_deadlines, secure ? m_httpsPort : m_httpPort);
    };
    server.set_keep_alive_max_count(kKeepAliveRequests);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_read_timeout(kSocketWaitSeconds);
    server.set_write_timeout(kSocketWaitSeconds);
    server.set_payload_max_length(kMaxBodyBytes);
    // Runs once the request head is read and before the body, so RequestDeadlines can time the
    // body by its announced length. Returning Unhandled lets normal routing go on. The logger's
    // Answered call below closes each HeadRead.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        m_deadlines->HeadRead(ContentLengthOf(request));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The network test and the proxy probe only need a plain 200 from this server.
    for (const char* path : {"/nettest.txt", "/proxyerr.php"}) {
        server.Get(path, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kNetTestBody, "text/plain");
        });
    }
    // Every account page gets the client address, and whether it came over TLS, through this one
    // helper.
    const auto peer = [secure](const httplib::Request& request) {
        return AccountService::Peer{request.remote_addr, secure};
    };
    const auto intf = [this, peer](const httplib::Request& request, httplib::Response& response) {
        Reply(
            "intf.php", [&] { return m_accounts->Intf(RawQuery(request), peer(request)); },
            response);
    };
    server.Post("/api.php",
                [this, secure](const httplib::Request& request, httplib::Response& response) {
                    Reply(
                        "api.php", [&] { return m_data->Api(request.body, secure); }, response);
                });
    // The plug-in posts its report as a form, which the library would refuse past 8 KiB: the
    // body is read here instead, as far as the report limit needs.
    server.Post("/hc.php", [this](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
        // At most MaxBytes + 1 bytes are kept, and the rest is still read and discarded by
        // returning true. With a limit of 1000, a report of 5000 bytes arrives as 1001 bytes, so
        // Report can tell it apart from one of exactly 1000. The inner min keeps the subtraction
        // from wrapping once the body is full.
        const size_t most = m_reports->MaxBytes() + 1;
        std::string body;
        reader([&](const char* data, size_t length) {
            body.append(data, std::min(length, most - std::min(most, body.size())));
            return true;
        });
        Reply(
            "hc.php", [&] { return m_reports->Report(body, request.remote_addr); }, response);
    });
    server.Get("/index.php", [this](const httplib::Request& request, httplib::Response& response) {
        Reply(
            "index.php", [&] { return m_notices->Index(RawQuery(request)); }, response);
    });
    // At most 18 digits are matched, so std::stoll below cannot overflow: 18 nines stay under the
    // 64-bit limit of about 9.22e18.
    server.Get(R"(/head/(\d{1,18})\.png)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   const std::string png = m_accounts->HeadPicture(std::stoll(request.matches[1]));
                   // An empty picture counts as not found.
                   if (png.empty()) {
                       response.status = 404;
                       return;
                   }
                   response.set_content(png, "image/png");
               });
    server.Get("/intf.php", intf);
    server.Post("/checkpwc.php", [this, peer](const httplib::Request& request,
                                              httplib::Response& response) {
        Reply(
            "checkpwc.php",
            [&] { return m_accounts->CheckPwc(RawQuery(request), request.body, peer(request)); },
            response);
    });
    server.Post("/logout.php",
                [this, peer](const httplib::Request& request, httplib::Response& response) {
                    Reply(
                        "logout.php",
                        [&] { return m_accounts->Logout(request.body, peer(request)); }, response);
                });
    // GET and POST of intf.php share one handler, because the service reads only the raw query.
    server.Post("/intf.php", intf);
    ConfigureSync(server, secure);
    // The logger runs once for each answered request, so it is also where the deadline tracking
    // hears that the answer is done.
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        m_deadlines->Answered();
        LogLine(request.method + " " + request.path + " " + std::to_string(response.status) +
                " from " + request.remote_addr);
    });
}

void OrbServer::ConfigureSync(httplib::Server& server, bool secure) {
    server.Post("/download.php",
                [this, secure](const httplib::Request& request, httplib::Response& response) {
                    Reply(
                        "download.php",
                        [&] { return m_sync->Download(SyncRequestOf(request, secure)); }, response);
                });
    server.Post("/upload.php", [this, secure](const httplib::Request& request,
                                              httplib::Response& response) {
        Reply(
            "upload.php", [&] { return m_sync->Upload(SyncRequestOf(request, secure)); }, response);
    });
}

void OrbServer::Reply(std::string_view page, const std::function<Answer()>& answer,
                      httplib::Response& response) {
    const Fault fault = m_faults.For(page);
    // These three faults answer without calling answer(), so the service never runs and the store
    // is untouched. Stall ends with a 503 in case the client is still waiting.
    switch (fault) {
        case Fault::Stall:
            Stall();
            response.status = 503;
            return;
        case Fault::Unavailable:
            response.status = 503;
            return;
        case Fault::ProxyAuth:
            response.status = 407;
            response.set_header("Proxy-Authenticate", "Basic realm=\"orb-server\"");
            return;
        default:
            break;
    }
    // The remaining faults alter a real answer, so the service runs first. Any digest it puts in a
    // header describes the unaltered body.
    Answer given = answer();
    switch (fault) {
        case Fault::Corrupt:
            if (!given.body.empty()) {
                // XOR with a fixed nonzero mask always changes the last byte. An empty body is
                // sent unchanged.
                given.body.back() = static_cast<char>(given.body.back() ^ 0x5a);
            }
            Send(given, response);
            break;
        case Fault::WrongVt:
            MisechoCheckNumber(given);
            Send(given, response);
            break;
        case Fault::Truncate:
            SendTruncated(given, response);
            break;
        case Fault::CloseMidBody:
            SendClosedMidBody(given, response);
            break;
        case Fault::Oversize:
            SendOversized(given, response);
            break;
        case Fault::Unchanged:
            // This only applies when the body starts with "result=0\r\n". Index 7 is the digit, so
            // "result=0\r\nx=1" becomes "result=3\r\nx=1". Any other body is sent as it is.
            if (given.body.rfind("result=0\r\n", 0) == 0) {
                given.body[7] = '3';
            }
            Send(given, response);
            break;
        default:
            Send(given, response);
            break;
    }
}

void OrbServer::Stall() {
    std::unique_lock<std::mutex> lock(m_stallMutex);
    // The predicate is read under m_stallMutex, and Stop sets m_stopping under the same mutex
    // before notifying. A stall therefore cannot miss the stop, and it ends at once instead of
    // after kStallSeconds.
    m_stallEnded.wait_for(lock, std::chrono::seconds(kStallSeconds), [this] { return m_stopping; });
}

bool OrbServer::BindRefusingPort(const std::string& host) {
    // A socket bound and never listening: a connection to its port is refused, and no other
    // program can take the port while the server runs.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    // getaddrinfo does not take brackets, so "[::1]" is reduced to "::1". AI_NUMERICHOST rules out
    // any name lookup, and port "0" lets bind pick a free port.
    const std::string bare =
        host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    if (getaddrinfo(bare.c_str(), "0", &hints, &found) != 0) {
        return false;
    }
    const int sock = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // getsockname reads back the port the system chose. On any failure the socket is closed and no
    // member changes.
    const bool ok = sock >= 0 && ::bind(sock, found->ai_addr, found->ai_addrlen) == 0 &&
                    ::getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
    freeaddrinfo(found);
    if (!ok) {
        if (sock >= 0) {
            ::close(sock);
        }
        return false;
    }
    // The socket stays open and never listens until Stop closes it, so the port stays reserved and
    // refusing.
    m_refusingSocket = sock;
    m_refusingPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return true;
}

bool OrbServer::Bind(const ServerOptions& options) {
    {
        // The store is opened before any service is built, because each service is given the same
        // database and lock.
        std::lock_guard<std::mutex> lock(m_dbMutex);
        if (!m_db.Open(options.dataFolder)) {
            m_error = m_db.Error();
            return false;
        }
    }
    m_accounts = std::make_unique<AccountService>(m_db, m_dbMutex, options.settings);
    m_data = std::make_unique<DataService>(m_db, m_dbMutex, options.settings);
    m_reports = std::make_unique<ReportService>(m_db, m_dbMutex, options.settings);
    m_notices = std::make_unique<NoticeService>(m_db, m_dbMutex, options.settings);
    m_sync = std::make_unique<SyncService>(m_db, m_dbMutex, options.settings);
    m_faults = options.faults;
    if (!options.certFile.empty()) {
        m_files = CertificateFiles{"", options.certFile, options.keyFile};
    } else if (!Certificates::Ensure(options.dataFolder, m_files, m_error)) {
        return false;
    }
    // The deadlines must exist before Configure, whose pre-routing handler, logger and connection
    // pools all use them.
    m_deadlines = std::make_unique<RequestDeadlines>(options.settings.requestHeadSeconds,
                                                     options.settings.requestBodyBytesPerSecond,
                                                     options.settings.connectionsPerAddress);
    // A positive connectionThreads setting overrides the machine-based ceiling, and zero or a
    // negative value falls back to it.
    m_mostThreads = options.settings.connectionThreads > 0
                        ? static_cast<size_t>(options.settings.connectionThreads)
                        : MostThreads();
    m_http = std::make_unique<httplib::Server>();
    m_https =
        std::make_unique<httplib::SSLServer>(m_files.certFile.c_str(), m_files.keyFile.c_str());
    // A certificate or key that fails to load ends Bind here, before any route is set or any port
    // bound.
    if (!m_https->is_valid()) {
        m_error = "cannot load the TLS certificate " + m_files.certFile + " with the key " +
                  m_files.keyFile;
        return false;
    }
    Configure(*m_http, false);
    Configure(*m_https, true);
    m_httpPort = BindPort(*m_http, options.listenAddress, options.httpPort);
    m_httpsPort = BindPort(*m_https, options.listenAddress, options.httpsPort);
    // The library listens with a queue of 5 unanswered connections: a burst of clients past that
    // waits a second or more for its connection to be taken again.
    for (const socket_t listener : m_listeners) {
        if (listener >= 0) {
            ::listen(listener, SOMAXCONN);
        }
    }
    if (m_httpPort <= 0 || m_httpsPort <= 0) {
        m_error = "cannot listen on " + options.listenAddress + " (HTTP port " +
                  std::to_string(options.httpPort) + ", HTTPS port " +
                  std::to_string(options.httpsPort) + ")";
        return false;
    }
    m_clientHost = ClientHostOf(options.listenAddress);
    // The refusing port is reserved only when some page's fault refuses connections. It is bound
    // on the same host clients use to reach this server.
    if (!m_faults.RefusedServers().empty() && !BindRefusingPort(m_clientHost)) {
        m_error = "cannot reserve a refusing port on " + m_clientHost;
        return false;
    }
    // Picture links always use plain HTTP and the bound port, including a port the system chose.
    m_accounts->SetPictureBase("http://" + m_clientHost + ":" + std::to_string(m_httpPort));
    return true;
}

void OrbServer::Start() {
    m_deadlines->Start();
    // The ended flags cover a listener that returns at once, so the wait below cannot spin forever
    // on a server that never runs.
    m_httpThread = std::thread([this] {
        m_http->listen_after_bind();
        m_httpEnded = true;
    });
    m_httpsThread = std::thread([this] {
        m_https->listen_after_bind();
        m_httpsEnded = true;
    });
    // A stop that came before a server runs would be lost, so return only once each runs (or
    // has already given up).
    while (!(m_http->is_running() || m_httpEnded) || !(m_https->is_running() || m_httpsEnded)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Stalled handlers are released first. Otherwise stop() and the joins would wait up to
// kStallSeconds for them. The null and joinable checks, and resetting the socket to -1, let the
// destructor call Stop again after an explicit Stop, or after a Bind that failed part-way.
void OrbServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_stallMutex);
        m_stopping = true;
    }
    m_stallEnded.notify_all();
    if (m_http) {
        m_http->stop();
    }
    if (m_https) {
        m_https->stop();
    }
    if (m_httpThread.joinable()) {
        m_httpThread.join();
    }
    if (m_httpsThread.joinable()) {
        m_httpsThread.join();
    }
    // The deadlines stop only after both listener threads are joined, because their connections
    // use them to the end.
    if (m_deadlines) {
        m_deadlines->Stop();
    }
    if (m_refusingSocket >= 0) {
        ::close(m_refusingSocket);
        m_refusingSocket = -1;
    }
}

}  // namespace orb
