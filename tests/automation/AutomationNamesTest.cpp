// Method lookup, interface names and slot order of the automation object model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "DovezIduve3/Automation.h"
#include "automation/AutomationTables.h"
#include "automation/PVCObjectCore.h"

namespace {

using namespace DovezIduve3;
namespace Name = DovezIduve3::InterfaceName;

// No table uses this value, so seeing it after a failed lookup shows the out id was left
// unwritten.
constexpr int32_t kUntouched = -7;
constexpr int kCounted = CPVCObjectCore::kCounted;
// Static objects that also act as event containers; the container-style tables are tested with
// these flags.
constexpr int kStaticContainer = CPVCObjectCore::kStatic | CPVCObjectCore::kEventsContainer;

// The names here are ASCII; enough to label a failing case.
std::string Label(const char16_t* text) {
    // Narrows each char16_t to a char. Text outside ASCII would come out mangled, but that only
    // affects the trace label.
    if (text == nullptr) {
        return "(null)";
    }
    return std::string(text, text + std::char_traits<char16_t>::length(text));
}

struct LookupCase {
    const CMethodTable* table;
    int flags;
    const char16_t* interfaceName;
    const char16_t* methodName;
    HRESULT result;
    int32_t id;  // kUntouched when the lookup fails
};

// The cases expect the interface name to match exactly, case and trailing space included, while
// the method name matches in any case. A prefix of a method name, a null name, or the dispatch
// interface name all fail. With the events container flag, the listener methods resolve to 100,
// 101 and 102 under any interface name, even "x" or null. The object's own methods still need its
// own interface name. kEventsContainerTable has no Command, and an event table answers none of
// another event interface's names.
TEST(GetIDsOfNamesTest, InterfaceExactMethodAnyCaseListenerMethodsForContainers) {
    const LookupCase cases[] = {
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, u"get_username", S_OK, 1000},
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, u"PUT_SECTIONNAME", S_OK, 1035},
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, u"get_OrbZID", S_OK, 1012},
        {&kLoginInfoTable, kCounted, u"dazudizido3vur.iloginInfo", u"get_UserName", E_FAIL,
         kUntouched},
        {&kLoginInfoTable, kCounted, u"DAZUDIZIDO3VUR.ILoginInfo ", u"get_UserName", E_FAIL,
         kUntouched},
        {&kLoginInfoTable, kCounted, Name::kIPVCDispatch, u"get_UserName", E_FAIL, kUntouched},
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, u"get_UserNam", E_FAIL, kUntouched},
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, u"AddListener", E_FAIL, kUntouched},
        {&kLoginInfoTable, kCounted, nullptr, u"get_UserName", E_FAIL, kUntouched},
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, nullptr, E_FAIL, kUntouched},
        {&kApplicationTable, kStaticContainer, u"x", u"FindListener", S_OK, 102},
        {&kApplicationTable, kStaticContainer, nullptr, u"addlistener", S_OK, 100},
        {&kApplicationTable, kStaticContainer, Name::kIEventsContainer, u"RemoveListener", S_OK,
         101},
        {&kApplicationTable, kStaticContainer, Name::kIApplication, u"get_loginmanager", S_OK,
         1000},
        {&kApplicationTable, kStaticContainer, Name::kIApplication, u"SetExitingFlag", S_OK, 2009},
        {&kApplicationTable, kStaticContainer, Name::kIEventsContainer, u"get_LoginManager", E_FAIL,
         kUntouched},
        {&kLoginManagerTable, kStaticContainer, Name::kILoginManager, u"isenhsecurity", S_OK, 2011},
        {&kLoginManagerTable, kStaticContainer, Name::kILoginManager, u"IsLoginedEx", S_OK, 2023},
        {&kNetworkManagerTable, kStaticContainer, Name::kINetworkManager, u"DownloadHeadImage",
         S_OK, 2004},
        {&kMainWndManagerTable, kStaticContainer, Name::kIMainWndManager, u"command", S_OK, 2000},
        {&kEventsContainerTable, kStaticContainer, Name::kIEventsContainer, u"Command", E_FAIL,
         kUntouched},
        {&kEventParamsInfoTable, kCounted, Name::kIEventParamsInfo, u"CLEAR_KEYVALUE", S_OK, 1011},
        {&kFileSyncInfoTable, kCounted, Name::kIFileSyncInfo, u"put_LastUploadTime", S_OK, 1009},
        {&kApplicationEventTable, kStaticContainer, Name::kIApplicationEvent,
         u"OnFileSyncInfo_Changed", S_OK, 2005},
        {&kLoginManagerEventTable, kCounted, Name::kILoginManagerEvent, u"OnCancelLogining", S_OK,
         2008},
        {&kNetworkManagerEventTable, kCounted, Name::kINetworkManagerEvent, u"OnUploadFile_End",
         S_OK, 2004},
        {&kMainWndManagerEventTable, kCounted, Name::kIMainWndManagerEvent, u"oncommandex", S_OK,
         2001},
        {&kMainWndManagerEventTable, kCounted, Name::kILoginManagerEvent, u"OnCommand", E_FAIL,
         kUntouched},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(Label(c.interfaceName) + " / " + Label(c.methodName));
        // Each case gets a fresh core, so no lookup can depend on an earlier one.
        const CPVCObjectCore core(*c.table, c.flags);
        int32_t id = kUntouched;
        EXPECT_EQ(core.GetIDsOfNames(c.interfaceName, c.methodName, &id), c.result);
        EXPECT_EQ(id, c.id);
    }
}

TEST(GetIDsOfNamesTest, FirstMatchInTableOrderWins) {
    // Three spellings of one name. A case-insensitive lookup stops at the first in table order, so
    // "pRoBe" yields 2000, not 2001 or 2002.
    constexpr MethodName methods[] = {{u"Probe", 2000}, {u"PROBE", 2001}, {u"probe", 2002}};
    const CMethodTable table(u"DAZUDIZIDO3VUR.ITest", methods);
    int32_t id = kUntouched;
    EXPECT_EQ(table.Lookup(u"DAZUDIZIDO3VUR.ITest", u"pRoBe", &id), S_OK);
    EXPECT_EQ(id, 2000);
}

// Every entry of every table is reachable by its own name and number: no entry is shadowed by
// an earlier one spelled alike, and no two entries share a number.
TEST(GetIDsOfNamesTest, EveryTableEntryIsReachableByNameAndNumber) {
    const CMethodTable* tables[] = {
        &kEventsContainerTable,   &kApplicationTable,         &kLoginManagerTable,
        &kNetworkManagerTable,    &kMainWndManagerTable,      &kLoginInfoTable,
        &kFileSyncInfoTable,      &kEventParamsInfoTable,     &kApplicationEventTable,
        &kLoginManagerEventTable, &kNetworkManagerEventTable, &kMainWndManagerEventTable,
    };
    for (const CMethodTable* table : tables) {
        // ASSERT stops the whole test at the first table whose name lacks the shared prefix.
        ASSERT_TRUE(std::u16string_view(table->InterfaceName()).starts_with(Name::kPrefix));
        for (const MethodName& method : table->Methods()) {
            SCOPED_TRACE(Label(table->InterfaceName()) + " / " + Label(method.name));
            int32_t id = kUntouched;
            // Getting a different id back would mean an earlier entry spelled alike, in any case,
            // shadows this one.
            EXPECT_EQ(table->Lookup(table->InterfaceName(), method.name, &id), S_OK);
            EXPECT_EQ(id, method.id);
            // This compares pointers, not text. FindName has to return this very entry's name, so
            // an earlier entry with the same id would fail here.
            EXPECT_EQ(table->FindName(method.id), method.name);
        }
    }
}

struct AnswerCase {
    const CMethodTable* table;
    int flags;
    const char16_t* interfaceName;
    bool answers;
};

// An object answers its own interface, the dispatch name and the unknown name, spelled exactly,
// and nothing else. The events container flag adds IEventsContainer; the static flag alone does
// not.
TEST(QueryInterfaceNamesTest, OwnInterfacesDispatchAndUnknownExactly) {
    const AnswerCase cases[] = {
        {&kLoginInfoTable, kCounted, Name::kILoginInfo, true},
        {&kLoginInfoTable, kCounted, Name::kIPVCDispatch, true},
        {&kLoginInfoTable, kCounted, Name::kIPVCUnknown, true},
        {&kLoginInfoTable, kCounted, u"dazudizido3vur.iloginInfo", false},
        {&kLoginInfoTable, kCounted, u"ILoginInfo", false},
        {&kLoginInfoTable, kCounted, Name::kIEventsContainer, false},
        {&kLoginInfoTable, kCounted, Name::kIFileSyncInfo, false},
        {&kLoginInfoTable, kCounted, nullptr, false},
        {&kApplicationTable, kStaticContainer, Name::kIApplication, true},
        {&kApplicationTable, kStaticContainer, Name::kIEventsContainer, true},
        {&kApplicationTable, kStaticContainer, Name::kIApplicationEvent, false},
        {&kLoginManagerTable, kStaticContainer, Name::kIApplication, false},
        {&kEventsContainerTable, kStaticContainer, Name::kIEventsContainer, true},
        {&kMainWndManagerEventTable, CPVCObjectCore::kStatic, Name::kIMainWndManagerEvent, true},
        {&kMainWndManagerEventTable, CPVCObjectCore::kStatic, Name::kIEventsContainer, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(Label(c.table->InterfaceName()) + " asked for " + Label(c.interfaceName));
        EXPECT_EQ(CPVCObjectCore(*c.table, c.flags).Answers(c.interfaceName), c.answers);
    }
}

// The slot of a virtual member function, from its Itanium C++ ABI representation: the table
// offset in bytes, marked by 1 in the pointer word (in the adjustment word on ARM).
template <class Member>
int SlotOf(Member member) {
    // Under this ABI a pointer to member function is two words: the pointer word and the
    // this-adjustment word.
    static_assert(sizeof(Member) == 2 * sizeof(intptr_t));
    intptr_t words[2];
    std::memcpy(words, &member, sizeof words);
#if defined(__arm__) || defined(__aarch64__)
    // On ARM the pointer word holds the plain vtable offset, so slot 5 on a 64-bit build is 40 / 8
    // = 5.
    return static_cast<int>(words[0] / static_cast<intptr_t>(sizeof(void*)));
#else
    // Elsewhere the pointer word is the offset plus 1: slot 5 on a 64-bit build is stored as 41,
    // and (41 - 1) / 8 = 5. Only meaningful for virtual members.
    return static_cast<int>((words[0] - 1) / static_cast<intptr_t>(sizeof(void*)));
#endif
}

struct SlotCase {
    const char* method;
    int slot;
    int expected;
};

// Stringizes both names into the label, for example "IApplication::SetExitingFlag", and computes
// the slot as the case is built.
#define SLOT(Interface, Method, expected) \
    { #Interface "::" #Method, SlotOf(&Interface::Method), expected }

// The first and last slot of every interface, and the ones around its seams, as hosts call them.
TEST(SlotOrderTest, MethodsStandInTheirSlots) {
    // IPVCUnknown fills slots 0 to 3 and IPVCDispatch adds 4 and 5, so the further interfaces
    // start at 6. Interfaces whose first own method sits at 9 follow IEventsContainer's three
    // listener slots, 6 to 8. ILoginInfoCollection's own methods start at 6.
    const SlotCase cases[] = {
        SLOT(IPVCUnknown, QueryInterface, 0),
        SLOT(IPVCUnknown, Release, 2),
        SLOT(IPVCUnknown, Destroy, 3),
        SLOT(IPVCDispatch, GetIDsOfNames, 4),
        SLOT(IPVCDispatch, Invoke, 5),
        SLOT(IEventsContainer, AddListener, 6),
        SLOT(IEventsContainer, FindListener, 8),
        SLOT(ILoginInfoCollection, Add, 6),
        SLOT(ILoginInfoCollection, GetCount, 7),
        SLOT(ILoginInfoCollection, GetItem, 10),
        SLOT(IApplication, get_LoginManager, 9),
        SLOT(IApplication, GetServerNotices, 12),
        SLOT(IApplication, SaveLoginInfos, 18),
        SLOT(IApplication, SetExitingFlag, 21),
        SLOT(ILoginManager, get_App, 9),
        SLOT(ILoginManager, LoginByAuto, 13),
        SLOT(ILoginManager, EnrolByManual, 18),
        SLOT(ILoginManager, IsEnhSecurity, 19),
        SLOT(ILoginManager, LoadFileSyncInfo, 24),
        SLOT(ILoginManager, IsLoginedEx, 31),
        SLOT(INetworkManager, get_App, 9),
        SLOT(INetworkManager, IncrementDownloadFile, 12),
        SLOT(INetworkManager, DownloadHeadImage, 14),
        SLOT(IMainWndManager, get_App, 9),
        SLOT(IMainWndManager, Command, 10),
        SLOT(ILoginInfo, get_UserName, 6),
        SLOT(ILoginInfo, put_AccountType, 11),
        SLOT(ILoginInfo, get_OrbZID, 18),
        SLOT(ILoginInfo, put_UserMd5, 31),
        SLOT(ILoginInfo, get_IsAuto, 32),
        SLOT(ILoginInfo, put_SectionName, 41),
        SLOT(IFileSyncInfo, get_FileType, 6),
        SLOT(IFileSyncInfo, put_LastSyncTime, 13),
        SLOT(IFileSyncInfo, put_UploadError, 19),
        SLOT(IEventParamsInfo, get_ID, 6),
        SLOT(IEventParamsInfo, get_Context, 8),
        SLOT(IEventParamsInfo, get_KeyValue, 14),
        SLOT(IEventParamsInfo, get_NextKey, 16),
        SLOT(IEventParamsInfo, clear_KeyValue, 17),
        SLOT(IApplicationEvent, OnInit_Begin, 6),
        SLOT(IApplicationEvent, OnFileSyncInfo_Changed, 11),
        SLOT(ILoginManagerEvent, OnLogin_End, 6),
        SLOT(ILoginManagerEvent, OnUpdateKey, 13),
        SLOT(ILoginManagerEvent, OnCancelLogining, 14),
        SLOT(INetworkManagerEvent, OnDownloadFile_Begin, 6),
        SLOT(INetworkManagerEvent, OnIncrementUploadFile_Begin, 15),
        SLOT(INetworkManagerEvent, OnDownloadHeadImage_Process, 20),
        SLOT(IMainWndManagerEvent, OnCommand, 6),
        SLOT(IMainWndManagerEvent, OnCommandEx, 7),
    };
    for (const SlotCase& c : cases) {
        // Streams the method label, so a failure names the member whose slot moved.
        EXPECT_EQ(c.slot, c.expected) << c.method;
    }
}

#undef SLOT

}  // namespace
