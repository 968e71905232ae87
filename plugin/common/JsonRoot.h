// Reading an answer body as a JSON object.
#pragma once

#include <json/json.h>

#include <string_view>

// Parses body into root. False, with "AnalysisJsonRoot ERR:%d" and the body's length in the daily
// log, when the body is not one JSON object with nothing after it; root is then left as it was.
bool AnalysisJsonRoot(std::string_view body, Json::Value& root);
