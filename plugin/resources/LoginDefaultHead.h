// The module's built-in PNG picture "LOGIN_DEF_HEAD": the head picture shown for an account whose
// own picture is one of the server's default pictures. Constant data; any thread.
#pragma once

#include <string_view>

std::string_view LoginDefaultHeadPng();
