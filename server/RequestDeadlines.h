// Bounds the time a client may take to send a request. A connection's head (the request line and
// the headers, after the TLS handshake or the wait between kept-alive requests) must arrive within
// headSeconds; its body within headSeconds more plus one second per bytesPerSecond of its
// announced length. A watcher thread shuts down the socket of a connection past its deadline, so a
// client that trickles its request a byte at a time (each byte within the socket's wait) cannot
// hold a thread for long. While a listener is crowded (its threads nearly all taken), a connection
// that holds a thread gets only kCrowdedHead for a head, so trickling clients, however many, give
// their threads back within that time to the clients that send their requests at once. One client
// address keeps at most connectionsPerAddress connections open; a connection past that is shut
// down as soon as it is accepted.
//
// The HTTP library hands out neither its accepted sockets nor a hook on them, so a listener's
// task queue finds each new connection itself when it is queued (Add, on the listener's thread:
// the one connected socket of that port it does not know yet); the connection's thread then takes
// it (Attach), moves its deadline (HeadRead, Answered) and ends it (Close). The watcher runs from
// Start to Stop; every other method may be called from any thread.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace orb {

class RequestDeadlines {
public:
    static constexpr std::chrono::seconds kCrowdedHead{1};
    // connectionsPerAddress 0: no limit.
    RequestDeadlines(int64_t headSeconds, int64_t bytesPerSecond, int64_t connectionsPerAddress);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    void Start();
    void Stop();

    // Starts watching the connection just accepted on localPort; its key for Attach, or -1 when
    // none was found (the connection then runs unwatched). A connection whose address has its
    // most connections already is shut down at once.
    int Add(int localPort);
    // Whether the listener on localPort is crowded; from any thread.
    void SetCrowded(int localPort, bool crowded);
    // On the connection's thread: the connection of key is this thread's until Close.
    void Attach(int key);
    // On the connection's thread: the head has come; the body gets its time.
    void HeadRead(uint64_t contentLength);
    // On the connection's thread: the answer went out; the next request's time starts.
    void Answered();
    // On the connection's thread: stops watching its connection.
    void Close();

    // How many connections the watcher has cut so far.
    uint64_t Cut() const;
    // How many connections were refused for their address so far.
    uint64_t Refused() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int socket = -1;  // the library's number of the socket
        sockaddr_storage peer{};
        int localPort = 0;
        Clock::time_point deadline;
        // Since when a thread waits for the connection's head; max while none does.
        Clock::time_point headWaitSince = Clock::time_point::max();
        bool refused = false;  // shut down at once: its address had its most connections
    };

    // The connected socket on localPort that no watched connection has; -1 when there is none.
    int FindNewSocket(int localPort, sockaddr_storage& peer) const;
    bool IsWatched(int socket, const sockaddr_storage& peer) const;
    // The connections from peer's address (any port).
    size_t FromAddress(const sockaddr_storage& peer) const;
    // When the connection is cut: its deadline, or sooner while its listener is crowded.
    Clock::time_point CutTime(const Connection& connection) const;
    // Sets the deadline of this thread's connection; headWaitSince: since when it waits for a
    // head (max when it does not).
    void SetDeadline(Clock::time_point deadline, Clock::time_point headWaitSince);
    void Watch();

    const std::chrono::seconds m_head;
    const int64_t m_bytesPerSecond;
    const size_t m_connectionsPerAddress;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // By key: a duplicate of the connection's socket, ours to close, whose number no other
    // connection can take while we hold it.
    std::map<int, Connection> m_connections;
    std::map<std::thread::id, int> m_keys;
    std::set<int> m_crowdedPorts;
    std::thread m_watcher;
    bool m_stopping = false;
    uint64_t m_cut = 0;
    uint64_t m_refused = 0;
};

}  // namespace orb
