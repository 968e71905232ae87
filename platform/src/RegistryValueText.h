// A registry value and its text in a hive file, in the form of registry export files: "text" for
// REG_SZ, dword:0000000a for REG_DWORD, hex:01,02 for REG_BINARY. Plain values; any thread.
#pragma once

#include <string>
#include <string_view>

#include "nimbo/Registry.h"

namespace nimbo::detail {

struct RegistryValue {
    DWORD type = REG_SZ;
    std::u16string text;  // REG_SZ
    std::string bytes;    // REG_BINARY, and REG_DWORD as four little-endian bytes
};

class RegistryValueText {
public:
    static std::u16string Encode(const RegistryValue& value);
    // The entry as the INI file holds it (trimmed, quotes kept). A text in none of the three
    // forms is a REG_SZ value as written, so a hand-written "mid=abc" reads as "abc".
    static RegistryValue Decode(std::u16string_view entry);
};

}  // namespace nimbo::detail
