/*
 * Filters and orders stored login records for the login page, then picks or finds entries in the
 * result. Every function works only on the values passed in and keeps no state.
 */
#include "ui/windows/SavedAccountList.h"

namespace X {

namespace {

char16_t Lower(char16_t unit) {
    // Folds ASCII capitals only; other units, full-width letters included, compare unchanged.
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

}  // namespace

bool CSavedAccountList::IsSetUserName(std::u16string_view name) {
    if (name.empty()) {
        return false;
    }
    constexpr std::u16string_view kUnset = u"orbu";
    // A non-empty name shorter than the prefix cannot start with it: "Orb" counts as set, while
    // "oRbU7" does not.
    if (name.size() < kUnset.size()) {
        return true;
    }
    for (size_t i = 0; i < kUnset.size(); ++i) {
        if (Lower(name[i]) != kUnset[i]) {
            return true;
        }
    }
    return false;
}

std::vector<LoginInfoRecord> CSavedAccountList::Build(const std::vector<LoginInfoRecord>& stored,
                                                      std::u16string_view loggedInZid) {
    std::vector<LoginInfoRecord> list;
    // Walks backwards so the most recently stored records come first, and stops once eight are
    // kept.
    for (auto record = stored.rbegin(); record != stored.rend(); ++record) {
        if (!IsSetUserName(record->userName) || record->accountType != 1 ||
            record->orbZid == loggedInZid) {
            continue;
        }
        list.push_back(*record);
        if (list.size() == kMostEntries) {
            break;
        }
    }
    return list;
}

std::optional<size_t> CSavedAccountList::Choose(const std::vector<LoginInfoRecord>& list,
                                                bool loggedIn, std::u16string_view loggedInName) {
    for (size_t i = 0; i < list.size(); ++i) {
        // When nobody is logged in, any non-empty list gives index 0.
        if (!loggedIn || list[i].userName != loggedInName) {
            return i;
        }
    }
    return std::nullopt;
}

const LoginInfoRecord* CSavedAccountList::Find(const std::vector<LoginInfoRecord>& list,
                                               std::u16string_view name) {
    for (const LoginInfoRecord& record : list) {
        if (record.userName == name) {
            // The pointer points into list and stays valid only while list is unchanged.
            return &record;
        }
    }
    return nullptr;
}

}  // namespace X
