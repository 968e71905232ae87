// The account picture the host's toolbar shows: the module's picture 103 while no account is
// cached, else the picture in the account's head image file, else the module's "LOGIN_DEF_HEAD".
// A head file that does not decode is logged and gives way to "LOGIN_DEF_HEAD". UI thread.
#pragma once

#include <memory>
#include <string>

#include "ui/toolkit/Image.h"

namespace X {

class AccountPicture {
public:
    // userName empty: no account is cached.
    static std::shared_ptr<const Image> For(const std::u16string& userName,
                                            const std::u16string& headImagePath);
};

}  // namespace X
