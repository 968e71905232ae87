// One Unix-domain stream socket of the window transport: a listening socket, or a connection in
// either direction. Closes its descriptor at the end; one thread at a time.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "nimbo/UniqueFd.h"

namespace nimbo::detail {

class WindowSocket {
public:
    // Null with errno on failure. Connecting and writing give up after timeoutMs.
    static std::unique_ptr<WindowSocket> Connect(const std::string& path, int timeoutMs);
    // Replaces whatever is at path (the caller knows it is stale), mode 0600.
    static std::unique_ptr<WindowSocket> Listen(const std::string& path);
    // Blocks until a connection comes (waiting out a lack of descriptors); null on failure.
    std::unique_ptr<WindowSocket> Accept() const;

    // The user at the other end, as the kernel recorded it when the connection was made.
    std::optional<uid_t> PeerUser() const;
    bool Write(const void* data, size_t size) const;
    // Reads exactly size bytes; false at the end of the stream, on an error, or when timeoutMs
    // (-1: no limit) runs out before the first byte.
    bool Read(void* data, size_t size, int timeoutMs) const;

private:
    explicit WindowSocket(int fd) : m_fd(fd) {}

    UniqueFd m_fd;
};

}  // namespace nimbo::detail
