// The packed form in which the browser family's programs send a backup file to the sync server:
// 4 bytes holding the unpacked length (unsigned, little-endian), then the zlib stream of the whole
// file as zlib's one-call compression makes it; and the MD5 that names such data. Unpacking
// refuses a stated length above 20 MiB and any stream that does not give exactly that many bytes.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CPackedData {
public:
    static constexpr uint32_t kLargestUnpacked = 0x1400000;

    static bool Pack(std::string_view data, std::string& packed);
    static bool Unpack(std::string_view packed, std::string& data);
    // The MD5 of the bytes as 32 lower-case hexadecimal digits.
    static std::string Md5Hex(std::string_view bytes);
};
