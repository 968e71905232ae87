/*
 * Hashes text for the servers. Md5Hex gives the lowercase hex digests used for request signatures.
 * Hash stretches a password digest with PBKDF2-HMAC-SHA256 over a fresh random salt, and Verify
 * repeats the derivation with the stored salt and iteration count. All three report failure by
 * returning empty or false.
 */
#include "PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace orb {

namespace {
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
}  // namespace

std::string PasswordHasher::Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    // Each digest byte gives two characters, high nibble first: 0xa3 gives "a3". An MD5 of 16
    // bytes yields 32 characters.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

std::string PasswordHasher::Derive(const std::string& digest, const std::string& salt,
                                   int iterations) {
    // The result is 32 raw bytes, not hex. An empty string means the derivation failed, and
    // callers treat it as such.
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(digest.data(), static_cast<int>(digest.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1) {
        return {};
    }
    return out;
}

bool PasswordHasher::Hash(const std::string& digest, PasswordHash& result) {
    // A fresh salt on each call means the same digest hashes differently every time. result is
    // assigned only once every step has succeeded.
    std::string salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) !=
        1) {
        return false;
    }
    std::string hash = Derive(digest, salt, kIterations);
    if (hash.empty()) {
        return false;
    }
    result = {std::move(salt), kIterations, std::move(hash)};
    return true;
}

bool PasswordHasher::Verify(const std::string& digest, const PasswordHash& stored) {
    // Records with a non-positive count or a hash of the wrong length are rejected without
    // deriving. A failed derivation returns empty and so fails the size check. CRYPTO_memcmp takes
    // the same time wherever the bytes differ.
    if (stored.iterations <= 0 || stored.hash.size() != kHashBytes) {
        return false;
    }
    const std::string hash = Derive(digest, stored.salt, stored.iterations);
    return hash.size() == stored.hash.size() &&
           CRYPTO_memcmp(hash.data(), stored.hash.data(), hash.size()) == 0;
}

}  // namespace orb
