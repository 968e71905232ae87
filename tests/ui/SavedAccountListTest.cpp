// The login page's saved-account list and the entry it puts into the account box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/windows/SavedAccountList.h"

namespace {

using X::CSavedAccountList;

// Type defaults to 1, the only account type the list keeps here.
LoginInfoRecord Account(std::u16string name, std::u16string zid, int type = 1) {
    LoginInfoRecord record;
    record.userName = std::move(name);
    record.orbZid = std::move(zid);
    record.accountType = type;
    return record;
}

// User names in list order, for comparing whole lists.
std::vector<std::u16string> Names(const std::vector<LoginInfoRecord>& list) {
    std::vector<std::u16string> names;
    for (const LoginInfoRecord& record : list) {
        names.push_back(record.userName);
    }
    return names;
}

// These are dropped from the ten: names starting with OrbU in any letter case (Orb is shorter and
// stays), the empty name, account types 2, 3 and 5, and the record whose zid matches the logged-in
// one. The rest come newest first.
TEST(SavedAccountList, KeepsOwnNamedAccountsOtherThanTheLoggedInOneNewestFirst) {
    const std::vector<LoginInfoRecord> stored = {
        Account(u"first@x.cn", u"1"), Account(u"OrbU12345", u"2"), Account(u"orbuXYZ", u"3"),
        Account(u"", u"4"),           Account(u"Orb", u"5"),       Account(u"weibo", u"6", 2),
        Account(u"renren", u"7", 3),  Account(u"fetion", u"8", 5), Account(u"now@x.cn", u"9"),
        Account(u"last@x.cn", u"10"),
    };
    EXPECT_EQ(Names(CSavedAccountList::Build(stored, u"9")),
              (std::vector<std::u16string>{u"last@x.cn", u"Orb", u"first@x.cn"}));
    EXPECT_EQ(Names(CSavedAccountList::Build(stored, u"0")),
              (std::vector<std::u16string>{u"last@x.cn", u"now@x.cn", u"Orb", u"first@x.cn"}));
}

// Eleven records, usera to userk: the last eight, userd to userk, are kept, newest first.
TEST(SavedAccountList, OnlyTheLastEightStored) {
    std::vector<LoginInfoRecord> stored;
    for (int i = 0; i < 11; ++i) {
        stored.push_back(
            Account(u"user" + std::u16string(1, u'a' + i), std::u16string(1, u'a' + i)));
    }
    const std::vector<LoginInfoRecord> list = CSavedAccountList::Build(stored, u"0");
    ASSERT_EQ(list.size(), CSavedAccountList::kMostEntries);
    EXPECT_EQ(list.front().userName, u"userk");
    EXPECT_EQ(list.back().userName, u"userd");
}

TEST(SavedAccountList, ChoosesTheFirstEntryOtherThanTheLoggedInName) {
    const std::vector<LoginInfoRecord> list = {Account(u"a@x.cn", u"1"), Account(u"b@x.cn", u"2")};
    // Choose returns index 0 unless the second argument is true. In that case it skips an entry
    // equal to the logged-in name, and the match is case-sensitive. It returns nullopt when no
    // entry is left.
    EXPECT_EQ(CSavedAccountList::Choose(list, false, u"a@x.cn"), 0u);
    EXPECT_EQ(CSavedAccountList::Choose(list, true, u"a@x.cn"), 1u);
    EXPECT_EQ(CSavedAccountList::Choose(list, true, u"A@x.cn"), 0u);
    EXPECT_EQ(CSavedAccountList::Choose({Account(u"a@x.cn", u"1")}, true, u"a@x.cn"), std::nullopt);
    EXPECT_EQ(CSavedAccountList::Choose({}, false, u""), std::nullopt);
}

}  // namespace
