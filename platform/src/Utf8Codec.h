// UTF-8 and UTF-16 conversions with Unicode's replacement rules: each maximal ill-formed part of a
// UTF-8 text and each unpaired surrogate of a UTF-16 text becomes U+FFFD, unless the caller asks
// for strict checking. Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbo::detail {

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-16 form of `text` to `out`. False when `strict` and the text is not valid UTF-8
// (`out` then holds the part before the fault).
bool DecodeUtf8(std::string_view text, std::u16string& out, bool strict);

// Appends the UTF-8 form of `text` to `out`; `replaced` (if given) tells whether an unpaired
// surrogate was replaced. False when `strict` and the text holds an unpaired surrogate.
bool EncodeUtf8(std::u16string_view text, std::string& out, bool strict, bool* replaced);

// The length of the longest prefix of the `length` bytes at `text` that does not end inside a
// UTF-8 sequence; reads no byte at or beyond `length`.
size_t CompleteUtf8Prefix(const char* text, size_t length);

}  // namespace nimbo::detail
