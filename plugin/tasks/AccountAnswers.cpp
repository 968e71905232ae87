/*
 * Turns the account server's answers into values: the JSON answers of login and head shot by way
 * of their "errno" member, the plain-text cookie-check body by searching for its keys, and
 * Set-Cookie text for the Q and T cookies. Every error reading ends in an int32_t that keeps the
 * low 32 bits, whether the source is an integer, a double or a decimal string. Nothing is kept
 * between calls.
 */
#include "tasks/AccountAnswers.h"

#include <cctype>
#include <cmath>

#include "common/JsonRoot.h"
#include "nimbo/Strings.h"

namespace {

// The text after the first "name" up to the next ";" or the end; false when name is missing.
bool FindCookie(std::string_view setCookie, std::string_view name, std::string& value) {
    // Only the first occurrence counts, and the value starts just after the name, so "T=abc;
    // path=/" yields "abc".
    const size_t start = setCookie.find(name);
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = setCookie.substr(start + name.size());
    value = std::string(rest.substr(0, rest.find(';')));
    return true;
}

std::u16string WideOfUtf8(const Json::Value& value) {
    // A member that is absent or not a string reads as empty text rather than failing.
    return value.isString() ? nimbo::Utf8ToWide(value.asString()) : std::u16string();
}

std::u16string ZidText(const Json::Value& zid) {
    // An integral zid is written as its decimal text, so a numeric zid and a string zid both end
    // up as text.
    if (zid.isIntegral()) {
        return nimbo::AnsiToWide(IntegralText(zid));
    }
    return WideOfUtf8(zid);
}

// A number with a fraction or an exponent reads as the integral forms do: the low 32 bits of its
// whole part. One that is not finite names no code.
int32_t LowBitsOf(double number) {
    const double whole = std::trunc(number);
    if (!std::isfinite(whole)) {
        return 0;
    }
    // Example: 4294967297.9 truncates to 4294967297 and leaves 1. For -1.5, the truncation gives
    // -1, fmod keeps the sign, and the casts turn -1 into 0xFFFFFFFF and back to -1.
    const double low = std::fmod(whole, 4294967296.0);  // exact, and within the 64-bit range
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

}  // namespace

void AccountCookies::TakeFrom(std::string_view setCookie) {
    // Each call overwrites only the cookie it finds, so a header that carries just T= leaves the
    // earlier q in place.
    FindCookie(setCookie, "T=", t);
    FindCookie(setCookie, "Q=", q);
}

std::u16string AccountCookies::QT() const {
    return nimbo::AnsiToWide("Q=" + q + "\r\nT=" + t);
}

int32_t PlainDecimal(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    uint32_t value = 0;
    // Digits accumulate modulo 2^32 and stop at the first non-digit: "  -12ab" gives -12, while
    // "+" or "x" gives 0.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + static_cast<uint32_t>(text[at] - '0');
    }
    // The negation is done on the unsigned value, so "-2147483648" comes back as INT32_MIN.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t ReadErrno(const Json::Value& root) {
    const Json::Value& error = root["errno"];
    if (error.isIntegral()) {
        return static_cast<int32_t>(IntegralBits(error));
    }
    if (error.isDouble()) {
        return LowBitsOf(error.asDouble());
    }
    if (error.isString()) {
        return PlainDecimal(error.asString());
    }
    return 0;
}

int32_t ReadLoginAnswer(const Json::Value& root, LoginTaskRecord& record) {
    const int32_t error = ReadErrno(root);
    record.loginInfo.errorCode = error;
    // On an error the user member is not read, so the record's name, email and picture fields keep
    // what they held.
    if (error != 0) {
        record.loginInfo.errorMessage = WideOfUtf8(root["errmsg"]);
        return error;
    }
    const Json::Value& user = root["user"];
    if (!user.isObject()) {
        return error;
    }
    record.loginInfo.orbZid = ZidText(user["zid"]);
    record.loginInfo.nickName = WideOfUtf8(user["username"]);
    record.loginInfo.email = WideOfUtf8(user["loginemail"]);
    record.headPictureUrl = WideOfUtf8(user["head_pic"]);
    return error;
}

CookieCheckAnswer ReadCookieCheckAnswer(std::string_view body) {
    CookieCheckAnswer answer;
    constexpr std::string_view kErrno = "errno=";
    constexpr std::string_view kHeadUrl = "head_url=";
    const size_t error = body.find(kErrno);
    // The size check means that "errno=" at the very end of the body leaves kAccountNoErrno rather
    // than reading 0.
    if (error != std::string_view::npos && error + kErrno.size() < body.size()) {
        answer.error = PlainDecimal(body.substr(error + kErrno.size()));
    }
    const size_t headUrl = body.find(kHeadUrl);
    if (headUrl != std::string_view::npos) {
        // Everything after the key up to the end of the body is taken, including any trailing line
        // break.
        answer.headUrl = std::string(body.substr(headUrl + kHeadUrl.size()));
    }
    return answer;
}

std::u16string ReadHeadShotAnswer(std::string_view body) {
    Json::Value root;
    // A non-zero errno, or a head_shot that is not a string, gives empty text, just as a body that
    // fails to parse does.
    if (!AnalysisJsonRoot(body, root) || ReadErrno(root) != 0 || !root["head_shot"].isString()) {
        return {};
    }
    return nimbo::AnsiToWide(root["head_shot"].asString());
}
