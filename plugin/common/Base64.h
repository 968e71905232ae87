// Base64: three bytes as four characters of a 64-character alphabet, "=" filling the last group.
// The alphabet is the standard one unless another is given (64 distinct characters, no "=");
// an alphabet that does not have that form is replaced by the standard one. An object never
// changes after construction, so one may be shared by any threads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CBase64 {
public:
    static constexpr std::string_view kStandardAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    explicit CBase64(std::string_view alphabet = kStandardAlphabet);

    std::string Encode(std::string_view bytes) const;
    // False (with `bytes` emptied) when the length is not a multiple of four, a character is
    // outside the alphabet, or "=" stands anywhere but in the last one or two places. The empty
    // text decodes to no bytes.
    bool Decode(std::string_view text, std::string& bytes) const;

    static bool IsValidAlphabet(std::string_view alphabet);

private:
    static constexpr int8_t kNotInAlphabet = -1;

    std::array<char, 64> m_alphabet{};
    std::array<int8_t, 256> m_decode{};
};
