// Reading an answer body as a JSON object.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

// Parses body into root. False, with "AnalysisJsonRoot ERR:%d" and the body's length in the daily
// log, when the body is not one JSON object with nothing after it; root is then left as it was.
bool AnalysisJsonRoot(std::string_view body, Json::Value& root);

// An integral value's bits and decimal text over the whole signed and unsigned 64-bit range; the
// library's own conversions throw outside their type's range, and an answer may hold any number.
uint64_t IntegralBits(const Json::Value& value);
std::string IntegralText(const Json::Value& value);
