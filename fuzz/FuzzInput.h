// What the fuzz targets share: the first byte of an input chooses which reader of a family gets
// the rest, so one target and one corpus cover a family of related formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

struct Input {
    unsigned reader = 0;
    std::string_view bytes;
};

// The reader (first byte modulo readerCount) and the bytes after it.
inline Input Split(const uint8_t* data, size_t size, unsigned readerCount) {
    if (size == 0) {
        return {};
    }
    return {data[0] % readerCount,
            std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
}

// Stops the run the way libFuzzer reports a finding.
[[noreturn]] inline void Fail() {
    __builtin_trap();
}

inline void Check(bool condition) {
    if (!condition) {
        Fail();
    }
}

}  // namespace fuzz
