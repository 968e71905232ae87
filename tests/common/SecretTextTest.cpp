#include "common/SecretText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tasks/LoginTaskRecord.h"

namespace {

TEST(SecretTextTest, MovesWithoutCopiesAndLeavesNothingBehind) {
    std::u16string typed = u"pass word 密码";
    CSecretText secret = CSecretText::Take(typed);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(secret.View(), u"pass word 密码");

    CSecretText moved = std::move(secret);
    EXPECT_TRUE(secret.IsEmpty());
    EXPECT_EQ(moved.View(), u"pass word 密码");

    CSecretText assigned(u"old");
    assigned = std::move(moved);
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(assigned.View(), u"pass word 密码");

    assigned.Wipe();
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.View(), u"");
}

// The account a login task carries back to the login data cache holds no password: the task's own
// buffer does, until the task's record is deleted at the login's end.
TEST(SecretTextTest, ALoginRecordKeepsThePasswordOutOfItsAccount) {
    LoginResultInfo account;
    account.userName = u"reader@example.test";
    account.password = u"secret7";
    const LoginTaskRecord record(std::move(account));
    EXPECT_EQ(record.loginInfo.userName, u"reader@example.test");
    EXPECT_TRUE(record.loginInfo.password.empty());
    EXPECT_EQ(record.password.View(), u"secret7");
}

}  // namespace
