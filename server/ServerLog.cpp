/*
 * Formats and writes log lines: LogEscaped maps text to printable ASCII, and LogLine puts a UTC
 * time stamp in front and writes the line to standard error under a function-local mutex.
 */
#include "ServerLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace orb {

std::string LogEscaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            // High nibble first, then the low one: byte 0x0a becomes "\x0a".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

void LogLine(std::string_view text) {
    static std::mutex mutex;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string line = std::string(stamp) + " orb-server: " + LogEscaped(text) + "\n";
    // The line is built before the lock is taken, so threads wait only for the write and the
    // flush.
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace orb
