// How the windows name an account: "未设置用户名" while the user has not chosen a name, and the
// name with the partner's prefix ("新浪微博：", "人人网：", "飞信：") where a tooltip or a row
// shows the kind of account. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace X {

class CAccountDisplayName {
public:
    static constexpr const char16_t* kUnsetName = u"未设置用户名";

    // The user name, or "未设置用户名" when it is not set.
    static std::u16string Name(std::u16string_view userName);
    // The name with the prefix of its account type.
    static std::u16string WithPartner(std::u16string_view userName, int accountType);
};

}  // namespace X
