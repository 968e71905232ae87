// AES-128 (FIPS 197) in ECB mode, every 16-byte block by itself, without padding, through OpenSSL
// EVP. Stateless; safe on any thread.
#pragma once

#include <string>
#include <string_view>

class CAes128Ecb {
public:
    static constexpr size_t kBlockBytes = 16;
    static constexpr size_t kKeyBytes = 16;

    // The whole blocks of `in`, encrypted or decrypted under the first 16 bytes of `key`; bytes
    // after the last whole block are left out. False (with `out` empty) when the key is shorter
    // than 16 bytes or OpenSSL fails.
    static bool Encrypt(std::string_view key, std::string_view in, std::string& out);
    static bool Decrypt(std::string_view key, std::string_view in, std::string& out);
};
