/*
 * Builds the labels the windows give accounts: the user name, or the unset-name text when the
 * saved-account list does not count it as set, optionally behind a partner prefix chosen by
 * account type.
 */
#include "ui/windows/AccountDisplayName.h"

#include "ui/windows/SavedAccountList.h"

namespace X {

std::u16string CAccountDisplayName::Name(std::u16string_view userName) {
    return CSavedAccountList::IsSetUserName(userName) ? std::u16string(userName) : kUnsetName;
}

std::u16string CAccountDisplayName::WithPartner(std::u16string_view userName, int accountType) {
    std::u16string prefix;
    // Only types 2, 3 and 5 add a prefix; every other value leaves the name bare.
    switch (accountType) {
        case 2:
            prefix = u"新浪微博：";
            break;
        case 3:
            prefix = u"人人网：";
            break;
        case 5:
            prefix = u"飞信：";
            break;
        default:
            break;
    }
    return prefix + Name(userName);
}

}  // namespace X
