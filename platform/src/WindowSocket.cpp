/*
 * Wraps Unix-domain stream sockets for the window protocol. Listen binds a socket file only its
 * owner may use, Accept hands out connection sockets and waits out shortages of descriptors or
 * memory, and PeerUser reports who connected. Connect opens a client connection whose send
 * time-out also bounds connecting. Write and Read move whole buffers, retrying interrupted and
 * partial transfers, and Read can bound the wait for data to begin.
 */
#include "WindowSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace nimbo::detail {

namespace {

// Pending connections the kernel queues before accept takes them.
constexpr int kBacklog = 64;
// Pause before accepting again when descriptors or memory run out.
constexpr int kRetryAfterMs = 50;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path as long as the array is refused.
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Copies the NUL too.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int NewSocket() {
    // Close-on-exec, so programs started by exec do not inherit the socket.
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

std::unique_ptr<WindowSocket> WindowSocket::Connect(const std::string& path, int timeoutMs) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return nullptr;
    }
    // Built even when socket() failed; the check below turns that into null.
    std::unique_ptr<WindowSocket> connection(new WindowSocket(NewSocket()));
    if (!connection->m_fd.Valid()) {
        return nullptr;
    }
    // The send time-out also bounds connect() on a listener whose backlog is full.
    const timeval limit{.tv_sec = timeoutMs / 1000, .tv_usec = (timeoutMs % 1000) * 1000};
    ::setsockopt(connection->m_fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    // With timeoutMs 1500 the limit is 1 s and 500000 µs; a timeoutMs of 0 gives a zero limit,
    // which means no time-out at all.
    if (::connect(connection->m_fd.Get(), reinterpret_cast<const sockaddr*>(&address),
                  sizeof(address)) != 0) {
        return nullptr;
    }
    return connection;
}

std::unique_ptr<WindowSocket> WindowSocket::Listen(const std::string& path) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return nullptr;
    }
    std::unique_ptr<WindowSocket> listener(new WindowSocket(NewSocket()));
    if (!listener->m_fd.Valid()) {
        return nullptr;
    }
    ::unlink(path.c_str());
    // The old file is unlinked first because bind fails on a path that exists; chmod 0600 then
    // lets only the owner connect.
    if (::bind(listener->m_fd.Get(), reinterpret_cast<const sockaddr*>(&address),
               sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listener->m_fd.Get(), kBacklog) != 0) {
        return nullptr;
    }
    return listener;
}

std::unique_ptr<WindowSocket> WindowSocket::Accept() const {
    for (;;) {
        // Close-on-exec, as for sockets made by NewSocket.
        const int fd = ::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            return std::unique_ptr<WindowSocket>(new WindowSocket(fd));
        }
        const int error = errno;
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            // Out of descriptors or memory for now: try again once some are free.
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryAfterMs));
        } else if (error != EINTR && error != ECONNABORTED) {
            // Any other error ends accepting for good; EINTR and ECONNABORTED just try again.
            return nullptr;
        }
    }
}

std::optional<uid_t> WindowSocket::PeerUser() const {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The peer's credentials as of its connect call.
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool WindowSocket::Write(const void* data, size_t size) const {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE.
        const ssize_t written = ::send(m_fd.Get(), bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Writing zero bytes counts as failure, so the loop cannot spin.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool WindowSocket::Read(void* data, size_t size, int timeoutMs) const {
    // A negative time-out skips poll and blocks; otherwise the limit bounds only the wait for the
    // first byte, not the whole read.
    if (timeoutMs >= 0) {
        pollfd entry{.fd = m_fd.Get(), .events = POLLIN, .revents = 0};
        int ready = 0;
        // Each retry after EINTR waits the full time-out again.
        while ((ready = ::poll(&entry, 1, timeoutMs)) < 0 && errno == EINTR) {
        }
        // Zero means the time-out passed with nothing to read.
        if (ready <= 0) {
            return false;
        }
    }
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        // MSG_WAITALL asks for the whole rest, but a signal can still cut it short, so the loop
        // remains.
        const ssize_t got = ::recv(m_fd.Get(), bytes, size, MSG_WAITALL);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the peer closed before all bytes came; bytes already received stay in the
        // buffer.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace nimbo::detail
