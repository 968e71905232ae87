/*
 * Encodes and decodes Base64 through two tables built once by the constructor: m_alphabet maps a
 * 6-bit value to its character, and m_decode maps each byte back to its value or kNotInAlphabet.
 * Both directions then only read these tables.
 */
#include "common/Base64.h"

#include <algorithm>

namespace {

// How many "=" end the text, or -1 when "=" stands anywhere else.
int PaddingOf(std::string_view text) {
    // Example: "QQ==" has its first "=" at 2, leaving padding 2; "Q=Q=" fails because a non-"="
    // follows the first "=".
    const size_t firstPad = text.find('=');
    if (firstPad == std::string_view::npos) {
        return 0;
    }
    const size_t padding = text.size() - firstPad;
    if (padding > 2 || text.find_first_not_of('=', firstPad) != std::string_view::npos) {
        return -1;
    }
    return static_cast<int>(padding);
}

}  // namespace

CBase64::CBase64(std::string_view alphabet) {
    // An unusable alphabet is replaced by the standard one rather than reported.
    if (!IsValidAlphabet(alphabet)) {
        alphabet = kStandardAlphabet;
    }
    m_decode.fill(kNotInAlphabet);
    for (int8_t i = 0; i < 64; ++i) {
        m_alphabet[i] = alphabet[i];
        // Every byte outside the alphabet keeps kNotInAlphabet from the fill, which is how Decode
        // rejects it.
        m_decode[static_cast<uint8_t>(alphabet[i])] = i;
    }
}

bool CBase64::IsValidAlphabet(std::string_view alphabet) {
    if (alphabet.size() != 64 || alphabet.find('=') != std::string_view::npos) {
        return false;
    }
    std::array<bool, 256> seen{};
    for (const char c : alphabet) {
        if (seen[static_cast<uint8_t>(c)]) {
            return false;
        }
        seen[static_cast<uint8_t>(c)] = true;
    }
    return true;
}

std::string CBase64::Encode(std::string_view bytes) const {
    std::string text;
    // Four characters per started group of three bytes, e.g. 5 bytes reserve (7 / 3) * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        // The group is built big-endian in 24 bits; a missing second or third byte leaves zero
        // bits.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (count > 1) {
            group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        }
        if (count > 2) {
            group |= static_cast<uint8_t>(bytes[i + 2]);
        }
        text += m_alphabet[group >> 18 & 63];
        text += m_alphabet[group >> 12 & 63];
        // Example with the standard alphabet: the single byte 0x4D gives indexes 19 and 16, so
        // "TQ==".
        text += count > 1 ? m_alphabet[group >> 6 & 63] : '=';
        text += count > 2 ? m_alphabet[group & 63] : '=';
    }
    return text;
}

bool CBase64::Decode(std::string_view text, std::string& bytes) const {
    bytes.clear();
    const int padding = PaddingOf(text);
    if (text.size() % 4 != 0 || padding < 0) {
        return false;
    }
    bytes.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Padding places add six zero bits, so the last group still yields three bytes.
        const bool pad = i >= text.size() - padding;
        const int8_t value = pad ? 0 : m_decode[static_cast<uint8_t>(text[i])];
        if (value == kNotInAlphabet) {
            bytes.clear();
            return false;
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (i % 4 == 3) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>(group >> 8);
            bytes += static_cast<char>(group);
            group = 0;
        }
    }
    // Each "=" stands for one byte too many in the last group; "TQ==" yields three bytes and keeps
    // one.
    bytes.resize(bytes.size() - padding);
    return true;
}
