// The plug-in's exported last login error, as a host resolves it with dlsym: the error code the
// last login or registration left (0, a server error number, or one of the plug-in's own, 9995 to
// 10000) and the server's message for it. It is what the plug-in's own windows turn into text; a
// host without those windows shows it itself. The message is written into the caller's buffer of
// `capacity` characters (cut and zero-terminated). Returns 1, or 0 without writing while the
// plug-in is not running. Any thread.
#pragma once

#include <cstdint>

extern "C" {
using ApiGetLastLoginErrorFn = int32_t (*)(int32_t* code, char16_t* message, int32_t capacity);
}

namespace DovezIduve3 {
inline constexpr const char* kApiGetLastLoginError = "ApiGetLastLoginError";
}  // namespace DovezIduve3
