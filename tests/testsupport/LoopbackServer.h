// A small HTTP or HTTPS server on an ephemeral loopback port, for tests and benchmarks that must
// stage exactly what a peer does: each accepted connection runs the test's handler on a thread of
// its own, which reads requests and sends exact bytes, stalls, closes early or resets. Every wait
// ends when the server stops, so a handler never outlives the server.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <vector>
#include "nimbo/UniqueFd.h"

namespace nimbo::test {

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// A server certificate and its key, as PEM files.
struct LoopbackTls {
    std::string certFile;
    std::string keyFile;
};

class LoopbackServer;

// One accepted connection, seen by the handler.
class LoopbackConnection {
public:
    LoopbackConnection(LoopbackServer& server, UniqueFd socket, int index);

    // 0 for the first connection the server accepted, then 1, 2...
    int Index() const { return m_index; }
    // Reads one request: its header block and the body its Content-Length announces. False when
    // the peer closed, the server stopped or the limit passed first. The server records it.
    bool ReadRequest(std::string& request,
                     std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool Send(std::string_view bytes);
    // Waits until the peer closes the connection, the server stops or the limit passes.
    void WaitForPeerClose(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Ends the connection with a reset instead of an orderly close.
    void Reset();

private:
    friend class LoopbackServer;
    bool Handshake(SSL_CTX* context);
    // Reads what is there into m_pending; false on close, error, stop or time-out.
    bool Receive(std::chrono::steady_clock::time_point deadline);
    bool WaitReadable(std::chrono::steady_clock::time_point deadline);

    LoopbackServer& m_server;
    UniqueFd m_socket;
    std::unique_ptr<SSL, SslDeleter> m_ssl;
    int m_index;
    std::string m_pending;
};

class LoopbackServer {
public:
    using Handler = std::function<void(LoopbackConnection&)>;

    // Listens on 127.0.0.1 at once; with tls, every connection speaks TLS with that certificate.
    explicit LoopbackServer(Handler handler, const LoopbackTls* tls = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (https with TLS) followed by path.
    std::string Url(std::string_view path) const;
    int Connections() const { return m_connections.load(); }
    // Every request a handler read, in the order they were read.
    std::vector<std::string> Requests() const;
    // Off, requests are not kept (a benchmark sends thousands of large ones).
    void KeepRequests(bool keep) { m_keepRequests = keep; }
    // Ends every wait and joins every thread; the destructor calls it.
    void Stop();

private:
    friend class LoopbackConnection;
    void AcceptLoop();
    void Serve(LoopbackConnection& connection);
    void Record(const std::string& request);
    int StopFd() const { return m_stopRead.Get(); }

    Handler m_handler;
    std::unique_ptr<SSL_CTX, SslContextDeleter> m_tls;
    UniqueFd m_listener;
    UniqueFd m_stopRead;
    UniqueFd m_stopWrite;
    uint16_t m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_keepRequests{true};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
    bool m_stopped = false;
};

// A plain answer: status line "HTTP/1.0 <status> X", Content-Length and extra header lines (each
// ending with CR LF), then body.
std::string HttpAnswer(int status, std::string_view body, std::string_view extraHeaders = {});
// The request target of a raw request ("/path?query"), or empty.
std::string RequestTarget(std::string_view request);

}  // namespace nimbo::test
