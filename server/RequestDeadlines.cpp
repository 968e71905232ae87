/*
 * Tracks each accepted connection by finding its socket through /proc/self/fd and keeping a
 * duplicate of it as the connection's key, and runs a watcher thread that shuts down any
 * connection whose cut time has passed. Add registers a connection on the listener's thread.
 * Attach binds it to the thread that handles it; HeadRead and Answered move its deadline through
 * SetDeadline, and Close drops it. The maps, the crowded set and the counters are shared under
 * m_mutex, and m_wake wakes the watcher when a connection or the crowded set changes. The
 * destructor stops the watcher and then closes every key still held.
 */
#include "RequestDeadlines.h"

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>

#include "ServerLog.h"

namespace orb {

namespace {

// Host-order port of an IPv4 or IPv6 address; -1 for any other family, so a descriptor that is not
// an IP socket never matches a listener port.
int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// Compares the whole storage byte for byte, port included, so both sides must be zero-filled
// before they are filled in, as ConnectedOnPort does.
bool SamePeer(const sockaddr_storage& left, const sockaddr_storage& right) {
    return std::memcmp(&left, &right, sizeof left) == 0;
}

// Compares only the host address and ignores the port, so all connections from one client address
// count together; different families never match.
bool SameAddress(const sockaddr_storage& left, const sockaddr_storage& right) {
    if (left.ss_family != right.ss_family) {
        return false;
    }
    if (left.ss_family == AF_INET) {
        return reinterpret_cast<const sockaddr_in&>(left).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(right).sin_addr.s_addr;
    }
    if (left.ss_family == AF_INET6) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(left).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(right).sin6_addr,
                           sizeof(in6_addr)) == 0;
    }
    return false;
}

// The connected peer of a TCP socket on localPort; false for any other descriptor.
bool ConnectedOnPort(int descriptor, int localPort, sockaddr_storage& peer) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        PortOf(local) != localPort) {
        return false;
    }
    // Zero-filling first keeps the bytes past the returned length at zero, so that SamePeer's
    // memcmp sees equal padding.
    peer = sockaddr_storage{};
    length = sizeof peer;
    // A listening socket on the same port passes the getsockname check but fails here, since it
    // has no peer.
    return ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace

RequestDeadlines::RequestDeadlines(int64_t headSeconds, int64_t bytesPerSecond,
                                   int64_t connectionsPerAddress)
    : m_head(headSeconds),
      m_bytesPerSecond(bytesPerSecond),
      m_connectionsPerAddress(static_cast<size_t>(connectionsPerAddress)) {}

// Stop joins the watcher first, so the watcher no longer walks m_connections while the keys are
// closed; the library's own sockets are left to the library.
RequestDeadlines::~RequestDeadlines() {
    Stop();
    for (const auto& [key, connection] : m_connections) {
        ::close(key);
    }
}

void RequestDeadlines::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing the flag lets a Start after Stop run a new watcher; a watcher that is already
    // running is left as it is.
    m_stopping = false;
    if (!m_watcher.joinable()) {
        m_watcher = std::thread([this] { Watch(); });
    }
}

void RequestDeadlines::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the lock before the notify, so the watcher cannot miss it between
        // its check of the flag and its wait.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
}

// Runs on the listener's thread right after the library accepted the connection and before it
// accepts the next one, so the only connected socket of the port not watched yet is the new one.
// A watched socket's number may already have been closed and given to the new connection; its
// peer tells them apart.
int RequestDeadlines::Add(int localPort) {
    // The lock is held across the scan, so no key can be added or closed while FindNewSocket
    // compares against m_connections.
    std::lock_guard<std::mutex> lock(m_mutex);
    sockaddr_storage peer{};
    const int socket = FindNewSocket(localPort, peer);
    if (socket < 0) {
        return -1;
    }
    // The duplicate keeps the socket's open file alive and holds the key's number, so no other
    // connection can get that number; a shutdown on the key ends the connection that the library
    // reads.
    const int key = ::dup(socket);
    if (key < 0) {
        return -1;
    }
    // A refused connection stays known until its thread closes it, so that its socket is never
    // taken for a newer connection.
    Connection connection{socket, peer, localPort, Clock::now() + m_head};
    // Refused connections are not counted. Example: with a limit of 3 and three live connections
    // from one address, FromAddress gives 3, which is at least 3, so the fourth connection is
    // refused.
    if (m_connectionsPerAddress != 0 && FromAddress(peer) >= m_connectionsPerAddress) {
        // The library sees the connection end at its first read and closes it.
        ::shutdown(key, SHUT_RDWR);
        connection.refused = true;
        // A max deadline keeps the watcher from ever cutting and counting this connection.
        connection.deadline = Clock::time_point::max();
        ++m_refused;
        LogLine("refused a connection from an address that has its most connections open");
    }
    m_connections[key] = connection;
    // Wakes the watcher so that its next wait takes the new deadline into account.
    m_wake.notify_all();
    return key;
}

// Walks the process's open descriptors; a name that does not parse leaves descriptor at -1 and is
// skipped. Keys are excluded by number because they are our own duplicates on the same port, so
// the first remaining match is the new connection. If the directory cannot be opened, error is set
// and nothing is found.
int RequestDeadlines::FindNewSocket(int localPort, sockaddr_storage& peer) const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int descriptor = -1;
        std::from_chars(name.data(), name.data() + name.size(), descriptor);
        if (descriptor >= 0 && m_connections.count(descriptor) == 0 &&
            ConnectedOnPort(descriptor, localPort, peer) && !IsWatched(descriptor, peer)) {
            return descriptor;
        }
    }
    return -1;
}

// Matches on the library's socket number and the full peer, so a number that was reused by a
// connection from a different peer counts as new.
bool RequestDeadlines::IsWatched(int socket, const sockaddr_storage& peer) const {
    for (const auto& [key, connection] : m_connections) {
        if (connection.socket == socket && SamePeer(connection.peer, peer)) {
            return true;
        }
    }
    return false;
}

// A linear count over all watched connections that skips refused ones.
size_t RequestDeadlines::FromAddress(const sockaddr_storage& peer) const {
    size_t count = 0;
    for (const auto& [key, connection] : m_connections) {
        count += !connection.refused && SameAddress(connection.peer, peer) ? 1 : 0;
    }
    return count;
}

// The time a connection waited in the queue is not counted: only a thread's wait is.
void RequestDeadlines::Attach(int key) {
    // An unknown key, such as -1 from a failed Add, is ignored and the thread gets no binding, so
    // HeadRead, Answered and Close then find nothing for it.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(key);
    if (found != m_connections.end()) {
        m_keys[std::this_thread::get_id()] = key;
        // Only the crowded cut, which runs from headWaitSince, starts over here; deadline keeps
        // the value that Add set.
        found->second.headWaitSince = Clock::now();
        m_wake.notify_all();
    }
}

void RequestDeadlines::HeadRead(uint64_t contentLength) {
    // Integer division truncates: with a head time of 30 s, 1000 bytes per second and a length of
    // 4500, the body gets 4 s and the deadline is now plus 34 s. A max headWaitSince turns the
    // crowded cut off while the body arrives.
    const auto bodySeconds = static_cast<int64_t>(contentLength) / m_bytesPerSecond;
    SetDeadline(Clock::now() + m_head + std::chrono::seconds(bodySeconds),
                Clock::time_point::max());
}

void RequestDeadlines::Answered() {
    const Clock::time_point now = Clock::now();
    // Starts a fresh head wait for the next kept-alive request: a full head deadline, and
    // headWaitSince set to now, so the crowded cut applies again.
    SetDeadline(now + m_head, now);
}

void RequestDeadlines::SetCrowded(int localPort, bool crowded) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The watcher is woken only when the set actually changed; becoming crowded can bring cut
    // times earlier than the watcher's current wait.
    const bool changed =
        crowded ? m_crowdedPorts.insert(localPort).second : m_crowdedPorts.erase(localPort) != 0;
    if (changed) {
        m_wake.notify_all();
    }
}

// Example: a head wait that began at t on a crowded port, with a deadline of t+30 s, gives
// min(t+30 s, t+1 s), which is t+1 s. Refused connections, connections whose thread is not waiting
// for a head, and connections on uncrowded ports keep their deadline.
RequestDeadlines::Clock::time_point RequestDeadlines::CutTime(const Connection& connection) const {
    if (connection.refused || connection.headWaitSince == Clock::time_point::max() ||
        m_crowdedPorts.count(connection.localPort) == 0) {
        return connection.deadline;
    }
    return std::min(connection.deadline, connection.headWaitSince + kCrowdedHead);
}

// Closing the key frees its number, and both the connection and this thread's binding are
// forgotten; the library still closes its own socket.
void RequestDeadlines::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_keys.find(std::this_thread::get_id());
    if (found == m_keys.end()) {
        return;
    }
    ::close(found->second);
    m_connections.erase(found->second);
    m_keys.erase(found);
}

uint64_t RequestDeadlines::Cut() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The counters are read under the lock because the watcher and Add change them.
    return m_cut;
}

uint64_t RequestDeadlines::Refused() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refused;
}

void RequestDeadlines::SetDeadline(Clock::time_point deadline, Clock::time_point headWaitSince) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does nothing on a thread that has no attached connection.
    const auto found = m_keys.find(std::this_thread::get_id());
    if (found != m_keys.end()) {
        Connection& connection = m_connections[found->second];
        connection.deadline = deadline;
        connection.headWaitSince = headWaitSince;
    }
}

// Shutting the socket down ends the connection thread's wait at once; the library then closes
// the connection as after any failed read.
void RequestDeadlines::Watch() {
    // Each pass shuts down every connection whose cut time has passed and then sleeps until the
    // earliest remaining cut time, at most one head time ahead, or until it is notified. A cut
    // connection's times become max, so it is counted once and stays in the map until its thread
    // calls Close. wait_until releases the lock while it sleeps.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = now + m_head;
        for (auto& [key, connection] : m_connections) {
            const Clock::time_point cutTime = CutTime(connection);
            if (cutTime <= now) {
                ::shutdown(key, SHUT_RDWR);
                connection.deadline = Clock::time_point::max();
                connection.headWaitSince = Clock::time_point::max();
                ++m_cut;
                LogLine("closed a connection whose request came too slowly");
            } else if (cutTime < next) {
                next = cutTime;
            }
        }
        m_wake.wait_until(lock, next);
    }
}

}  // namespace orb
