#include "Utf8Codec.h"

#include <cstdint>

namespace nimbo::detail {

namespace {

// What a lead byte promises: the number of continuation bytes, the bits it carries and the range
// its first continuation byte must fall in (which rules out overlong forms, surrogates and code
// points above U+10FFFF).
struct LeadByte {
    int continuations;
    char32_t bits;
    uint8_t firstLow;
    uint8_t firstHigh;
};

bool ReadLeadByte(uint8_t byte, LeadByte& lead) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead = {1, char32_t(byte & 0x1F), 0x80, 0xBF};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        lead = {2, char32_t(byte & 0x0F), uint8_t(byte == 0xE0 ? 0xA0 : 0x80),
                uint8_t(byte == 0xED ? 0x9F : 0xBF)};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        lead = {3, char32_t(byte & 0x07), uint8_t(byte == 0xF0 ? 0x90 : 0x80),
                uint8_t(byte == 0xF4 ? 0x8F : 0xBF)};
    } else {
        return false;
    }
    return true;
}

void AppendUtf16(char32_t codePoint, std::u16string& out) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Reads the sequence starting at text[pos]; on success stores its code point and moves pos past
// it. On failure pos is left on the first byte that does not belong to the sequence, so that the
// whole ill-formed part is replaced once and the next sequence is read afresh.
bool ReadSequence(std::string_view text, size_t& pos, char32_t& codePoint) {
    LeadByte lead{};
    if (!ReadLeadByte(static_cast<uint8_t>(text[pos++]), lead)) {
        return false;
    }
    codePoint = lead.bits;
    uint8_t low = lead.firstLow;
    uint8_t high = lead.firstHigh;
    for (int i = 0; i < lead.continuations; ++i) {
        if (pos >= text.size()) {
            return false;
        }
        const auto byte = static_cast<uint8_t>(text[pos]);
        if (byte < low || byte > high) {
            return false;
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
        ++pos;
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

}  // namespace

bool DecodeUtf8(std::string_view text, std::u16string& out, bool strict) {
    out.reserve(out.size() + text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<uint8_t>(text[pos]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++pos;
            continue;
        }
        char32_t codePoint = 0;
        if (ReadSequence(text, pos, codePoint)) {
            AppendUtf16(codePoint, out);
        } else if (strict) {
            return false;
        } else {
            out.push_back(kReplacementCharacter);
        }
    }
    return true;
}

bool EncodeUtf8(std::u16string_view text, std::string& out, bool strict, bool* replaced) {
    if (replaced != nullptr) {
        *replaced = false;
    }
    out.reserve(out.size() + text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const char16_t unit = text[pos];
        char32_t codePoint = unit;
        if (IsHighSurrogate(unit) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1])) {
            codePoint = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[++pos] - 0xDC00);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            if (strict) {
                return false;
            }
            if (replaced != nullptr) {
                *replaced = true;
            }
            codePoint = kReplacementCharacter;
        }
        AppendUtf8(codePoint, out);
    }
    return true;
}

size_t CompleteUtf8Prefix(const char* text, size_t length) {
    // A sequence is at most four bytes, so only the last three can start an unfinished one.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const auto byte = static_cast<uint8_t>(text[length - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        LeadByte lead{};
        if (ReadLeadByte(byte, lead) && static_cast<size_t>(lead.continuations) >= back) {
            return length - back;
        }
        return length;
    }
    return length;
}

}  // namespace nimbo::detail
