// Small texts the server's answers share: random hexadecimal tokens and compact JSON.
// Pure functions, any thread.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>

namespace orb {

// byteCount random bytes in lower-case hexadecimal; empty when the random source fails.
std::string RandomHex(size_t byteCount);
// value as one line of JSON, UTF-8 written as it is.
std::string WriteJson(const Json::Value& value);

}  // namespace orb
