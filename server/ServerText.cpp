/*
 * Builds and checks the small texts of answers: RandomHex turns bytes from the OpenSSL random
 * source into two lower-case digits each, and WriteJson hands a value to a jsoncpp writer set for
 * one unindented line. IsUtf8, IsUtf8Text and ValidUtf8 all walk the text with SequenceLength,
 * which accepts or rejects one sequence at a time. IsUtf8 stops at the first bad sequence, while
 * ValidUtf8 substitutes for it and moves on.
 */
#include "ServerText.h"

#include <json/writer.h>
#include <openssl/rand.h>

#include <vector>

namespace orb {

namespace {

// False past the end, so a sequence cut short by the end of the text is rejected like one with a
// bad byte.
bool InRange(std::string_view text, size_t at, unsigned char low, unsigned char high) {
    if (at >= text.size()) {
        return false;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0; the second byte's
// range excludes overlong forms, surrogates and code points past U+10FFFF.
size_t SequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    size_t length = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (!InRange(text, at + 1, low, high)) {
        return 0;
    }
    for (size_t k = 2; k < length; ++k) {
        if (!InRange(text, at + k, 0x80, 0xbf)) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string RandomHex(size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0f];
    }
    return hex;
}

std::string WriteJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool IsUtf8Text(std::string_view text) {
    return IsUtf8(text) && text.find('\0') == std::string_view::npos;
}

bool IsUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        out += length == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(at, length);
        // A bad byte costs one replacement and one step, so a cut-off sequence such as E2 82
        // followed by A comes out as two replacements and then the A.
        at += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace orb
