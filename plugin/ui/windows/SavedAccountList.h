// The saved-account list of the login page: the own accounts with a set user name, other than
// the account logged in now, taken from the last stored one backwards, at most eight; and which
// entry the page puts into its account box. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/LoginInfoRecord.h"

namespace X {

class CSavedAccountList {
public:
    static constexpr size_t kMostEntries = 8;

    // stored: the records in the order the store keeps them. loggedInZid: the zid of the account
    // logged in now, "0" when nobody is.
    static std::vector<LoginInfoRecord> Build(const std::vector<LoginInfoRecord>& stored,
                                              std::u16string_view loggedInZid);
    // Empty, or beginning with "OrbU" in any letter case: the user has not chosen a name.
    static bool IsSetUserName(std::u16string_view name);
    // The index of the entry for the account box: 0 when nobody is logged in, else the first
    // whose name differs from the logged-in user's; none for an empty list or no such entry.
    static std::optional<size_t> Choose(const std::vector<LoginInfoRecord>& list, bool loggedIn,
                                        std::u16string_view loggedInName);
    // The entry whose user name equals name (case-sensitive); null when there is none.
    static const LoginInfoRecord* Find(const std::vector<LoginInfoRecord>& list,
                                       std::u16string_view name);
};

}  // namespace X
