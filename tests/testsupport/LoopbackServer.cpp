#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

namespace nimbo::test {

namespace {

using Clock = std::chrono::steady_clock;

// The empty line that ends a header block; the body starts right after its four bytes.
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

// Every wait goes through poll, so reads and writes must return EAGAIN at once instead of blocking
// past a deadline or a stop.
void MakeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Waits for events on fd; false when the stop descriptor fires or the deadline passes first.
bool WaitFor(int fd, short events, int stopFd, Clock::time_point deadline) {
    for (;;) {
        // Recomputed on each turn, so a wait broken by EINTR or the one-second cap still ends at
        // the same deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0) {
            // When both fire, the stop wins; POLLHUP or POLLERR on fd counts as ready, leaving the
            // caller's read or write to report it.
            return fds[1].revents == 0;
        }
    }
}

// Content-Length of a header block (names compared without case); 0 when there is none.
size_t AnnouncedLength(std::string_view headers) {
    // Lowercasing a copy lets one find match any spelling of Content-Length.
    std::string lower(headers);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading CR LF anchors the match to the start of a header line.
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    // 17 is the length of the searched text, so first lands just past the colon.
    size_t first = at + 17;
    while (first < lower.size() && lower[first] == ' ') {
        ++first;
    }
    size_t length = 0;
    // from_chars stops at the CR ending the line; with no digits, length stays 0.
    std::from_chars(lower.data() + first, lower.data() + lower.size(), length);
    return length;
}

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackServer& server, UniqueFd socket, int index)
    : m_server(server), m_socket(std::move(socket)), m_index(index) {
    // Nagle is off so the small writes a handler stages go out at once instead of being coalesced.
    MakeNonBlocking(m_socket.Get());
    const int on = 1;
    ::setsockopt(m_socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

bool LoopbackConnection::Handshake(SSL_CTX* context) {
    m_ssl.reset(SSL_new(context));
    if (!m_ssl || SSL_set_fd(m_ssl.get(), m_socket.Get()) != 1) {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        const int result = SSL_accept(m_ssl.get());
        if (result == 1) {
            return true;
        }
        const int error = SSL_get_error(m_ssl.get(), result);
        // On a non-blocking socket SSL_accept asks to wait for reading or writing; any other error
        // ends the handshake.
        const short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                             : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                             : 0;
        if (events == 0 || !WaitFor(m_socket.Get(), events, m_server.StopFd(), deadline)) {
            return false;
        }
    }
}

bool LoopbackConnection::WaitReadable(Clock::time_point deadline) {
    return WaitFor(m_socket.Get(), POLLIN, m_server.StopFd(), deadline);
}

bool LoopbackConnection::Receive(Clock::time_point deadline) {
    // Each call returns after the first chunk that arrives, so callers loop until they have what
    // they need.
    char buffer[256 * 1024];
    for (;;) {
        if (m_ssl) {
            const int got = SSL_read(m_ssl.get(), buffer, sizeof(buffer));
            if (got > 0) {
                m_pending.append(buffer, static_cast<size_t>(got));
                return true;
            }
            // Only a want-read result leads to a wait; a close, an alert or any other result ends
            // the read.
            if (SSL_get_error(m_ssl.get(), got) != SSL_ERROR_WANT_READ) {
                return false;
            }
        } else {
            const ssize_t got = ::recv(m_socket.Get(), buffer, sizeof(buffer), 0);
            if (got > 0) {
                m_pending.append(buffer, static_cast<size_t>(got));
                return true;
            }
            // 0 is an orderly close by the peer; EAGAIN and EINTR mean nothing has arrived yet.
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                return false;
            }
        }
        if (!WaitReadable(deadline)) {
            return false;
        }
    }
}

bool LoopbackConnection::ReadRequest(std::string& request, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    size_t headerEnd = std::string::npos;
    // Bytes left from an earlier call are searched first, so pipelined requests need no new read.
    while ((headerEnd = m_pending.find(kHeaderEnd)) == std::string::npos) {
        if (!Receive(deadline)) {
            return false;
        }
    }
    // The headers are passed through the CR LF of their last line. Example: "GET /
    // HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" has headerEnd 33, so total is 33 + 4 + 5 = 42,
    // the whole string.
    const size_t total = headerEnd + kHeaderEnd.size() +
                         AnnouncedLength(std::string_view(m_pending).substr(0, headerEnd + 2));
    while (m_pending.size() < total) {
        if (!Receive(deadline)) {
            return false;
        }
    }
    // Anything past total belongs to the next request and stays in m_pending.
    request = m_pending.substr(0, total);
    m_pending.erase(0, total);
    m_server.Record(request);
    return true;
}

bool LoopbackConnection::Send(std::string_view bytes) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!bytes.empty()) {
        if (m_ssl) {
            // SSL_write takes an int length, so large buffers go out in pieces of at most 1 MiB.
            const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
            const int sent = SSL_write(m_ssl.get(), bytes.data(), chunk);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<size_t>(sent));
                continue;
            }
            const int error = SSL_get_error(m_ssl.get(), sent);
            // TLS may need to read before it can write, so either direction is waited for.
            const short events = error == SSL_ERROR_WANT_WRITE  ? POLLOUT
                                 : error == SSL_ERROR_WANT_READ ? POLLIN
                                                                : 0;
            if (events == 0 || !WaitFor(m_socket.Get(), events, m_server.StopFd(), deadline)) {
                return false;
            }
        } else {
            // MSG_NOSIGNAL turns a write to a vanished peer into EPIPE instead of SIGPIPE.
            const ssize_t sent = ::send(m_socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<size_t>(sent));
                continue;
            }
            // A return of 0, EAGAIN or EINTR waits for room and tries again.
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) ||
                !WaitFor(m_socket.Get(), POLLOUT, m_server.StopFd(), deadline)) {
                return false;
            }
        }
    }
    return true;
}

void LoopbackConnection::WaitForPeerClose(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Receive(deadline)) {
        // Data arriving meanwhile is thrown away; the loop ends when Receive reports close, error,
        // stop or time-out.
        m_pending.clear();
    }
}

void LoopbackConnection::Reset() {
    // Linger on with zero time makes closing the socket send RST instead of FIN.
    const linger hard = {1, 0};
    ::setsockopt(m_socket.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    // Dropped without SSL_shutdown, so no close_notify is sent, and Serve skips its own shutdown
    // because m_ssl is then null.
    m_ssl.reset();
    m_socket.Reset();
}

LoopbackServer::LoopbackServer(Handler handler, const LoopbackTls* tls)
    : m_handler(std::move(handler)) {
    ::signal(SIGPIPE, SIG_IGN);  // TLS writes to a peer that left must fail, not kill the test
    if (tls != nullptr) {
        m_tls.reset(SSL_CTX_new(TLS_server_method()));
        SSL_CTX_use_certificate_chain_file(m_tls.get(), tls->certFile.c_str());
        SSL_CTX_use_PrivateKey_file(m_tls.get(), tls->keyFile.c_str(), SSL_FILETYPE_PEM);
    }
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) == 0) {
        m_stopRead.Reset(pipeFds[0]);
        m_stopWrite.Reset(pipeFds[1]);
    }
    m_listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A zeroed address leaves port 0, so bind picks a free ephemeral port, which getsockname reads
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(m_listener.Get(), 64) == 0 &&
        ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        // m_port stays 0 when binding, listening or the lookup fails.
        m_port = ntohs(address.sin_port);
    }
    // Started last, once every member the acceptor touches is set.
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

std::string LoopbackServer::Url(std::string_view path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) +
           std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::Record(const std::string& request) {
    if (!m_keepRequests) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
}

void LoopbackServer::Stop() {
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's after an explicit Stop, returns at once.
        if (m_stopped) {
            return;
        }
        m_stopped = true;
    }
    const char wake = 1;
    // The byte is never read back, so every wait, present or future, sees the stop.
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite.Get(), &wake, 1);
    m_acceptor.join();
    // The acceptor has ended: nobody adds workers any more.
    for (std::thread& worker : m_workers) {
        // Each join waits for its handler to return; handlers blocked in a wait return once they
        // see the stop.
        worker.join();
    }
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_listener.Get(), POLLIN, 0}, {StopFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // The stop is checked before the listener, so nothing is accepted once both are ready.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        UniqueFd accepted(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!accepted.Valid()) {
            continue;
        }
        // fetch_add returns the old count, so the first connection gets index 0.
        const int index = m_connections.fetch_add(1);
        // The descriptor is released into the lambda and owned again by the connection, which
        // lives on the worker's stack and closes it when Serve returns.
        m_workers.emplace_back([this, fd = accepted.Release(), index] {
            LoopbackConnection connection(*this, UniqueFd(fd), index);
            Serve(connection);
        });
    }
}

void LoopbackServer::Serve(LoopbackConnection& connection) {
    // A failed handshake ends the connection without calling the handler.
    if (m_tls && !connection.Handshake(m_tls.get())) {
        return;
    }
    m_handler(connection);
    // Sends close_notify after the handler, unless Reset already dropped the TLS object.
    if (connection.m_ssl) {
        SSL_shutdown(connection.m_ssl.get());
    }
}

std::string HttpAnswer(int status, std::string_view body, std::string_view extraHeaders) {
    // Example: HttpAnswer(404, "no") gives "HTTP/1.0 404 Status\r\nContent-Length: 2\r\n\r\nno";
    // the bare CR LF after extraHeaders ends the header block.
    return "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Status") +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           std::string(extraHeaders) + "\r\n" + std::string(body);
}

std::string RequestTarget(std::string_view request) {
    const size_t first = request.find(' ');
    // Example: "GET /a?b HTTP/1.1" has spaces at 3 and 8, giving "/a?b"; with no first space,
    // second stays npos too.
    const size_t second = first == std::string_view::npos ? first : request.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return {};
    }
    return std::string(request.substr(first + 1, second - first - 1));
}

}  // namespace nimbo::test
