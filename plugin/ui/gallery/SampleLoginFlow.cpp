/*
 * Supplies fixed sample data for the gallery's login windows: three saved accounts, one current
 * account and a short promotion list.
 */
#include "ui/gallery/SampleLoginFlow.h"

namespace X {

namespace {

// Every sample account gets account type 1. Only the caller decides whether the password is saved.
LoginInfoRecord Saved(std::u16string name, std::u16string zid, int savePassword) {
    LoginInfoRecord record;
    record.userName = std::move(name);
    record.orbZid = std::move(zid);
    record.accountType = 1;
    record.isSavePass = savePassword;
    return record;
}

}  // namespace

std::vector<LoginInfoRecord> CSampleLoginFlow::SavedAccounts() {
    // Only the last account saves its password, and it is the same account that CurrentAccount
    // returns.
    return {Saved(u"reader@example.test", u"1003", 0), Saved(u"lin.wei@163.com", u"1002", 0),
            Saved(u"cloud@orb.example", u"1001", 1)};
}

LoginResultInfo CSampleLoginFlow::CurrentAccount() {
    LoginResultInfo account;
    account.userName = u"cloud@orb.example";
    account.accountType = 1;
    return account;
}

std::vector<PromotionItem> CSampleLoginFlow::PromotionItems() {
    return {{2, 128}, {100, 36}, {5, 1024}, {4, 0}};
}

}  // namespace X
