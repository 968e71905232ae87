// The one line the login and registration pages show for a failed login or registration: the
// text of the error code's table entry, else the account server's message cut to its first 14
// characters, else "未知错误". Pure apart from reading the cache; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CDataCacheInfo;

class CServerErrorText {
public:
    static constexpr size_t kServerMessageLength = 14;

    // The text for code, with the server message of the cache's current login information.
    static std::u16string Message(const CDataCacheInfo& cache, int32_t code);
    // The same with the server message given.
    static std::u16string Message(int32_t code, std::u16string_view serverMessage);
};
