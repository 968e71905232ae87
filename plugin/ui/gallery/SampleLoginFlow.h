// A login flow with sample content and no plug-in behind it: three saved accounts, nobody logged
// in, a few local items in each backup category. The gallery opens the login window and its
// dialogs with it; operations do nothing. UI thread.
#pragma once

#include "ui/windows/LoginFlow.h"

namespace X {

class CSampleLoginFlow final : public ILoginFlow {
public:
    void AddListener(IEvents*) override {}
    void RemoveListener(IEvents*) override {}
    std::vector<LoginInfoRecord> SavedAccounts() override;
    LoginResultInfo CurrentAccount() override;
    bool IsLoggedIn() override { return false; }
    int LastErrorCode() override { return 0; }
    std::u16string ErrorText(int) override { return {}; }
    bool ShowsPartnerMarker() override { return true; }
    std::vector<PromotionItem> PromotionItems() override;
    Rect AccountButtonRect(HWND) override { return {}; }
    void Login(const LoginResultInfo&, intptr_t) override {}
    void Enrol(const std::u16string&, const std::u16string&, intptr_t) override {}
    void Verify(const LoginResultInfo&, intptr_t) override {}
    void NewPictureCode(LoginTaskRecord*) override {}
    void CountUsage(CounterFile, int) override {}
    bool PostCommand(UINT, WPARAM, LPARAM) override { return false; }
};

}  // namespace X
