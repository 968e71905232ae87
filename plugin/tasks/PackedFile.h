// The packed form of a backup file: 4 bytes holding the unpacked length (unsigned, little-endian)
// followed by the zlib stream of the whole file as zlib's one-call compression makes it. Unpacking
// refuses a stated length above 20 MiB and any stream that does not give exactly that many bytes.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CPackedFile {
public:
    static constexpr uint32_t kLargestUnpacked = 0x1400000;

    // False when the data are too large to state their length or zlib fails.
    static bool Pack(std::string_view data, std::string& packed);
    static bool Unpack(std::string_view packed, std::string& data);

    // Packs the file at source; false when it is missing, unreadable or cannot be packed.
    static bool PackFile(const std::u16string& source, std::string& packed);
    // Unpacks the packed file at source into target through a temporary file beside target,
    // which replaces target only when everything was unpacked and written; target is untouched
    // on failure.
    static bool UnpackFile(const std::u16string& source, const std::u16string& target);

    // The MD5 (lower-case hexadecimal) of the packed form of the file; empty when it cannot be
    // packed.
    static std::string PackedMd5(const std::u16string& file);
};
