// The published digests the plug-in uses, MD5 (RFC 1321) and SHA-256 (FIPS 180-2), computed by
// OpenSSL. Stateless; safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CDigest {
public:
    using Sha256Bytes = std::array<uint8_t, 32>;

    // The MD5 of the bytes as 32 lower-case hexadecimal digits.
    static std::string Md5Hex(std::string_view bytes);
    static Sha256Bytes Sha256(std::string_view bytes);
    // Bytes as lower-case hexadecimal digits, two per byte.
    static std::string HexLower(std::string_view bytes);
};
