/*
 * Converts a RegistryValue to and from the text a hive file stores, in registry export syntax.
 * Encode picks the form from the value's type. Decode tries quoted text, then the dword: form,
 * then the hex: form, and otherwise keeps the raw entry as REG_SZ, so Decode never fails. A
 * REG_DWORD travels as four little-endian bytes: DwordBytes builds them on decode and DwordOf
 * reads them back on encode.
 */
#include "RegistryValueText.h"

#include <cstdint>
#include <optional>

#include "nimbo/HexDigits.h"

namespace nimbo::detail {

namespace {

constexpr std::u16string_view kDwordPrefix = u"dword:";
constexpr std::u16string_view kHexPrefix = u"hex:";
// Lowercase digits indexed by a nibble value from 0 to 15, so output is always lowercase, as in
// "0a".
constexpr char16_t kHexDigits[] = u"0123456789abcdef";

// HexDigitValue marks a non-hex character with a negative result, which becomes an empty optional
// here.
std::optional<unsigned> HexDigit(char16_t c) {
    const int value = HexDigitValue(c);
    return value < 0 ? std::nullopt : std::optional<unsigned>(static_cast<unsigned>(value));
}

void AppendHexByte(std::u16string& text, uint8_t byte) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
}

// One to eight hexadecimal digits.
std::optional<uint32_t> ParseDword(std::u16string_view digits) {
    // Nine or more digits could not fit in 32 bits. A bare "dword:" fails here and so decodes as
    // plain text.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t number = 0;
    for (const char16_t c : digits) {
        const std::optional<unsigned> digit = HexDigit(c);
        if (!digit) {
            return std::nullopt;
        }
        // Each digit shifts in four more bits: "0a" gives 0x0, then 0x0 << 4 | 0xa = 10.
        number = number << 4 | *digit;
    }
    return number;
}

// Pairs of hexadecimal digits separated by commas; nothing at all is no bytes.
std::optional<std::string> ParseBytes(std::u16string_view list) {
    std::string bytes;
    while (!list.empty()) {
        // A lone trailing digit, as in "hex:0", cannot form a byte.
        if (list.size() < 2) {
            return std::nullopt;
        }
        const std::optional<unsigned> high = HexDigit(list[0]);
        const std::optional<unsigned> low = HexDigit(list[1]);
        if (!high || !low) {
            return std::nullopt;
        }
        bytes += static_cast<char>(*high << 4 | *low);
        list.remove_prefix(2);
        if (!list.empty()) {
            // A comma must follow every pair but the last and must be followed by more input:
            // "01," fails, while "01,02" gives two bytes.
            if (list.front() != u',' || list.size() == 1) {
                return std::nullopt;
            }
            list.remove_prefix(1);
        }
    }
    return bytes;
}

std::string DwordBytes(uint32_t number) {
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
    }
    return bytes;
}

// Reads up to four bytes, least significant first. Missing bytes count as zero, so the single byte
// 0x0a gives 10.
uint32_t DwordOf(std::string_view bytes) {
    uint32_t number = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        number |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    }
    return number;
}

}  // namespace

std::u16string RegistryValueText::Encode(const RegistryValue& value) {
    std::u16string text;
    switch (value.type) {
        case REG_DWORD: {
            text = kDwordPrefix;
            const uint32_t number = DwordOf(value.bytes);
            // Writes the most significant byte first, so the number 10 becomes dword:0000000a.
            for (int shift = 24; shift >= 0; shift -= 8) {
                AppendHexByte(text, static_cast<uint8_t>(number >> shift));
            }
            return text;
        }
        case REG_BINARY:
            text = kHexPrefix;
            for (size_t i = 0; i < value.bytes.size(); ++i) {
                if (i > 0) {
                    text += u',';
                }
                AppendHexByte(text, static_cast<uint8_t>(value.bytes[i]));
            }
            return text;
        default:
            // REG_SZ and every other type are written as the text field between quotes, exactly as
            // it stands.
            return u"\"" + value.text + u"\"";
    }
}

RegistryValue RegistryValueText::Decode(std::u16string_view entry) {
    // Only the outer quotes are stripped, so a bare pair of quotes gives empty text.
    if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"') {
        return RegistryValue{REG_SZ, std::u16string(entry.substr(1, entry.size() - 2)), {}};
    }
    // A dword: or hex: entry that does not parse falls through to the plain REG_SZ case at the
    // end.
    if (entry.starts_with(kDwordPrefix)) {
        if (const auto number = ParseDword(entry.substr(kDwordPrefix.size()))) {
            return RegistryValue{REG_DWORD, {}, DwordBytes(*number)};
        }
    }
    if (entry.starts_with(kHexPrefix)) {
        if (auto bytes = ParseBytes(entry.substr(kHexPrefix.size()))) {
            return RegistryValue{REG_BINARY, {}, std::move(*bytes)};
        }
    }
    return RegistryValue{REG_SZ, std::u16string(entry), {}};
}

}  // namespace nimbo::detail
