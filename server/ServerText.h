// Small texts the server's answers share: random hexadecimal tokens, compact JSON and checks of
// UTF-8.
// Pure functions, any thread.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orb {

// byteCount random bytes in lower-case hexadecimal; empty when the random source fails.
std::string RandomHex(size_t byteCount);
// value as one line of JSON, UTF-8 written as it is.
std::string WriteJson(const Json::Value& value);
// Whether text is well-formed UTF-8 without zero bytes: shortest forms only, no surrogates,
// nothing past U+10FFFF.
bool IsUtf8Text(std::string_view text);
// The same, zero bytes allowed.
bool IsUtf8(std::string_view text);
// text with each byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace orb
