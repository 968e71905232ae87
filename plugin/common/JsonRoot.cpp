/*
 * Parses answer bodies as one JSON object and reads integral values without range exceptions.
 */
#include "common/JsonRoot.h"

#include <memory>

#include "support/DailyLog.h"

bool AnalysisJsonRoot(std::string_view body, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;  // trailing junk is not an answer
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    // Parsing into a local leaves root unchanged on failure; an array or a scalar also fails.
    if (reader->parse(body.data(), body.data() + body.size(), &parsed, nullptr) &&
        parsed.isObject()) {
        root = std::move(parsed);
        return true;
    }
    CDailyLog::Instance().Write(u"AnalysisJsonRoot ERR:%d", static_cast<int>(body.size()));
    return false;
}

uint64_t IntegralBits(const Json::Value& value) {
    // Negative values keep their two's-complement bits: -1 gives 0xFFFFFFFFFFFFFFFF.
    return value.isUInt64() ? value.asLargestUInt() : static_cast<uint64_t>(value.asLargestInt());
}

std::string IntegralText(const Json::Value& value) {
    // Checking the unsigned case first prints values above the signed maximum without wrapping.
    return value.isUInt64() ? std::to_string(value.asLargestUInt())
                            : std::to_string(value.asLargestInt());
}
