// What opens the login window (UI command 2024): the page, the owner, the background picture,
// where the request came from and the account to put into the boxes. Value; UI thread.
#pragma once

#include <string>

#include "nimbo/WinTypes.h"

namespace X {

struct ShowRequest {
    static constexpr int kLoginPage = 0;
    static constexpr int kEnrolPage = 1;
    static constexpr int kLogoutConfirmation = 2;
    static constexpr int kEnrolPromotion = 3;

    int type = kLoginPage;
    HWND owner = nullptr;
    // Empty: the built-in picture.
    std::u16string picturePath;
    // Opened to change from the logged-in account to another one.
    bool switchAccount = false;
    // The registration page with the backup promotion (type 3).
    bool promotion = false;
    // Opened from the browser's account button, and whether it showed the push-message badge.
    bool fromAccountButton = false;
    bool withBadge = false;
    std::u16string presetAccount;
    std::u16string presetPassword;
};

}  // namespace X
