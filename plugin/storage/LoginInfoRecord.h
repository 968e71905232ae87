// The login information of one account: what ILoginInfo exposes, plus the two fields of the
// saved-account file that have no property (binding type and head-picture URL). A plain value;
// copies are independent, and it belongs to whichever thread holds it.
#pragma once

#include <cstdint>
#include <string>

#include "LoginStatus.h"

struct LoginInfoRecord {
    std::u16string userName;
    std::u16string password;  // never written to a file
    int32_t accountType = 0;  // 1 own account, 2 Sina Weibo, 3 RenRen, 5 Fetion
    std::u16string nickName;
    std::u16string email;
    std::u16string uid;
    std::u16string orbZid;  // the account identifier
    std::u16string qt;      // "Q=" + q + CR LF + "T=" + t
    std::u16string q;
    std::u16string t;
    std::u16string appUserDataPath;
    std::u16string userHeadPath;
    std::u16string userMd5;
    int32_t isAuto = 1;
    int32_t isSavePass = 0;
    LoginStatus loginStatus = LoginStatus::LoggedOut;
    int32_t loginType =
        0;  // 1 password, 2 automatic, 3 after registration, 4 by account, 5 cookies
    std::u16string sectionName;  // the section the record was read from
    int32_t bindType = 1;
    std::u16string userHeadUrl;

    bool operator==(const LoginInfoRecord&) const = default;
};
