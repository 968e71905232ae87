#include "RequestDeadlines.h"

#include <netinet/in.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>

#include "ServerLog.h"

namespace orb {

namespace {

int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

bool SamePeer(const sockaddr_storage& left, const sockaddr_storage& right) {
    return std::memcmp(&left, &right, sizeof left) == 0;
}

// The connected peer of a TCP socket on localPort; false for any other descriptor.
bool ConnectedOnPort(int descriptor, int localPort, sockaddr_storage& peer) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        PortOf(local) != localPort) {
        return false;
    }
    peer = sockaddr_storage{};
    length = sizeof peer;
    return ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace

RequestDeadlines::RequestDeadlines(int64_t headSeconds, int64_t bytesPerSecond)
    : m_head(headSeconds), m_bytesPerSecond(bytesPerSecond) {}

RequestDeadlines::~RequestDeadlines() {
    Stop();
    for (const auto& [key, connection] : m_connections) {
        ::close(key);
    }
}

void RequestDeadlines::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
    if (!m_watcher.joinable()) {
        m_watcher = std::thread([this] { Watch(); });
    }
}

void RequestDeadlines::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
    std::lock_guard<std::mutex> lock(m_mutex);
    sockaddr_storage peer{};
    const int socket = FindNewSocket(localPort, peer);
    if (socket < 0) {
        return -1;
    }
    const int key = ::dup(socket);
    if (key < 0) {
        return -1;
    }
    m_connections[key] = Connection{socket, peer, Clock::now() + m_head};
    m_wake.notify_all();
    return key;
}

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

bool RequestDeadlines::IsWatched(int socket, const sockaddr_storage& peer) const {
    for (const auto& [key, connection] : m_connections) {
        if (connection.socket == socket && SamePeer(connection.peer, peer)) {
            return true;
        }
    }
    return false;
}

void RequestDeadlines::Attach(int key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_connections.count(key) != 0) {
        m_keys[std::this_thread::get_id()] = key;
    }
}

void RequestDeadlines::HeadRead(uint64_t contentLength) {
    const auto bodySeconds = static_cast<int64_t>(contentLength) / m_bytesPerSecond;
    SetDeadline(Clock::now() + m_head + std::chrono::seconds(bodySeconds));
}

void RequestDeadlines::Answered() {
    SetDeadline(Clock::now() + m_head);
}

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
    return m_cut;
}

void RequestDeadlines::SetDeadline(Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_keys.find(std::this_thread::get_id());
    if (found != m_keys.end()) {
        m_connections[found->second].deadline = deadline;
    }
}

// Shutting the socket down ends the connection thread's wait at once; the library then closes
// the connection as after any failed read.
void RequestDeadlines::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = now + m_head;
        for (auto& [key, connection] : m_connections) {
            if (connection.deadline <= now) {
                ::shutdown(key, SHUT_RDWR);
                connection.deadline = Clock::time_point::max();
                ++m_cut;
                LogLine("closed a connection whose request came too slowly");
            } else if (connection.deadline < next) {
                next = connection.deadline;
            }
        }
        m_wake.wait_until(lock, next);
    }
}

}  // namespace orb
