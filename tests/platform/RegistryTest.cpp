/*
 * Checks the registry calls against two INI-backed hives. Before each test the fixture points
 * NIMBO_APPDATA and NIMBO_MACHINE_REGISTRY into a fresh temporary folder, so HKEY_CURRENT_USER
 * lands in appdata/.registry/HKCU.ini and HKEY_LOCAL_MACHINE in machine.ini. Values go in through
 * SHSetValueW or SHSetValueA and come back through GetW, which asks for the size first and then
 * for the data. The cases cover byte-exact round trips for each type, key and value names that
 * ignore case and extra backslashes, and error codes for missing values, small buffers and bad
 * arguments. They also check the user hive's file modes and a machine hive written by hand.
 */
#include "nimbo/Registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "TempDir.h"
#include "nimbo/Strings.h"
#include "nimbo/WinError.h"

namespace fs = std::filesystem;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

// Ends in a backslash; the lookups below reach the same key through spellings without it, one of
// them with a leading and a doubled backslash.
constexpr const char16_t* kNimboKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\nimbo\\";

class RegistryTest : public ::testing::Test {
protected:
    // Runs before every test, so both hive paths resolve inside this test's own folder; the
    // overwrite flag 1 replaces whatever an earlier test set.
    void SetUp() override {
        ::setenv("NIMBO_APPDATA", (m_root.Path() / "appdata").c_str(), 1);
        ::setenv("NIMBO_MACHINE_REGISTRY", MachineHive().c_str(), 1);
    }

    // Where the user hive is expected to appear under NIMBO_APPDATA; tests read it raw to check
    // its text and its mode.
    fs::path UserHive() const { return m_root.Path() / "appdata" / ".registry" / "HKCU.ini"; }
    // The path handed to NIMBO_MACHINE_REGISTRY, which one test fills by hand before reading.
    fs::path MachineHive() const { return m_root.Path() / "machine.ini"; }

    // Owns the temporary folder for the test's lifetime; both hive paths are built from it.
    TempDir m_root;
};

// What SHGetValueW hands out for a value: its type and its bytes.
struct Read {
    // Status of the last SHGetValueW call; type and bytes mean something only when it is
    // ERROR_SUCCESS.
    LSTATUS status;
    DWORD type = REG_NONE;
    std::string bytes;
};

// Makes two calls: the first passes no buffer and only learns whether the value exists; on success
// the second fills type and a 1024-byte buffer, and the size it writes back trims bytes to the
// stored length. A failed first call returns its status with REG_NONE and no bytes.
Read GetW(HKEY root, const char16_t* subKey, const char16_t* name) {
    char buffer[1024];
    DWORD size = sizeof(buffer);
    Read read{SHGetValueW(root, subKey, name, nullptr, nullptr, nullptr), REG_NONE, {}};
    if (read.status == ERROR_SUCCESS) {
        read.status = SHGetValueW(root, subKey, name, &read.type, buffer, &size);
        read.bytes.assign(buffer, size);
    }
    return read;
}

// Raw UTF-16 units of text in memory order plus the terminating zero unit, the form a REG_SZ read
// hands back; for example u"ab" gives 6 bytes.
std::string WideBytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()),
                       (text.size() + 1) * sizeof(char16_t));
}

// written and readBack differ only where storing normalises text; EmptyText writes 0 bytes and
// reads back 2, a single zero unit.
struct RoundTripCase {
    const char* name;
    DWORD type;
    std::string written;   // the bytes given to SHSetValueW
    std::string readBack;  // the bytes SHGetValueW hands out
};

// gtest finds this through argument lookup and prints the case by its name instead of dumping the
// struct.
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

class RegistryRoundTripTest : public RegistryTest,
                              public ::testing::WithParamInterface<RoundTripCase> {};

// Each case runs against both hives, so user and machine storage must encode every listed type the
// same way.
TEST_P(RegistryRoundTripTest, ReadsBackWhatWasWrittenInBothHives) {
    const RoundTripCase& c = GetParam();
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        ASSERT_EQ(SHSetValueW(root, u"Software\\Test", u"value", c.type, c.written.data(),
                              static_cast<DWORD>(c.written.size())),
                  ERROR_SUCCESS);
        const Read read = GetW(root, u"Software\\Test", u"value");
        EXPECT_EQ(read.status, ERROR_SUCCESS);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.bytes, c.readBack);
    }
}

// The name generator uses each case's name as the test suffix, so those names must stay unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Text", REG_SZ, WideBytes(u"0A1B2C3D4E5F"), WideBytes(u"0A1B2C3D4E5F")},
        RoundTripCase{"TextWithBlanksAndQuotes", REG_SZ, WideBytes(u"  a \"b\" = c  "),
                      WideBytes(u"  a \"b\" = c  ")},
        RoundTripCase{"TextInChinese", REG_SZ, WideBytes(u"机器码"), WideBytes(u"机器码")},
        // The stored length counts no terminating zero; the text reads back with one.
        RoundTripCase{"TextWithoutTerminator", REG_SZ, std::string("a\0b\0", 4), WideBytes(u"ab")},
        RoundTripCase{"TextCutAtItsZero", REG_SZ, WideBytes(u"ab") + WideBytes(u"cd"),
                      WideBytes(u"ab")},
        RoundTripCase{"EmptyText", REG_SZ, std::string(), WideBytes(u"")},
        RoundTripCase{"Dword", REG_DWORD, std::string("\x0a\x00\x00\xf0", 4),
                      std::string("\x0a\x00\x00\xf0", 4)},
        RoundTripCase{"Binary", REG_BINARY, std::string("\x00\xff\x10", 3),
                      std::string("\x00\xff\x10", 3)},
        RoundTripCase{"EmptyBinary", REG_BINARY, std::string(), std::string()}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The value is written through the ANSI entry, using the UTF-8 form of kNimboKey and 12 bytes with
// no terminator. Wide lookups under three key spellings and a differently cased value name must
// all find it as terminated wide text.
TEST_F(RegistryTest, KeyAndValueNamesCompareWithoutCaseAndIgnoreExtraBackslashes) {
    const std::string keymac = "00163E0A1B2C";
    ASSERT_EQ(SHSetValueA(HKEY_CURRENT_USER, nimbo::WideToUtf8(kNimboKey).c_str(), "keymac", REG_SZ,
                          keymac.data(), static_cast<DWORD>(keymac.size())),
              ERROR_SUCCESS);

    for (const char16_t* key : {kNimboKey, u"SOFTWARE\\microsoft\\WINDOWS\\CurrentVersion\\NIMBO",
                                u"\\Software\\\\Microsoft\\Windows\\CurrentVersion\\nimbo"}) {
        const Read read = GetW(HKEY_CURRENT_USER, key, u"KeyMac");
        EXPECT_EQ(read.status, ERROR_SUCCESS) << nimbo::WideToUtf8(key);
        EXPECT_EQ(read.bytes, WideBytes(u"00163E0A1B2C")) << nimbo::WideToUtf8(key);
    }
    // A second write under other spellings replaces the value instead of adding one.
    const std::u16string other = u"X";
    // Two bytes are one unit, "X", without a terminator; the read below still returns it
    // terminated.
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, u"software\\microsoft\\windows\\currentversion\\nimbo",
                          u"KEYMAC", REG_SZ, other.c_str(), 2),
              ERROR_SUCCESS);
    EXPECT_EQ(GetW(HKEY_CURRENT_USER, kNimboKey, u"keymac").bytes, WideBytes(u"X"));
    const std::string file = ReadFileBytes(UserHive());
    // The stored name keeps its first spelling, so the rewrite under KEYMAC must not put that
    // spelling into the file.
    EXPECT_EQ(file.find("KEYMAC"), std::string::npos) << file;
}

TEST_F(RegistryTest, MissingValuesSmallBuffersAndOtherRoots) {
    EXPECT_EQ(GetW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verdan\\Liveup", u"mid").status,
              ERROR_FILE_NOT_FOUND);
    const std::u16string text = u"abcdef";
    // 12 bytes are six units with no terminator; reads report 14 because a zero unit is added.
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, u"K", u"v", REG_SZ, text.c_str(), 12), ERROR_SUCCESS);
    EXPECT_EQ(GetW(HKEY_CURRENT_USER, u"K", u"other").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetW(HKEY_CURRENT_USER, u"Other", u"v").status, ERROR_FILE_NOT_FOUND);

    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    DWORD size = sizeof(small);
    DWORD type = REG_NONE;
    // An 8-byte buffer against 14 needed gives ERROR_MORE_DATA. The call still sets size to what
    // is needed and fills type, and it leaves the buffer untouched, as small[0] shows.
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, u"K", u"v", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(small[0], u'x');

    char ansi[7];
    size = sizeof(ansi);
    // The ANSI read converts the text and counts one byte per character plus the zero: 7 for
    // abcdef.
    EXPECT_EQ(SHGetValueA(HKEY_CURRENT_USER, "K", "v", nullptr, ansi, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(ansi, "abcdef");

    // A root outside the two hives is refused with ERROR_INVALID_HANDLE before any lookup.
    const HKEY classesRoot = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
    EXPECT_EQ(GetW(classesRoot, u"K", u"v").status, ERROR_INVALID_HANDLE);
    const DWORD number = 1;
    // A type number the store does not take, and a REG_DWORD shorter than four bytes, are both
    // refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SHSetValueW(HKEY_CURRENT_USER, u"K", u"v", 7, &number, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SHSetValueW(HKEY_CURRENT_USER, u"K", u"v", REG_DWORD, &number, 2),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, UserHiveIsPrivateAndDeletedValuesAreGone) {
    const std::u16string text = u"secret";
    // A nullptr name writes the key's default value.
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, u"K", nullptr, REG_SZ, text.c_str(), 12),
              ERROR_SUCCESS);
    struct stat status {};
    ASSERT_EQ(::stat(UserHive().c_str(), &status), 0);
    // The hive holds values, so it must be readable by its owner alone: the file is 0600 and its
    // .registry folder 0700.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(UserHive().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // An empty name and nullptr both address the default value.
    EXPECT_EQ(GetW(HKEY_CURRENT_USER, u"K", u"").bytes, WideBytes(u"secret"));
    EXPECT_EQ(SHDeleteValueW(HKEY_CURRENT_USER, u"K", nullptr), ERROR_SUCCESS);
    EXPECT_EQ(GetW(HKEY_CURRENT_USER, u"K", nullptr).status, ERROR_FILE_NOT_FOUND);
    // Deleting a value that is already gone reports ERROR_FILE_NOT_FOUND, not success.
    EXPECT_EQ(SHDeleteValueW(HKEY_CURRENT_USER, u"K", nullptr), ERROR_FILE_NOT_FOUND);
    // The hive rewritten after the delete keeps its private mode.
    ASSERT_EQ(::stat(UserHive().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, MachineHiveWrittenByHandReadsAsTextAndAnUnwritableOneRefusesWrites) {
    // Spaces around '=' are accepted, and dword: parses to four little-endian bytes, 0x2a giving
    // 2a 00 00 00 as checked below.
    WriteFileBytes(MachineHive(),
                   "[SOFTWARE\\Verdan\\Liveup]\nmid = 0123456789abcdef0123456789abcdef\n"
                   "count=dword:0000002a\nodd=hex:1\n");
    EXPECT_EQ(GetW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verdan\\Liveup", u"mid").bytes,
              WideBytes(u"0123456789abcdef0123456789abcdef"));
    const Read count = GetW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verdan\\Liveup", u"count");
    EXPECT_EQ(count.type, REG_DWORD);
    EXPECT_EQ(count.bytes, std::string("\x2a\0\0\0", 4));
    // Not in the form of its type: the text as written.
    const Read odd = GetW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verdan\\Liveup", u"odd");
    EXPECT_EQ(odd.type, REG_SZ);
    EXPECT_EQ(odd.bytes, WideBytes(u"hex:1"));

    ::setenv("NIMBO_MACHINE_REGISTRY", (m_root.Path() / "missing" / "registry.ini").c_str(), 1);
    const std::u16string text = u"x";
    // The machine hive path now lies in a folder that does not exist, so the write is refused with
    // ERROR_ACCESS_DENIED and no folder is created.
    EXPECT_EQ(SHSetValueW(HKEY_LOCAL_MACHINE, u"K", u"v", REG_SZ, text.c_str(), 2),
              ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(m_root.Path() / "missing"));
}

}  // namespace
