// Reading the account system's answers: the JSON of a login, registration or head-shot answer,
// the text of a cookie-check answer, and the Q and T cookies of "Set-Cookie" headers. Stateless;
// any thread.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/LoginTaskRecord.h"

// The server's error numbers and the plug-in's own.
enum AccountError : int32_t {
    kAccountOk = 0,
    kAccountNoErrno = -1,
    kAccountWrongPassword = 1,
    kAccountPasswordChanged = 4,
    kAccountCaptchaNeeded = 5010,
    kAccountCaptchaWrong = 5011,
    kAccountForeignAnswer = 9995,
    kAccountNoUsableAnswer = 9997,
    kAccountNotStarted = 9998,  // no worker took the task
    kAccountExchangeFailed = 9999,
    kAccountCaptchaClosed = 10000,  // the user closed the picture-code window
};

// Between the request and the answer in the diagnostic text of a refused answer.
inline constexpr const char* kDiagnosticSeparator =
    "\r\n------------------------------------------------\r\n";

// The cookies found in "Set-Cookie" values: in each value, the text after its first "Q=" (or
// "T=") up to the next ";" or the end; a later value replaces what an earlier one gave.
struct AccountCookies {
    std::string q;
    std::string t;

    void TakeFrom(std::string_view setCookie);
    bool Complete() const { return !q.empty() && !t.empty(); }
    // "Q=" + q + CR LF + "T=" + t.
    std::u16string QT() const;
};

// A leading decimal number as a plain conversion reads it (sign, digits, nothing else counted);
// 0 when there is none.
int32_t PlainDecimal(std::string_view text);

// "errno" of an answer: a number as it is, a string by plain conversion, anything else 0.
int32_t ReadErrno(const Json::Value& root);

// A parsed login or registration answer into the record: the error code, and either the error
// message or the account's zid, names and head picture URL. Returns the error code.
int32_t ReadLoginAnswer(const Json::Value& root, LoginTaskRecord& record);

// A cookie-check body: the number after "errno=" (kAccountNoErrno when it is missing or nothing
// follows it) and the text after "head_url=" (empty when there is none).
struct CookieCheckAnswer {
    int32_t error = kAccountNoErrno;
    std::string headUrl;
};
CookieCheckAnswer ReadCookieCheckAnswer(std::string_view body);

// The head picture URL of a head-shot answer; empty when it does not parse, has an error or
// carries none.
std::u16string ReadHeadShotAnswer(std::string_view body);
