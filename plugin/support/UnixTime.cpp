/*
 * Reads the system clock as whole seconds since the Unix epoch, and parses a signed leading
 * decimal number from UTF-16 text.
 */
#include "support/UnixTime.h"

#include <chrono>
#include <cstdint>

long long CUnixTime::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long long CUnixTime::Parse(std::u16string_view text) {
    const bool negative = text.starts_with(u'-');
    if (negative || text.starts_with(u'+')) {
        text.remove_prefix(1);
    }
    long long value = 0;
    for (const char16_t c : text) {
        // Stops before value * 10 + 9 could pass INT64_MAX and keeps the digits read so far;
        // "-42x" gives -42.
        if (c < u'0' || c > u'9' || value > (INT64_MAX - 9) / 10) {
            break;
        }
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}
