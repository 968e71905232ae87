// The plug-in's exported string encryption under the logged-in account's key, as a host resolves
// it with dlsym. Texts are zero-terminated in the ANSI code page; the result is written into the
// caller's buffer of `capacity` bytes (cut and terminated). Both return 1 on success and 0 on
// failure, or 0 without writing while the plug-in is not running.
#pragma once

#include <cstdint>

extern "C" {
using EncryptStringAFn = int32_t (*)(const char* context, const char* text, char* out,
                                     int32_t capacity);
using DecryptStringAFn = int32_t (*)(const char* context, const char* text, char* out,
                                     int32_t capacity);
}

namespace DovezIduve3 {
inline constexpr const char* kEncryptStringA = "EncryptStringA";
inline constexpr const char* kDecryptStringA = "DecryptStringA";
}  // namespace DovezIduve3
