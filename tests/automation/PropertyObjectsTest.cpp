// The login information, file sync information and event parameters objects.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "DovezIduve3/Automation.h"
#include "automation/EventParamsInfo.h"
#include "automation/FileSyncInfo.h"
#include "automation/LoginInfo.h"
#include "nimbo/Bstr.h"

namespace {

// Frees the strings the tests receive with SysFreeString, since the objects hand them out as
// caller-owned BSTRs.
struct BstrFree {
    void operator()(char16_t* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<char16_t, BstrFree>;

// Uses SysStringLen, not a search for a terminator, so the length stored in the BSTR decides the
// text.
std::u16string TextOf(const Bstr& text) {
    return std::u16string(text.get(), SysStringLen(text.get()));
}

struct ReleaseObject {
    void operator()(DovezIduve3::IPVCUnknown* object) const { object->Release(); }
};

// A new counted object holding one reference, released at the end of the scope.
template <class T, class... Args>
std::unique_ptr<T, ReleaseObject> Hold(Args&&... args) {
    // New counted objects start at 0. This AddRef makes the holder the only reference, and the
    // Release at scope end destroys the object.
    T* object = new T(std::forward<Args>(args)...);
    object->AddRef();
    return std::unique_ptr<T, ReleaseObject>(object);
}

// Every field differs from its default and from the others, and qt holds a CR LF pair. A swapped
// or truncated field therefore changes the record.
LoginInfoRecord DistinctRecord() {
    LoginInfoRecord record;
    record.userName = u"user";
    record.password = u"secret";
    record.accountType = 2;
    record.nickName = u"nick";
    record.email = u"user@example.com";
    record.uid = u"uid-1";
    record.orbZid = u"123456";
    record.qt = u"Q=q\r\nT=t";
    record.q = u"q";
    record.t = u"t";
    record.appUserDataPath = u"/data/user/";
    record.userHeadPath = u"/data/user/HeadImage.jpg";
    record.userMd5 = u"0123456789abcdef0123456789abcdef";
    record.isAuto = 0;
    record.isSavePass = 1;
    record.loginStatus = LoginStatus::LoggedIn;
    record.loginType = 5;
    record.sectionName = u"123456";
    return record;
}

TEST(LoginInfoTest, NewObjectHoldsTheRecordDefaults) {
    auto info = Hold<CLoginInfo>();
    EXPECT_EQ(TextOf(Bstr(info->get_UserName())), u"");
    EXPECT_EQ(TextOf(Bstr(info->get_OrbZID())), u"");
    EXPECT_EQ(info->get_AccountType(), 0);
    // The defaults are not all zero: IsAuto starts at 1.
    EXPECT_EQ(info->get_IsAuto(), 1);
    EXPECT_EQ(info->get_IsSavePass(), 0);
    EXPECT_EQ(info->get_LoginStatus(), 0);
}

// Distinct values in every field catch a property wired to the wrong field.
TEST(LoginInfoTest, EveryPropertyCarriesItsOwnField) {
    const LoginInfoRecord record = DistinctRecord();
    auto info = Hold<CLoginInfo>();
    // WriteTo and ReadFrom move the record through the object. Both the stored record and the one
    // read back must equal the original.
    CLoginInfo::WriteTo(record, *info);
    EXPECT_EQ(info->Record(), record);
    EXPECT_EQ(CLoginInfo::ReadFrom(*info), record);
}

TEST(LoginInfoTest, StringResultsAreFreshBstrsOwnedByTheCaller) {
    auto info = Hold<CLoginInfo>(DistinctRecord());
    Bstr first(info->get_Email());
    Bstr second(info->get_Email());
    // Two gets give two separate strings. Freeing the first must leave the second and the stored
    // email intact. The byte length is 16 characters times 2, which is 32.
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(SysStringByteLen(first.get()), 2 * std::u16string(u"user@example.com").size());
    first.reset();
    EXPECT_EQ(TextOf(second), u"user@example.com");
    EXPECT_EQ(info->Record().email, u"user@example.com");
}

TEST(LoginInfoTest, NullStringArgumentReadsAsEmpty) {
    auto info = Hold<CLoginInfo>(DistinctRecord());
    // A null BSTR is taken as empty text rather than rejected.
    info->put_UserName(nullptr);
    EXPECT_EQ(TextOf(Bstr(info->get_UserName())), u"");
}

struct TimeCase {
    int64_t stored;
    bool put;
    int32_t putValue;
    int64_t storedAfter;
    int32_t got;
};

TEST(FileSyncInfoTest, TimesCrossAsLowHalfAndPutClearsTheHighHalf) {
    // put stores the 32-bit value zero-extended, so -1 becomes 0xFFFFFFFF and a large stored value
    // is replaced outright. get returns the low 32 bits, so 0x100000005 reads as 5.
    const TimeCase cases[] = {
        {0, true, -1, 0xFFFFFFFFLL, -1},
        {0x100000005LL, false, 0, 0x100000005LL, 5},
        {0x7FFF000000000000LL, true, 7, 7, 7},
        {0, true, 1700000000, 1700000000, 1700000000},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.stored);
        // Both times run through each case, so the two properties must behave alike.
        auto info = Hold<CFileSyncInfo>();
        info->Record().lastSyncTime = c.stored;
        info->Record().lastUploadTime = c.stored;
        if (c.put) {
            info->put_LastSyncTime(c.putValue);
            info->put_LastUploadTime(c.putValue);
        }
        EXPECT_EQ(info->Record().lastSyncTime, c.storedAfter);
        EXPECT_EQ(info->Record().lastUploadTime, c.storedAfter);
        EXPECT_EQ(info->get_LastSyncTime(), c.got);
        EXPECT_EQ(info->get_LastUploadTime(), c.got);
    }
}

TEST(FileSyncInfoTest, EveryPropertyCarriesItsOwnField) {
    FileSyncRecord record;
    record.fileType = 100;
    record.lastServerMd5 = u"server";
    record.localMd5 = u"local";
    record.lastSyncTime = 1700000001;
    record.lastUploadTime = 1700000002;
    record.param = u"a=1&b=2";
    record.uploadError = 1;
    auto info = Hold<CFileSyncInfo>();
    CFileSyncInfo::WriteTo(record, *info);
    EXPECT_EQ(info->Record(), record);
    EXPECT_EQ(CFileSyncInfo::ReadFrom(*info), record);
}

class EventParamsInfoTest : public testing::Test {
protected:
    using Info = std::unique_ptr<CEventParamsInfo, ReleaseObject>;

    // Puts the pairs in order, so a repeated key ends up with its last value.
    static Info WithPairs(
        std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
        Info info = Hold<CEventParamsInfo>();
        for (const auto& [key, value] : pairs) {
            info->put_KeyValue(key, value);
        }
        return info;
    }

    // One get_NextKey step: the key and value given, or nothing at the end.
    static std::optional<std::pair<std::u16string, std::u16string>> Next(CEventParamsInfo& info,
                                                                         int32_t* position) {
        BSTR key = nullptr;
        BSTR value = nullptr;
        // A result of 0 marks the end of the walk. Otherwise both strings are the caller's to
        // free, hence the holders.
        if (info.get_NextKey(position, &key, &value) == 0) {
            return std::nullopt;
        }
        Bstr keyHolder(key);
        Bstr valueHolder(value);
        return std::make_pair(TextOf(keyHolder), TextOf(valueHolder));
    }
};

TEST_F(EventParamsInfoTest, KeyValuePutReplacesGetMissesLeaveOutUntouchedClearEmpties) {
    Info info = WithPairs({{u"a", u"1"}, {u"a", u"2"}});
    BSTR value = nullptr;
    ASSERT_EQ(info->get_KeyValue(u"a", &value), 1);
    EXPECT_EQ(TextOf(Bstr(value)), u"2");

    char16_t untouched[] = u"x";
    value = untouched;
    // Keys match by exact case, so "A" misses "a". A miss returns 0 without writing the out value.
    EXPECT_EQ(info->get_KeyValue(u"A", &value), 0);
    EXPECT_EQ(value, untouched);

    info->clear_KeyValue();
    EXPECT_EQ(info->get_KeyValue(u"a", &value), 0);
    EXPECT_EQ(value, untouched);
}

TEST_F(EventParamsInfoTest, NextKeyWalksInKeyOrderThenEndsAtPositionZero) {
    // The pairs are put out of order. The walk yields them by key, and position counts the pairs
    // given so far.
    Info info = WithPairs({{u"c", u"3"}, {u"a", u"1"}, {u"b", u"2"}});
    int32_t position = 0;
    const std::pair<std::u16string, std::u16string> expected[] = {
        {u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}};
    for (int32_t step = 0; step < 3; ++step) {
        EXPECT_EQ(Next(*info, &position), expected[step]);
        EXPECT_EQ(position, step + 1);
    }
    // Past the last pair the walk ends and resets position to 0.
    EXPECT_EQ(Next(*info, &position), std::nullopt);
    EXPECT_EQ(position, 0);
    // Position 0 restarts.
    EXPECT_EQ(Next(*info, &position), expected[0]);
}

TEST_F(EventParamsInfoTest, NextKeyOnAnEmptyObjectEndsAtOnce) {
    Info info = WithPairs({});
    int32_t position = 0;
    EXPECT_EQ(Next(*info, &position), std::nullopt);
    EXPECT_EQ(position, 0);
    // A stale non-zero position on an empty object also ends the walk and resets it.
    position = 4;
    EXPECT_EQ(Next(*info, &position), std::nullopt);
    EXPECT_EQ(position, 0);
}

TEST_F(EventParamsInfoTest, NextKeyFollowsPairsChangedDuringTheWalk) {
    Info info = WithPairs({{u"a", u"1"}, {u"b", u"2"}});
    int32_t position = 0;
    Next(*info, &position);
    // "aa" sorts between "a" and "b", and the next step returns it. So the walk takes the next key
    // from its current place rather than from a snapshot.
    info->put_KeyValue(u"aa", u"inserted");
    EXPECT_EQ(Next(*info, &position),
              std::make_pair(std::u16string(u"aa"), std::u16string(u"inserted")));
    info->clear_KeyValue();
    EXPECT_EQ(Next(*info, &position), std::nullopt);
    EXPECT_EQ(position, 0);
}

// The walk is one for the process; continuing it from an object that does not hold it ends
// there and leaves the holder's walk as it was.
TEST_F(EventParamsInfoTest, NextKeyOfAnotherObjectLeavesTheWalkAlone) {
    Info holder = WithPairs({{u"a", u"1"}, {u"b", u"2"}});
    Info other = WithPairs({{u"x", u"9"}});
    int32_t holderPosition = 0;
    Next(*holder, &holderPosition);
    // Position 1 would be valid for other, yet the step ends because the walk belongs to holder.
    // Holder's next step still returns "b".
    int32_t otherPosition = 1;
    EXPECT_EQ(Next(*other, &otherPosition), std::nullopt);
    EXPECT_EQ(otherPosition, 0);
    EXPECT_EQ(Next(*holder, &holderPosition),
              std::make_pair(std::u16string(u"b"), std::u16string(u"2")));
}

TEST_F(EventParamsInfoTest, NextKeyAfterTheHolderWasDestroyedEnds) {
    Info holder = WithPairs({{u"a", u"1"}, {u"b", u"2"}});
    int32_t position = 0;
    Next(*holder, &position);
    holder.reset();
    // A new object with the same pairs does not inherit the walk of the destroyed one.
    Info successor = WithPairs({{u"a", u"1"}, {u"b", u"2"}});
    EXPECT_EQ(Next(*successor, &position), std::nullopt);
    EXPECT_EQ(position, 0);
}

TEST_F(EventParamsInfoTest, WriteBackCopiesTheObjectIntoItsRecordOnce) {
    EventParams record;
    record.id = u"id";
    record.context = 3;
    record.tag = u"tag";
    record.asyn = 1;
    record.keyValue = {{u"old", u"1"}};
    // The object copies the record on construction and keeps a pointer back to it. ReadFrom shows
    // the copy is complete.
    auto info = Hold<CEventParamsInfo>(&record);
    EXPECT_EQ(CEventParamsInfo::ReadFrom(*info), record);

    int answer[4] = {};
    // Context carries a pointer as an integer, and the check after WriteBack compares it as a
    // pointer.
    info->put_Context(reinterpret_cast<intptr_t>(answer));
    info->put_Tag(u"md5");
    info->clear_KeyValue();
    info->put_KeyValue(u"new", u"2");
    // Changes stay in the object until WriteBack.
    EXPECT_EQ(record.tag, u"tag");

    info->WriteBack();
    EXPECT_EQ(record, info->Params());
    EXPECT_EQ(reinterpret_cast<int*>(record.context), answer);
    EXPECT_EQ(record.keyValue, (std::map<std::u16string, std::u16string>{{u"new", u"2"}}));

    // A second WriteBack does not copy again, so the record keeps its id.
    info->put_ID(u"later");
    info->WriteBack();
    EXPECT_EQ(record.id, u"id");
}

}  // namespace
