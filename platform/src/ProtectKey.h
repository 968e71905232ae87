// The current user's data-protection key: 32 random bytes in "<app-data folder>/.protect/key".
// The first use makes the folder (0700) and the key file (0600); processes racing to make it agree
// on one key, because the file appears whole under its name by a hard link or not at all. Read
// afresh at each use, so a host may change the app-data folder between calls. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nimbo::detail {

class ProtectKey {
public:
    static constexpr size_t kBytes = 32;
    using Bytes = std::array<uint8_t, kBytes>;

    // False when the folder or the file cannot be made or read, or the file does not hold exactly
    // kBytes bytes.
    static bool Load(Bytes& key);
    // The key file of the app-data folder in force.
    static std::string FilePath();
};

}  // namespace nimbo::detail
