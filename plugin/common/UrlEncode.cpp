/*
 * Percent-encodes and decodes byte strings. Both UrlEncode forms share one encoder, which stops
 * before any byte whose output would pass the limit, so a cut result ends on a whole character or
 * "%XX". Decoding is one left-to-right pass.
 */
#include "common/UrlEncode.h"

#include <algorithm>

#include "nimbo/HexDigits.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsKept(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

// Encodes into encoded up to maxChars characters; false when it had to stop early.
bool Encode(std::string_view bytes, size_t maxChars, std::string& encoded) {
    // Each byte gives at most three characters, so the limit caps the reserve.
    encoded.reserve(std::min(bytes.size() * 3, maxChars));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const size_t width = IsKept(byte) ? 1 : 3;
        // With maxChars 3, "a b" stops at the space, since 1 + 3 passes 3; encoded is left as "a".
        if (encoded.size() + width > maxChars) {
            return false;
        }
        if (width == 1) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0x0F];
        }
    }
    return true;
}

}  // namespace

std::string UrlEncode(std::string_view bytes, size_t maxChars) {
    std::string encoded;
    Encode(bytes, maxChars, encoded);
    return encoded;
}

int UrlEncode(const char* bytes, int length, char* output, int capacity) {
    if (output == nullptr || capacity <= 0) {
        return 0;
    }
    const std::string_view input(bytes != nullptr ? bytes : "",
                                 bytes != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    std::string encoded;
    // One place is held back for the terminator, so capacity 4 allows 3 characters.
    const bool complete = Encode(input, static_cast<size_t>(capacity - 1), encoded);
    encoded.copy(output, encoded.size());
    output[encoded.size()] = '\0';
    return complete ? static_cast<int>(encoded.size()) : 0;
}

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high =
            text[i] == '%' && i + 2 < text.size() ? nimbo::HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? nimbo::HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}
