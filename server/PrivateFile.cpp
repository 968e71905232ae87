/*
 * Creates a new owner-only file and writes all of text, looping because write may store fewer
 * bytes than asked.
 */
#include "PrivateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orb {

bool WritePrivateFile(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count <= 0) {
            break;
        }
        written += static_cast<size_t>(count);
    }
    const int writeError = errno;
    if (::close(fd) != 0 || written != text.size()) {
        // On a short write, errno is set back to what the write loop left, because close may have
        // overwritten it.
        errno = written != text.size() ? writeError : errno;
        return false;
    }
    return true;
}

}  // namespace orb
