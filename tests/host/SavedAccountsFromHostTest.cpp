// The saved accounts as a host built only against the public headers reaches them: listed,
// loaded and saved through IApplication with the host's own login records and collections.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "DovezIduve3/Automation.h"
#include "DovezIduve3/AutomationIds.h"
#include "HostLoginInfo.h"
#include "HostLoginInfoList.h"
#include "NimboHost.h"
#include "PluginLibrary.h"
#include "TempDir.h"

namespace nimbo::host {
namespace {

using namespace DovezIduve3;

// Each test points NIMBO_APPDATA at a fresh folder, loads the plug-in, starts it with plug-in ID
// 101 and keeps its IApplication interface. TearDown stops the plug-in.
class SavedAccountsFromHostTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        std::string error;
        m_library = PluginLibrary::Load(PluginLibrary::DefaultPath(), error);
        ASSERT_TRUE(m_library) << error;
        ASSERT_EQ(m_library->Exports().extInit(&m_host, 0, 0, 101, 0, 0), 0);
        void* application = nullptr;
        m_library->Exports().getApplication(&application);
        void* answered = nullptr;
        // QueryInterface adds a reference, and Release gives it back at once. m_app is therefore a
        // borrowed pointer that holds no reference of its own.
        ASSERT_EQ(static_cast<IPVCUnknown*>(application)
                      ->QueryInterface(InterfaceName::kIApplication, &answered),
                  S_OK);
        m_app = static_cast<IApplication*>(answered);
        m_app->Release();
    }

    void TearDown() override {
        if (m_library) {
            m_library->Exports().stop();
        }
    }

    // An account record as the host fills it.
    static void Fill(HostLoginInfo& info, const char16_t* name, const char16_t* zid) {
        info.put_UserName(name);
        info.put_NickName(name);
        info.put_OrbZID(zid);
        info.put_AccountType(1);
    }

    // get_UserName returns a BSTR that the caller frees. A null BSTR reads as an empty name.
    static std::u16string Name(ILoginInfo& info) {
        BSTR text = info.get_UserName();
        std::u16string name = text != nullptr ? std::u16string(text) : std::u16string();
        SysFreeString(text);
        return name;
    }

    nimbo::test::TempDir m_appData;
    NimboHost m_host;
    std::unique_ptr<PluginLibrary> m_library;
    IApplication* m_app = nullptr;
};

TEST_F(SavedAccountsFromHostTest, AListIsSavedAndReadBackInOrderWithoutItsForeignItem) {
    EXPECT_EQ(m_app->GetLoginInfosCount(), 0);
    HostLoginInfo first;
    HostLoginInfo second;
    // An empty list object is added between the two records. Only the two account records are
    // counted afterwards.
    HostLoginInfoList notAnAccount;
    Fill(first, u"first@example.test", u"1001");
    Fill(second, u"second@example.test", u"1002");
    {
        HostLoginInfoList list;
        list.Add(&first);
        list.Add(&notAnAccount);
        list.Add(&second);
        EXPECT_EQ(m_app->SaveLoginInfos(&list), 1);
    }
    EXPECT_EQ(first.AddRef(), 1) << "the plug-in gave back every reference it took";

    ASSERT_EQ(m_app->GetLoginInfosCount(), 2);
    HostLoginInfoList loaded;
    // LoadLoginInfos answers 0 yet fills the list, and the accounts come back in the order they
    // were saved.
    EXPECT_EQ(m_app->LoadLoginInfos(&loaded), 0);
    ASSERT_EQ(loaded.Size(), 2u);
    ASSERT_NE(loaded.LoginInfoAt(0), nullptr);
    EXPECT_EQ(Name(*loaded.LoginInfoAt(0)), u"first@example.test");
    EXPECT_EQ(Name(*loaded.LoginInfoAt(1)), u"second@example.test");

    struct Case {
        int32_t index;
        std::u16string name;  // empty: the object stays untouched
    } cases[] = {{0, u"first@example.test"}, {1, u"second@example.test"}, {-1, u""}, {2, u""}};
    for (const Case& c : cases) {
        HostLoginInfo info;
        EXPECT_EQ(m_app->GetLoginInfos(c.index, &info), 0);
        EXPECT_EQ(info.Get().userName, c.name) << "index " << c.index;
    }
}

TEST_F(SavedAccountsFromHostTest, TheCurrentAccountAndASectionAreSavedAndLoaded) {
    HostLoginInfo current;
    Fill(current, u"now@example.test", u"2001");
    current.put_IsAuto(0);
    EXPECT_EQ(m_app->SaveLoginInfo(&current), 1);
    HostLoginInfo read;
    EXPECT_EQ(m_app->LoadLoginInfo(&read), 1);
    EXPECT_EQ(read.Get().userName, u"now@example.test");
    EXPECT_EQ(read.Get().orbZid, u"2001");
    EXPECT_EQ(read.Get().isAuto, 0);
    // Saving the current account also adds an entry to the count of saved accounts.
    EXPECT_EQ(m_app->GetLoginInfosCount(), 1) << "the current account has its own section too";

    HostLoginInfo withoutZid;
    withoutZid.put_UserName(u"nozid@example.test");
    // A record with no OrbZID is refused with 0.
    EXPECT_EQ(m_app->SaveLoginInfo(&withoutZid), 0);

    HostLoginInfo section;
    Fill(section, u"kept@example.test", u"3001");
    EXPECT_EQ(m_app->SaveSectionLoginInfo(u"3001", &section), 1);
    // An empty section name is refused with 0, both when saving and when loading.
    EXPECT_EQ(m_app->SaveSectionLoginInfo(u"", &section), 0);
    HostLoginInfo fromSection;
    EXPECT_EQ(m_app->LoadSectionLoginInfo(u"3001", &fromSection), 1);
    EXPECT_EQ(fromSection.Get().userName, u"kept@example.test");
    EXPECT_EQ(fromSection.Get().sectionName, u"3001");
    EXPECT_EQ(m_app->LoadSectionLoginInfo(u"", &fromSection), 0);
}

}  // namespace
}  // namespace nimbo::host
