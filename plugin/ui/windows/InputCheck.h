// The checks the login and registration pages run on submit before anything is sent: the
// account and password of the login page, the e-mail, password and confirmation of the
// registration page with the e-mail syntax check. Each gives the message of the first failing
// rule, or an empty text when the input passes. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace X {

class CInputCheck {
public:
    static constexpr size_t kLongestEmail = 100;
    static constexpr size_t kShortestPassword = 6;
    static constexpr size_t kLongestPassword = 20;
    static constexpr size_t kShortestEmail = 5;

    // The text with every space, tab, CR and LF removed.
    static std::u16string StripBlanks(std::u16string_view text);
    // accountHasSavedPassword: the typed account is a saved entry with a saved password, which
    // needs no password.
    static std::u16string Login(std::u16string_view account, std::u16string_view password,
                                bool accountHasSavedPassword);
    static std::u16string Enrol(std::u16string_view email, std::u16string_view password,
                                std::u16string_view confirmation);
    // The syntax check on an e-mail text already stripped of blanks. It asks for no "@".
    static bool IsEmailSyntax(std::u16string_view email);
};

}  // namespace X
