// The e-mail completions of the registration page: the user part of a typed address joined with
// each webmail domain that begins with the typed domain (all of them while none is typed, none
// that is already complete), at most eight, in the fixed order of the domain list. Pure; any
// thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace X {

class CEmailSuggestions {
public:
    static constexpr size_t kMostSuggestions = 8;
    static const std::array<std::u16string_view, 9> kWebmailDomains;

    static std::vector<std::u16string> For(std::u16string_view typed);
};

}  // namespace X
