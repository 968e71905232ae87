// Reference counting and QueryInterface of the shared automation object base.
#include <gtest/gtest.h>

#include "DovezIduve3/Automation.h"
#include "automation/AutomationTables.h"
#include "automation/LoginInfo.h"
#include "automation/PVCObject.h"

namespace {

using namespace DovezIduve3;

// A plain object that reports its destruction.
class Probe : public CPVCObject<IPVCDispatch> {
public:
    // Built on the login info table only to get a concrete object; the flags choose counted or
    // static behaviour.
    Probe(int flags, bool* destroyed)
        : CPVCObject(kLoginInfoTable, flags), m_destroyed(destroyed) {}
    ~Probe() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

TEST(PVCObjectTest, CountedObjectIsDestroyedWhenReleaseReachesZero) {
    bool destroyed = false;
    auto* probe = new Probe(CPVCObjectCore::kCounted, &destroyed);
    // A counted object starts at 0, and AddRef and Release return the new count.
    EXPECT_EQ(probe->AddRef(), 1);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(PVCObjectTest, ReleaseOfAFreshObjectDestroysIt) {
    bool destroyed = false;
    auto* probe = new Probe(CPVCObjectCore::kCounted, &destroyed);
    // Release without any prior AddRef already reaches 0 and deletes the object.
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(PVCObjectTest, StaticObjectCountsOneAndSurvivesItsInterface) {
    bool destroyed = false;
    {
        Probe probe(CPVCObjectCore::kStatic, &destroyed);
        // A static object reports 1 whatever is called, and Destroy does not delete it. The object
        // ends only with its scope.
        EXPECT_EQ(probe.AddRef(), 1);
        EXPECT_EQ(probe.Release(), 1);
        EXPECT_EQ(probe.Release(), 1);
        probe.Destroy(1);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(PVCObjectTest, QueryInterfaceHandsOutItselfWithAReference) {
    const char16_t* names[] = {InterfaceName::kILoginInfo, InterfaceName::kIPVCDispatch,
                               InterfaceName::kIPVCUnknown};
    for (const char16_t* name : names) {
        CLoginInfo* info = new CLoginInfo();
        info->AddRef();
        void* object = nullptr;
        EXPECT_EQ(info->QueryInterface(name, &object), S_OK);
        // For each of the three names the pointer must be the object's ILoginInfo face, with one
        // added reference. AddRef plus the query make 2, so two Releases reach 0.
        EXPECT_EQ(object, static_cast<void*>(static_cast<ILoginInfo*>(info)));
        EXPECT_EQ(info->Release(), 1);
        EXPECT_EQ(info->Release(), 0);
    }
}

TEST(PVCObjectTest, QueryInterfaceMissNullsTheOutPointerAndAddsNoReference) {
    const char16_t* names[] = {u"dazudizido3vur.iloginInfo", InterfaceName::kIFileSyncInfo,
                               nullptr};
    for (const char16_t* name : names) {
        CLoginInfo* info = new CLoginInfo();
        info->AddRef();
        int sentinel = 0;
        // The out pointer starts at a non-null sentinel, to prove that a miss writes nullptr.
        void* object = &sentinel;
        EXPECT_EQ(info->QueryInterface(name, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        // One Release reaching 0 shows the miss added no reference.
        EXPECT_EQ(info->Release(), 0);
    }
}

TEST(PVCObjectTest, InvokeAlwaysFails) {
    bool destroyed = false;
    Probe probe(CPVCObjectCore::kStatic, &destroyed);
    EXPECT_EQ(probe.Invoke(DovezIduve3::MethodId::LoginInfo::get_UserName, 0, 0), E_FAIL);
}

}  // namespace
