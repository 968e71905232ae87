/*
 * Tests CStatStore's counter file. SetCounter treats -1 as adding one and writes any other value
 * as given. SetFile creates the store folder and cuts long paths, CountersText lists s0 to s59 in
 * order, and increments from several threads are all counted. Counters are sN keys in the [SUM]
 * section, read back here directly through the profile API.
 */
#include "support/StatStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace fs = std::filesystem;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

class StatStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NIMBO_APPDATA", m_dir.Str().c_str(), 1);
        m_store.SetFile(File());
    }

    std::u16string File() const {
        return nimbo::Utf8ToWide(
            (m_dir.Path() / "nimbo/extensions/RizarArizu/loginstat.ini").string());
    }
    void WriteStore(const std::string& text) const {
        WriteFileBytes(nimbo::WideToUtf8(File()), text);
    }
    std::optional<std::string> Counter(int number) const {
        const std::u16string key = u"s" + nimbo::Utf8ToWide(std::to_string(number));
        char16_t value[64];
        // The "<missing>" default tells an absent key apart from one with an empty value.
        GetPrivateProfileStringW(u"SUM", key.c_str(), u"<missing>", value, 64, File().c_str());
        const std::string text = nimbo::WideToUtf8(value);
        return text == "<missing>" ? std::nullopt : std::optional(text);
    }

    TempDir m_dir;
    CStatStore m_store;
};

}  // namespace

TEST_F(StatStoreTest, SetCounterAddsOneForMinusOneAndWritesOtherValuesUnchanged) {
    struct Case {
        const char* name;
        const char* before;  // the [SUM] lines before
        int number;
        int value;
        const char* after;
    };
    // Only -1 adds one: a missing counter becomes 1, 41 becomes 42 and -5 becomes -4, while 0 and
    // -2 are written as they are.
    const Case cases[] = {
        {"writes over an old value", "s46=5\n", 46, 2, "2"},
        {"adds one to a missing counter", "", 16, -1, "1"},
        {"adds one to a count", "s16=41\n", 16, -1, "42"},
        {"adds one to a negative count", "s3=-5\n", 3, -1, "-4"},
        {"writes zero", "s3=9\n", 3, 0, "0"},
        {"writes a negative value other than -1", "", 7, -2, "-2"},
    };
    for (const Case& c : cases) {
        WriteStore(std::string("[SUM]\n") + c.before);
        EXPECT_TRUE(m_store.SetCounter(c.number, c.value)) << c.name;
        EXPECT_EQ(Counter(c.number), c.after) << c.name;
    }
}

TEST_F(StatStoreTest, SetFileCreatesTheStoreFolderSoTheFirstCountIsKept) {
    // SetUp's SetFile already created the nested folder, which the temporary folder did not
    // contain.
    EXPECT_TRUE(fs::is_directory(fs::path(nimbo::WideToUtf8(File())).parent_path()));
    EXPECT_TRUE(m_store.SetCounter(22, -1));
    EXPECT_EQ(Counter(22), "1");

    m_store.SetFile(File() + std::u16string(300, u'x'));
    // A 300-character-longer path is cut to its first 259 characters.
    EXPECT_EQ(m_store.GetFile(), (File() + std::u16string(300, u'x')).substr(0, 259));
}

TEST_F(StatStoreTest, CountersTextHoldsSixtyValuesInOrderWithMissingOnesZero) {
    // s60 is past the range, s12 is not a number and so reads as 0, and s1 in [MAIN] is ignored;
    // s59=-7 ends the list.
    WriteStore("[SUM]\ns5=1\ns0=2\ns59=-7\ns60=99\ns12=abc\n[MAIN]\ns1=5\n");
    std::string expected = "c=2_0_0_0_0_1";
    for (int number = 6; number < 59; ++number) {
        expected += "_0";
    }
    expected += "_-7";
    EXPECT_EQ(nimbo::WideToUtf8(m_store.CountersText()), expected);
}

TEST_F(StatStoreTest, ConcurrentIncrementsAreAllCounted) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(60), "concurrent counters");
    constexpr int kThreads = 4;
    constexpr int kIncrements = 10;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([this] {
            for (int n = 0; n < kIncrements; ++n) {
                m_store.SetCounter(7, -1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four threads adding ten each must give exactly 40.
    EXPECT_EQ(Counter(7), std::to_string(kThreads * kIncrements));
}
