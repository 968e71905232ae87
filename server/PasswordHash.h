// Slow salted hashes of the password digests that clients send (PBKDF2-HMAC-SHA256, random salt).
// The digest itself is never stored. Pure functions, any thread.
#pragma once

#include <string>

namespace orb {

struct PasswordHash {
    std::string salt;  // raw bytes
    int iterations = 0;
    std::string hash;  // raw bytes
};

class PasswordHasher {
public:
    static constexpr int kIterations = 200000;

    // The MD5 of text in 32 lower-case hexadecimal digits, as clients send passwords.
    static std::string Md5Hex(const std::string& text);
    // A fresh salt and the hash of digest under it; false when the random source fails.
    static bool Hash(const std::string& digest, PasswordHash& result);
    // True when digest hashes to stored under stored's salt and iteration count.
    static bool Verify(const std::string& digest, const PasswordHash& stored);

private:
    static std::string Derive(const std::string& digest, const std::string& salt, int iterations);
};

}  // namespace orb
