// Where the current account stands. The numbers are those ILoginInfo's LoginStatus property and
// the saved-account file carry, so they never change.
#pragma once

#include <cstdint>

enum class LoginStatus : int32_t {
    LoggedOut = 0,
    LoggingIn = 1,
    LoggedIn = 2,
    LoggingOut = 3,
};
