// The login information of an account together with the result of the last exchange about it:
// what the login data cache keeps as the current account and what the login tasks fill in. A
// plain value; copies are independent, and it belongs to whichever thread holds it. The status
// and the kind of login are already fields of LoginInfoRecord.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "storage/LoginInfoRecord.h"

struct LoginResultInfo : LoginInfoRecord {
    int32_t successMark = 0;  // 1 answer accepted, 2 rejected for a wrong check number, else 0
    int32_t errorCode = 0;    // 0 or an account-protocol error number
    std::u16string errorMessage;

    LoginResultInfo() = default;
    explicit LoginResultInfo(LoginInfoRecord record) : LoginInfoRecord(std::move(record)) {}

    bool operator==(const LoginResultInfo&) const = default;
};
