// Times as seconds since 1970-01-01 UTC, as the statistics and login files keep them. Stateless;
// any thread.
#pragma once

#include <string_view>

class CUnixTime {
public:
    static long long Now();
    // Leading decimal digits with an optional sign, as a 64-bit number (digits past its range are
    // ignored); 0 when there are none.
    static long long Parse(std::u16string_view text);
};
