// The heap record a login, cookie-check or picture-code task works on: the account with the
// result of the exchange, the picture code in use and the transport the next request takes. It
// travels with the task's notification to the user-interface thread, whose receiver deletes it
// through the virtual destructor (or hands it to the next task). One thread holds it at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "common/SecretText.h"
#include "storage/LoginResultInfo.h"

class LoginTaskRecord {
public:
    enum Mode : int32_t { kModeLogin = 0, kModeRegister = 1 };

    LoginTaskRecord() = default;
    // The account's password moves out of info into the record's own buffer.
    explicit LoginTaskRecord(LoginResultInfo info)
        : loginInfo(std::move(info)), password(CSecretText::Take(loginInfo.password)) {}
    virtual ~LoginTaskRecord() = default;
    LoginTaskRecord(const LoginTaskRecord&) = delete;
    LoginTaskRecord& operator=(const LoginTaskRecord&) = delete;

    // Replaces the picture with a copy of length bytes (none for a null or empty buffer).
    void SetPicture(const char* bytes, int length);

    LoginResultInfo loginInfo;  // its password stays empty
    // The typed password, on its way to the account server; wiped with the record, which the
    // login's end deletes.
    CSecretText password;
    std::u16string captchaToken;  // "sc" of the last picture-code answer
    std::u16string typedCode;     // "uc": what the user read off the picture
    std::unique_ptr<char[]> picture;
    int32_t pictureLength = 0;
    int32_t mode = kModeLogin;
    int32_t secure = 1;  // 1: the account and password-check servers are reached over HTTPS
    std::u16string headPictureUrl;
    intptr_t requester = 0;  // the window that asked for a picture code; carried only
};
