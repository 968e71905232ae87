/*
 * Computes MD5 and SHA-256 through OpenSSL's one-shot EVP_Digest and turns bytes into lower-case
 * hexadecimal. No state is kept between calls.
 */
#include "common/Digest.h"

#include <openssl/evp.h>

#include <algorithm>

namespace {

// One EVP digest over the bytes; empty when OpenSSL fails.
std::string EvpDigest(const EVP_MD* type, std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Passing nullptr as the engine uses OpenSSL's default implementation of the digest.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string CDigest::Md5Hex(std::string_view bytes) {
    // A failed digest is empty, so the hexadecimal text is empty too.
    return HexLower(EvpDigest(EVP_md5(), bytes));
}

CDigest::Sha256Bytes CDigest::Sha256(std::string_view bytes) {
    const std::string digest = EvpDigest(EVP_sha256(), bytes);
    Sha256Bytes result{};
    // On failure nothing is copied and the result stays all zeros.
    std::copy_n(digest.begin(), std::min(digest.size(), result.size()), result.begin());
    return result;
}

std::string CDigest::HexLower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // High nibble first, so the byte 0xA5 becomes "a5".
        text += kDigits[static_cast<uint8_t>(byte) >> 4];
        text += kDigits[static_cast<uint8_t>(byte) & 15];
    }
    return text;
}
