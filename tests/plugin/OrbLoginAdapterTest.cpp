// The login module adapter over the build's signed stand-in OrbLogin.so.
#include "OrbLoginAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataCacheInfo.h"
#include "NimboPublisherKey.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/Module.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

namespace fs = std::filesystem;

// Deleter that frees a BSTR returned by the module with SysFreeString, so a Bstr owns that string
// until it leaves scope.
struct BstrFree {
    void operator()(char16_t* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<char16_t, BstrFree>;

// Deleter that gives back the reference GetAccount or the module's account list handed to the
// test, so an Account drops it when the test ends.
struct AccountRelease {
    void operator()(DovezIduve3::IOrbAccount* account) const { account->Release(); }
};
using Account = std::unique_ptr<DovezIduve3::IOrbAccount, AccountRelease>;

// Path of OrbLogin.so in the running test program's folder. Signed() and StandInModule both load
// from it, and LoadLibraryW on an already loaded path yields that module. This is why the call log
// read through m_module shows the calls the adapter made.
std::u16string BuiltModule() {
    return nimbo::GetExecutableFolder() + u"/OrbLogin.so";
}

// The stand-in's test doors, through a reference of the test's own.
class StandInModule {
    // Looks up an export by name and calls it through the pointer type Fn. Fn must match the
    // export's signature exactly, because reinterpret_cast does not check it.
    template <typename Fn, typename... Args>
    auto Call(const char* name, Args... args) const {
        return reinterpret_cast<Fn>(GetProcAddress(m_module, name))(args...);
    }

public:
    // The test's own reference keeps the module loaded across the adapter's Init and Exit, so its
    // call log outlives them. The log is cleared and forced Initialize failure is switched off, so
    // each test starts from the same module state.
    StandInModule() : m_module(LoadLibraryW(BuiltModule().c_str())) {
        Call<void (*)()>("OrbLoginResetCalls");
        Call<void (*)(int32_t)>("OrbLoginFailInitialize", 0);
    }
    // Turns forced failure off again before dropping the reference, so a test that called
    // FailInitialize does not hand that setting to the next test.
    ~StandInModule() {
        Call<void (*)(int32_t)>("OrbLoginFailInitialize", 0);
        FreeLibrary(m_module);
    }
    // Copying is refused because each copy would call FreeLibrary on the same handle.
    StandInModule(const StandInModule&) = delete;
    StandInModule& operator=(const StandInModule&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    // Returns the comma-separated names of the calls the module received, for example
    // u"Initialize,SetNotifyWindow" after one Init. The length comes from SysStringLen, and the
    // Bstr frees the returned string.
    std::u16string Calls() const {
        const Bstr calls(Call<BSTR (*)()>("OrbLoginCalls"));
        return std::u16string(calls.get(), SysStringLen(calls.get()));
    }
    // Flag 1 makes the module's Initialize fail until the flag is reset to 0 by the constructor or
    // destructor.
    void FailInitialize() const { Call<void (*)(int32_t)>("OrbLoginFailInitialize", 1); }
    // Has the module post a notice with this message id and record. The adapter only sees it once
    // the test thread's queue is dispatched, which PumpUntil does.
    bool PostNotice(UINT message, void* record) const {
        return Call<BOOL (*)(UINT, void*)>("OrbLoginPostNotice", message, record) != FALSE;
    }
    // Sets the picture path the module reports. The adapter forwards it to CheckHeadPicture when
    // it handles a notice.
    void SetHeadPicture(const char16_t* path) const {
        Call<void (*)(const char16_t*)>("OrbLoginSetHeadPicture", path);
    }

private:
    HMODULE m_module;
};

// Records what the adapter asks of it. TakeCancelledLogin answers true only for the pointer stored
// in cancelled, which steers a login notice to StoreCachedAsLoggedOut.
class RecordingListener : public COrbLoginAdapter::IListener {
public:
    bool TakeCancelledLogin(void* loginTaskRecord) override { return loginTaskRecord == cancelled; }
    void StoreCachedAsLoggedOut() override { ++storedLoggedOut; }
    void CheckHeadPicture(const std::u16string& path) override { headPictures.push_back(path); }

    void* cancelled = nullptr;
    int storedLoggedOut = 0;
    std::vector<std::u16string> headPictures;
};

// Serves the test thread's messages until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done) {
    // Five seconds is well under the fixture's 30-second watchdog, so a lost notice fails an
    // assertion instead of stopping the whole run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg{};
        // Drains everything queued before waiting, so notices posted together are handled in one
        // pass.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        // Sleeps up to 20 ms for new input instead of spinning, then checks done again.
        nimbo::WaitForQueueInput(20);
    }
    // Checks once more after the loop, so a condition met on the last pass still counts as
    // success.
    return done();
}

// Members are built in declaration order: the watchdog, a temporary app-data folder, NIMBO_APPDATA
// pointing at it, the module reference, the listener and the adapter. The adapter is therefore
// made after the environment is set and destroyed before the module reference is dropped.
class OrbLoginAdapterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_module.IsLoaded()); }
    // Exit runs even when an assertion returned early. Several tests call Exit themselves, so a
    // second Exit, or an Exit after a failed Init, must do nothing harmful.
    void TearDown() override { m_adapter.Exit(); }

    // Settings that pass the signature check: the built module, the build's publisher key and a
    // non-empty application key.
    COrbLoginAdapter::Settings Signed() const {
        return {BuiltModule(), kNimboBuildPublisherKey, u"5d1f0a3c9e"};
    }
    // Reads the whole diagnostic log, which the failure tests search for the logged error code.
    std::string LogText() const {
        return nimbo::test::ReadFileBytes(nimbo::WideToUtf8(CDiagLog::GetPath()));
    }

    nimbo::test::Watchdog m_watchdog{std::chrono::seconds(30), "login module adapter"};
    nimbo::test::TempDir m_appData;
    nimbo::test::ScopedEnvironment m_environment{"NIMBO_APPDATA", m_appData.Str().c_str()};
    StandInModule m_module;
    RecordingListener m_listener;
    COrbLoginAdapter m_adapter{&m_listener};
};

// A second Init on an initialized adapter leaves the log at one Initialize and one
// SetNotifyWindow. Exit then stops and releases the session, then the head picture, then
// uninitializes and releases the module.
TEST_F(OrbLoginAdapterTest, SignedModuleStartsOnceAndStopsInOrder) {
    m_adapter.Init(Signed());
    ASSERT_TRUE(m_adapter.IsInitialized());
    m_adapter.Init(Signed());
    EXPECT_EQ(m_module.Calls(), u"Initialize,SetNotifyWindow");

    m_adapter.Exit();
    EXPECT_FALSE(m_adapter.IsInitialized());
    EXPECT_EQ(m_module.Calls(),
              u"Initialize,SetNotifyWindow,Session.Stop,Session.Uninitialize,Session.Release,"
              u"HeadPicture.Stop,HeadPicture.Release,Uninitialize,ReleaseModule");
    // After Exit, GetAccount returns null even when asked to create the account.
    EXPECT_EQ(m_adapter.GetAccount(u"user", 1, true), nullptr);
}

// GetAccount(name, type, create) only looks up when create is false and makes the account when it
// is true. A name differing only in letter case finds the same account, while type 2 does not find
// a type 1 account.
TEST_F(OrbLoginAdapterTest, AccountObjectsAreFoundOrMadeOnRequest) {
    m_adapter.Init(Signed());
    const std::u16string name = u"adapter-test@example.com";
    EXPECT_EQ(m_adapter.GetAccount(name, 1, false), nullptr);
    const Account made(m_adapter.GetAccount(name, 1, true));
    ASSERT_NE(made, nullptr);
    // Setting a Zid on the made object and reading it through found shows that both pointers reach
    // the same account.
    made->SetZid(u"4242");
    const Account found(m_adapter.GetAccount(u"ADAPTER-TEST@example.com", 1, false));
    ASSERT_NE(found, nullptr);
    const Bstr zid(found->GetZid());
    EXPECT_EQ(std::u16string(zid.get()), u"4242");
    EXPECT_EQ(m_adapter.GetAccount(name, 2, false), nullptr) << "the type is part of the account";

    DovezIduve3::IOrbLoginModule* module = m_adapter.GetLoginModule();
    ASSERT_NE(module, nullptr);
    // The list call fills an array the caller sized and returns how many it wrote. Each entry
    // carries a reference that must be released.
    const int32_t count = module->GetAccountCnt();
    std::vector<DovezIduve3::IOrbAccount*> list(count);
    ASSERT_EQ(module->GetAccount(list.data(), count), count);
    int listed = 0;
    for (DovezIduve3::IOrbAccount* entry : list) {
        listed += entry == made.get() ? 1 : 0;
        entry->Release();
    }
    EXPECT_EQ(listed, 1) << "the made account is in the module's list";
}

// Starts the diagnostic log so the failure line can be read back. A path that does not exist makes
// Init log E_FAIL and leave the adapter uninitialized.
TEST_F(OrbLoginAdapterTest, MissingModuleFailsWithEFail) {
    CDiagLog::Init(2);
    m_adapter.Init({nimbo::Utf8ToWide(m_appData.Str()) + u"/absent/OrbLogin.so",
                    kNimboBuildPublisherKey, u""});
    EXPECT_FALSE(m_adapter.IsInitialized());
    EXPECT_EQ(m_adapter.GetAccount(u"user", 1, true), nullptr);
    EXPECT_NE(LogText().find("COrbLoginAdapter::Init() 失败，错误码[-2147467259]！"),
              std::string::npos)
        << LogText();
}

// One refusal case: whether a .sig file is written next to the copied module, its contents, and
// the error code expected in the log.
struct RefusedCase {
    const char* name;
    bool writeSignature;
    const char* signature;
    const char* expectedCode;
};

class OrbLoginAdapterRefusalTest : public OrbLoginAdapterTest,
                                   public testing::WithParamInterface<RefusedCase> {};

// The module is copied into app data so its path differs from the loaded one. GetModuleHandleW on
// the copy's path then shows whether Init loaded it.
TEST_P(OrbLoginAdapterRefusalTest, ModuleWithoutAValidSignatureIsNotLoaded) {
    CDiagLog::Init(2);
    const fs::path copy = m_appData.Path() / "plugin" / "OrbLogin.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(nimbo::WideToUtf8(BuiltModule()), copy);
    if (GetParam().writeSignature) {
        nimbo::test::WriteFileBytes(copy.string() + ".sig", GetParam().signature);
    }
    const std::u16string path = nimbo::Utf8ToWide(copy.string());

    m_adapter.Init({path, kNimboBuildPublisherKey, u""});
    EXPECT_FALSE(m_adapter.IsInitialized());
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    // The module the test holds received no calls either, so Init stopped before reaching any
    // module function.
    EXPECT_EQ(m_module.Calls(), u"") << "no call reached a module";
    EXPECT_NE(LogText().find(std::string("COrbLoginAdapter::Init() 失败，错误码[") +
                             GetParam().expectedCode + "]！"),
              std::string::npos)
        << LogText();
}

// Two refusals: no signature file at all, and a 64-character signature file that does not verify
// against the build key. Each test takes its name from the name field.
INSTANTIATE_TEST_SUITE_P(
    Signatures, OrbLoginAdapterRefusalTest,
    testing::Values(RefusedCase{"Unsigned", false, "", "-2146762496"},
                    RefusedCase{"BadSignature", true,
                                "0123456789012345678901234567890123456789012345678901234567890123",
                                "-2146869232"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// When the module's Initialize fails, the adapter skips SetNotifyWindow and the session teardown,
// releases the module and logs E_FAIL.
TEST_F(OrbLoginAdapterTest, FailedInitialiseReleasesTheModule) {
    CDiagLog::Init(2);
    m_module.FailInitialize();
    m_adapter.Init(Signed());
    EXPECT_FALSE(m_adapter.IsInitialized());
    EXPECT_EQ(m_module.Calls(), u"Initialize,ReleaseModule");
    EXPECT_NE(LogText().find("COrbLoginAdapter::Init() 失败，错误码[-2147467259]！"),
              std::string::npos);
    EXPECT_EQ(m_adapter.GetAccount(u"user", 1, true), nullptr);
}

// A login notice whose record is the cancelled one stores the account as logged out and checks no
// head picture.
TEST_F(OrbLoginAdapterTest, CancelledLoginNoticeStoresTheAccountLoggedOut) {
    m_adapter.Init(Signed());
    ASSERT_TRUE(m_adapter.IsInitialized());
    int record = 0;
    m_listener.cancelled = &record;
    m_module.SetHeadPicture(u"/pictures/head.jpg");

    ASSERT_TRUE(m_module.PostNotice(DovezIduve3::kOrbNoticeLogin, &record));
    ASSERT_TRUE(PumpUntil([&] { return m_listener.storedLoggedOut == 1; }));
    EXPECT_TRUE(m_listener.headPictures.empty());
}

// A login notice for any other record and a head picture notice without a record each pass the
// module's picture path to CheckHeadPicture. The second notice is posted only after the first is
// handled, so the count orders them.
TEST_F(OrbLoginAdapterTest, OtherLoginNoticesAndHeadPictureNoticesCheckThePicture) {
    m_adapter.Init(Signed());
    ASSERT_TRUE(m_adapter.IsInitialized());
    m_module.SetHeadPicture(u"/pictures/head.jpg");
    int record = 0;

    ASSERT_TRUE(m_module.PostNotice(DovezIduve3::kOrbNoticeLogin, &record));
    ASSERT_TRUE(PumpUntil([&] { return m_listener.headPictures.size() == 1; }));
    ASSERT_TRUE(m_module.PostNotice(DovezIduve3::kOrbNoticeHeadPicture, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return m_listener.headPictures.size() == 2; }));
    EXPECT_EQ(m_listener.headPictures,
              (std::vector<std::u16string>{u"/pictures/head.jpg", u"/pictures/head.jpg"}));
}

// DefaultSettings needs no loaded module: the path ends in /OrbLogin.so, the key is the build's,
// and an application key is present.
TEST(OrbLoginAdapterSettingsTest, DefaultsNameTheModuleBesideThePluginAndTheBuildKey) {
    const COrbLoginAdapter::Settings settings = COrbLoginAdapter::DefaultSettings();
    EXPECT_TRUE(settings.modulePath.ends_with(u"/OrbLogin.so"));
    EXPECT_EQ(settings.publisherKey, kNimboBuildPublisherKey) << "the default key";
    EXPECT_FALSE(settings.applicationKey.empty());
}

}  // namespace
