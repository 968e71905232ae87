/*
 * Tests the INI profile functions against a real file inside a fresh temporary folder that is made
 * for each test and removed afterwards. They cover the reading rules (case, blanks, quotes, BOM,
 * comments), truncation to the caller's buffer, listing of sections and keys, writes and
 * whole-section replacement that leave unrelated lines alone, refused writes, integer parsing, the
 * ANSI entry points under two code pages, file modes, and concurrent writers. The fixture's
 * helpers write and read the file as raw bytes and wrap GetPrivateProfileStringW with a 260-unit
 * buffer.
 */
#include "nimbo/Profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Watchdog.h"
#include "nimbo/Strings.h"

using namespace std::string_literals;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string;
        // the resulting folder name becomes m_folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbo-profile-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/test.ini";
        m_widePath = nimbo::Utf8ToWide(m_path);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void WriteFile(const std::string& text) const {
        // Writes the bytes exactly as given, so tests control BOMs, CRs and a missing final
        // newline.
        std::ofstream(m_path, std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The returned length does not include the final terminator. For a key list (key nullptr) the
    // string therefore holds the zeros between names but not the list's closing zero, as in
    // "k2\0K1\0".
    std::u16string Get(const char16_t* app, const char16_t* key,
                       const char16_t* defaultValue = nullptr) const {
        char16_t buffer[260];
        const DWORD length =
            GetPrivateProfileStringW(app, key, defaultValue, buffer, 260, m_widePath.c_str());
        return std::u16string(buffer, length);
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename());
        }
        return names;
    }
    mode_t ModeOf(const std::string& path) const {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        return status.st_mode & 07777;
    }

    std::string m_folder;
    std::string m_path;
    std::u16string m_widePath;
};

TEST_F(ProfileTest, ReadsValuesByTheProfileRules) {
    WriteFile(
        "\xEF\xBB\xBF; leading comment\r\n"
        "[Values]\r\n"
        "plain=text\r\n"
        "  padded   =   spaced out \t \r\n"
        "double=\"quoted value\"\r\n"
        "single='x'\r\n"
        "inner=a \"b\" c\r\n"
        "unbalanced=\"open\r\n"
        "lone=\"\r\n"
        "empty=\r\n"
        "quotedBlanks=\" kept \"\r\n"
        "equals=a=b\r\n"
        "MixedCase=yes\r\n"
        "crs=v\r\r\n"
        ";commented=no\r\n"
        "unknown line\r\n"
        "[Other]\r\n"
        "plain=second");
    struct Case {
        const char16_t* app;
        const char16_t* key;
        const char16_t* defaultValue;
        std::u16string expected;
    };
    // Section and key names match without regard to case or surrounding blanks. A value loses
    // blanks and tabs at both ends, and loses one matching pair of outer quotes (double or
    // single), while inner or unbalanced quotes stay. Only the first '=' splits a line. "crs"
    // shows that extra CRs before the LF are not part of the value. Lines starting with ';' and
    // lines without '=' are not keys. An empty value wins over the default. A default loses only
    // its trailing blanks: "fallback \t " reads as "fallback", while "  padded default" keeps its
    // leading spaces.
    const Case cases[] = {
        {u"Values", u"plain", u"dflt", u"text"},
        {u"VALUES", u"PLAIN", u"dflt", u"text"},
        {u" Values ", u" plain", u"dflt", u"text"},
        {u"Values", u"padded", nullptr, u"spaced out"},
        {u"Values", u"double", nullptr, u"quoted value"},
        {u"Values", u"single", nullptr, u"x"},
        {u"Values", u"inner", nullptr, u"a \"b\" c"},
        {u"Values", u"unbalanced", nullptr, u"\"open"},
        {u"Values", u"lone", nullptr, u"\""},
        {u"Values", u"empty", u"dflt", u""},
        {u"Values", u"quotedBlanks", nullptr, u" kept "},
        {u"Values", u"equals", nullptr, u"a=b"},
        {u"values", u"mixedcase", nullptr, u"yes"},
        {u"Values", u"crs", nullptr, u"v"},
        {u"Values", u";commented", u"dflt", u"dflt"},
        {u"Values", u"unknown line", u"dflt", u"dflt"},
        {u"Other", u"plain", nullptr, u"second"},
        {u"Values", u"missing", u"fallback \t ", u"fallback"},
        {u"Values", u"missing", nullptr, u""},
        {u"Missing", u"plain", u"  padded default", u"  padded default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.app, c.key, c.defaultValue), c.expected)
            << nimbo::WideToUtf8(c.app) << "/" << nimbo::WideToUtf8(c.key);
    }
}

TEST_F(ProfileTest, MissingFileReadsAsEmpty) {
    char16_t buffer[16];
    EXPECT_EQ(Get(u"A", u"k", u"dflt"), u"dflt");
    EXPECT_EQ(Get(u"A", nullptr, u"dflt"), u"dflt");
    // Listing a missing file still writes a terminator and returns 0.
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 16, m_widePath.c_str()), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(GetPrivateProfileSectionW(u"A", buffer, 16, m_widePath.c_str()), 0u);
    // The default is returned unchanged through the UINT result, so -3 comes back as its unsigned
    // form.
    EXPECT_EQ(GetPrivateProfileIntW(u"A", u"k", -3, m_widePath.c_str()), static_cast<UINT>(-3));
    // None of these reads creates the file.
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(ProfileTest, CutsResultsToTheBuffer) {
    WriteFile("[One]\na=1\nbb=22\n[Two]\nvalue=abcdef\n");
    struct Case {
        const char16_t* app;
        const char16_t* key;
        const char16_t* defaultValue;
        DWORD size;
        std::u16string expected;  // the units written, terminators included
        DWORD result;
    };
    // A cut value keeps size minus one units plus a terminator: size 6 gives "abcde" and returns
    // 5. A list that fits returns its length without the closing zero: "One\0Two\0\0" in 9 units
    // returns 8. A list that does not fit still ends in two zeros at the buffer's end and returns
    // size minus two: size 8 gives "One\0Tw\0\0" and 6.
    const Case cases[] = {
        {u"Two", u"value", nullptr, 7, u"abcdef\0"s, 6},
        {u"Two", u"value", nullptr, 6, u"abcde\0"s, 5},
        {u"Two", u"value", nullptr, 1, u"\0"s, 0},
        {u"Two", u"missing", u"defaults", 4, u"def\0"s, 3},
        {nullptr, nullptr, nullptr, 9, u"One\0Two\0\0"s, 8},
        {nullptr, nullptr, nullptr, 8, u"One\0Tw\0\0"s, 6},
        {nullptr, nullptr, nullptr, 5, u"One\0\0"s, 3},
        {nullptr, nullptr, nullptr, 2, u"\0\0"s, 0},
        {u"One", nullptr, nullptr, 6, u"a\0bb\0\0"s, 5},
        {u"One", nullptr, nullptr, 5, u"a\0b\0\0"s, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " key "
                                        << (c.key ? nimbo::WideToUtf8(c.key) : "(null)"));
        // One extra '#' past the stated size acts as a guard, so the check below catches any write
        // beyond the buffer.
        std::u16string buffer(c.size + 1, u'#');
        EXPECT_EQ(GetPrivateProfileStringW(c.app, c.key, c.defaultValue, buffer.data(), c.size,
                                           m_widePath.c_str()),
                  c.result);
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
        EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer";
    }
}

TEST_F(ProfileTest, ListsSectionEntriesWithTruncation) {
    // A section is listed as key=value entries. Blanks around '=' are trimmed but the quotes stay,
    // as in a="1". The comment is skipped, and "A=dup" is dropped because "a" already appeared.
    // The section is found as "one".
    WriteFile("[One]\na = \"1\" \n; note\nbb=22\nA=dup\n");
    struct Case {
        DWORD size;
        std::u16string expected;
        DWORD result;
    };
    // With size 9 the list is cut like other lists: "a=\"1\"\0b\0\0" and a result of 7, which is
    // size minus two.
    const Case cases[] = {
        {64, u"a=\"1\"\0bb=22\0\0"s, 12},
        {9, u"a=\"1\"\0b\0\0"s, 7},
    };
    for (const Case& c : cases) {
        std::u16string buffer(c.size, u'#');
        EXPECT_EQ(GetPrivateProfileSectionW(u"one", buffer.data(), c.size, m_widePath.c_str()),
                  c.result);
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
    }
}

TEST_F(ProfileTest, ListsSectionsAndKeysInFileOrderOnce) {
    // "ZETA" and "zeta" land in the section first written as "Zeta": K1 is added after k2, and k2
    // is updated in place. The later raw [alpha] section repeats a name, so names are listed once,
    // in file order, spelled as first written. Its key "late" is not found because reads use only
    // the first section of a name.
    const std::pair<const char16_t*, const char16_t*> writes[] = {
        {u"Zeta", u"k2"}, {u"alpha", u"x"}, {u"Mid", u"y"}, {u"ZETA", u"K1"}, {u"zeta", u"k2"}};
    for (const auto& [app, key] : writes) {
        ASSERT_TRUE(WritePrivateProfileStringW(app, key, u"v", m_widePath.c_str()));
    }
    std::ofstream(m_path, std::ios::app) << "[alpha]\nlate=1\n";

    char16_t buffer[64];
    const DWORD length = GetPrivateProfileSectionNamesW(buffer, 64, m_widePath.c_str());
    // length + 1 takes in one of the list's closing zeros; the returned length counts
    // "Zeta\0alpha\0Mid\0", which is 15.
    EXPECT_EQ(std::u16string(buffer, length + 1), u"Zeta\0alpha\0Mid\0\0"s);
    EXPECT_EQ(Get(u"zeta", nullptr), u"k2\0K1\0"s);
    EXPECT_EQ(Get(u"alpha", u"late", u"first section only"), u"first section only");
}

struct WriteCase {
    const char* name;
    // The case loop removes the file before each case and writes it again only when this holds
    // text.
    std::optional<std::string> before;  // nullopt: no file yet
    const char16_t* app;
    const char16_t* key;
    const char16_t* value;
    std::string after;
};

TEST_F(ProfileTest, WritesChangeOnlyWhatTheyName) {
    // Updates keep the file's spelling of names, but a padded line is rewritten trimmed. A new key
    // goes after its section's last line, including a trailing comment, yet before the blank line
    // that precedes the next section. A missing final newline is added. Only the first section of
    // a repeated name is changed. Deleting a key removes every case-insensitive match in that
    // section only. Deleting a section removes its comments and the blank line after it, and also
    // every other section of that name. CRLF and runs of CRs before LF become LF, while the BOM
    // and non-key lines are kept.
    const WriteCase cases[] = {
        {"update keeps spelling", "[Sec]\nName=old\n", u"SEC", u"NAME", u"new",
         "[Sec]\nName=new\n"},
        {"update rewrites a padded line", "[A]\n  Key = old\n", u"a", u"key", u"new",
         "[A]\nKey=new\n"},
        {"new key ends its section", "[A]\nx=1\n; tail\n\n[B]\ny=2\n", u"A", u"z", u"3",
         "[A]\nx=1\n; tail\nz=3\n\n[B]\ny=2\n"},
        {"new section ends the file", "[A]\nx=1", u"B", u"y", u"2", "[A]\nx=1\n[B]\ny=2\n"},
        {"creates the file", std::nullopt, u"A", u"x", u"1", "[A]\nx=1\n"},
        {"first of two sections", "[A]\nx=1\n[a]\nx=2\n", u"A", u"x", u"3", "[A]\nx=3\n[a]\nx=2\n"},
        {"delete key", "[A]\nx=1\nY=2\ny=3\n[B]\ny=4\n", u"a", u"y", nullptr,
         "[A]\nx=1\n[B]\ny=4\n"},
        {"delete section and its comments", "; top\n[A]\n; about a\nx=1\n\n[b]\ny=2\n", u"a",
         nullptr, nullptr, "; top\n[b]\ny=2\n"},
        {"delete every section of the name", "[A]\nx=1\n[B]\n[a]\nz=3\n", u"A", nullptr, nullptr,
         "[B]\n"},
        {"delete missing key", "[A]\nx=1\n", u"A", u"q", nullptr, "[A]\nx=1\n"},
        {"other lines kept, LF written", "\xEF\xBB\xBF;c\r\n[A]\r\nnot a key\r\n# x\r\nx=1", u"A",
         u"x", u"2", "\xEF\xBB\xBF;c\n[A]\nnot a key\n# x\nx=2\n"},
        {"a line end of several CRs is a line end", "[A]\r\nx=1\r\r\ny=2\r\r\n", u"A", u"z", u"3",
         "[A]\nx=1\ny=2\nz=3\n"},
        {"non-ASCII names and values", "[账户]\n名字=旧\n", u"账户", u"名字", u"张三",
         "[账户]\n名字=张三\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        if (c.before) {
            WriteFile(*c.before);
        }
        EXPECT_TRUE(WritePrivateProfileStringW(c.app, c.key, c.value, m_widePath.c_str()));
        EXPECT_EQ(ReadFile(), c.after);
    }
}

TEST_F(ProfileTest, AWholeSectionIsReplacedInOneWrite) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        const char16_t* section;
        std::u16string list;  // zeros between entries; the final zero is added
        std::string after;
    } cases[] = {
        {"keys replaced, comments and other sections kept",
         "[A]\nold=1\n; note\nkept=2\n[B]\ny=3\n", u"a", u"kept=4\0new=5"s,
         "[A]\n; note\nkept=4\nnew=5\n[B]\ny=3\n"},
        {"new section ends the file", "[A]\nx=1\n", u"S", u"k=v"s, "[A]\nx=1\n[S]\nk=v\n"},
        {"empty list empties the section", "[S]\nx=1\n[A]\n", u"S", u""s, "[S]\n[A]\n"},
        {"creates the file", std::nullopt, u"S", u"a=1\0b="s, "[S]\na=1\nb=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        if (c.before) {
            WriteFile(*c.before);
        }
        // The list must end in two zeros: this adds one and c_str supplies the other.
        const std::u16string list = c.list + u'\0';
        EXPECT_TRUE(WritePrivateProfileSectionW(c.section, list.c_str(), m_widePath.c_str()));
        EXPECT_EQ(ReadFile(), c.after);
    }

    WriteFile("[S]\nx=1\n");
    const std::u16string noEquals = u"a=1\0plain\0"s;
    // A single entry without '=' refuses the whole write, and the file is left as it was.
    EXPECT_FALSE(WritePrivateProfileSectionW(u"S", noEquals.c_str(), m_widePath.c_str()));
    EXPECT_EQ(ReadFile(), "[S]\nx=1\n");
    // A null list deletes the section; here it was the only one, so the file ends up empty.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", nullptr, m_widePath.c_str()));
    EXPECT_EQ(ReadFile(), "");
}

TEST_F(ProfileTest, DeletingFromMissingFileCreatesNothing) {
    // Deleting a key or a section from a file that does not exist reports success yet creates no
    // file.
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", nullptr, m_widePath.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", nullptr, nullptr, m_widePath.c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(ProfileTest, RefusedWritesChangeNothing) {
    const std::string before = "[A]\nx=1\n";
    struct Case {
        const char* name;
        const char16_t* app;
        const char16_t* key;
        const char16_t* value;
    };
    // Each case names something that could not be read back as written: a missing section, a line
    // break that would split the text into extra lines, a key holding '=' or starting with ';' or
    // '[', or a key that is empty once blanks are trimmed. Each must return FALSE and leave the
    // file byte-for-byte unchanged.
    const Case cases[] = {
        {"no section", nullptr, u"x", u"1"},
        {"line break in value", u"A", u"x", u"1\r\ny=2"},
        {"line break in key", u"A", u"x\ny", u"1"},
        {"line break in section", u"A]\n[B", u"x", u"1"},
        {"key with separator", u"A", u"k=v", u"1"},
        {"key read as comment", u"A", u";k", u"1"},
        {"key read as section", u"A", u"[k", u"]"},
        {"empty key", u"A", u" ", u"1"},
    };
    WriteFile(before);
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringW(c.app, c.key, c.value, m_widePath.c_str()))
            << c.name;
        EXPECT_EQ(ReadFile(), before) << c.name;
    }

    ::chmod(m_path.c_str(), 0444);
    // With the file made read-only, the write fails and the content stays.
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"x", u"2", m_widePath.c_str()));
    EXPECT_EQ(ReadFile(), before);

    // A path inside a folder that does not exist fails without creating the folder. The entries
    // check shows no temporary file was left in the test folder either.
    const std::u16string inMissingFolder = nimbo::Utf8ToWide(m_folder + "/no/test.ini");
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"x", u"2", inMissingFolder.c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/no"));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});
}

TEST_F(ProfileTest, ReadsIntegersAsWindowsDoes) {
    struct Case {
        const char* value;  // nullptr: no such key
        UINT expected;
    };
    // Leading blanks and a sign are accepted. 0x or 0X marks hex, even after a minus sign. Parsing
    // stops at the first non-digit, outer quotes are removed, and 4294967295 fits in UINT. Text
    // with no digits, a bare "0x" or a sign apart from its digits gives 0. An empty value gives
    // the default, just as a missing key does.
    const Case cases[] = {
        {"42", 42},
        {"  -17", static_cast<UINT>(-17)},
        {"+8", 8},
        {"0x1F", 31},
        {"0XfF", 255},
        {"-0x10", static_cast<UINT>(-16)},
        {"12abc", 12},
        {"\"7\"", 7},
        {"4294967295", 4294967295u},
        {"abc", 0},
        {"0x", 0},
        {"- 5", 0},
        {"", 99},
        {nullptr, 99},
    };
    std::ostringstream file;
    file << "[I]\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].value != nullptr) {
            // Keys are named k0, k1, ... by case index, and the missing case writes no line.
            file << "k" << i << "=" << cases[i].value << "\n";
        }
    }
    WriteFile(file.str());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::u16string key = u"k" + nimbo::Utf8ToWide(std::to_string(i));
        // The section is asked for as "i" while the file holds "[I]", so each read also checks
        // case-insensitive lookup.
        EXPECT_EQ(GetPrivateProfileIntW(u"i", key.c_str(), 99, m_widePath.c_str()),
                  cases[i].expected)
            << (cases[i].value ? cases[i].value : "(missing)");
    }
}

// Restores the ANSI code page setting when it goes.
class CodePageSetting {
public:
    // Saves the current value, if any, so the destructor can restore it or unset the variable if
    // there was none.
    explicit CodePageSetting(const char* name) {
        if (const char* old = std::getenv(kName)) {
            m_old = old;
        }
        ::setenv(kName, name, 1);
    }
    ~CodePageSetting() {
        if (m_old) {
            ::setenv(kName, m_old->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }

private:
    static constexpr const char* kName = "NIMBO_ANSI_CODEPAGE";
    std::optional<std::string> m_old;
};

TEST_F(ProfileTest, AnsiFunctionsConvertTextAndKeepTheFileUtf8) {
    for (const char* codePage : {"UTF-8", "GBK"}) {
        SCOPED_TRACE(codePage);
        CodePageSetting setting(codePage);
        std::filesystem::remove(m_path);
        // Names, value and path are converted into the current code page's bytes before calling
        // the ANSI functions.
        const std::string app = nimbo::WideToAnsi(u"账户");
        const std::string key = nimbo::WideToAnsi(u"名字");
        const std::string value = nimbo::WideToAnsi(u"张三 \"李四\"");
        const std::string path = nimbo::WideToAnsi(m_widePath);

        ASSERT_TRUE(
            WritePrivateProfileStringA(app.c_str(), key.c_str(), value.c_str(), path.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringA(app.c_str(), "n", "-5", path.c_str()));
        // Whatever the code page, the file itself holds UTF-8 text.
        EXPECT_EQ(ReadFile(), "[账户]\n名字=张三 \"李四\"\nn=-5\n");
        EXPECT_EQ(Get(u"账户", u"名字"), u"张三 \"李四\"");

        char buffer[64];
        DWORD length =
            GetPrivateProfileStringA(app.c_str(), key.c_str(), nullptr, buffer, 64, path.c_str());
        EXPECT_EQ(std::string(buffer, length), value);
        length = GetPrivateProfileSectionNamesA(buffer, 64, path.c_str());
        // As with the wide calls, length leaves out the list's closing zero, so length + 1 covers
        // it.
        EXPECT_EQ(std::string(buffer, length + 1), app + '\0' + '\0');
        length = GetPrivateProfileStringA(app.c_str(), nullptr, nullptr, buffer, 64, path.c_str());
        EXPECT_EQ(std::string(buffer, length + 1), key + '\0' + "n" + '\0' + '\0');
        length = GetPrivateProfileSectionA(app.c_str(), buffer, 64, path.c_str());
        EXPECT_EQ(std::string(buffer, length), key + "=" + value + '\0' + "n=-5" + '\0');
        EXPECT_EQ(GetPrivateProfileIntA(app.c_str(), "n", 0, path.c_str()), static_cast<UINT>(-5));

        // Sizes count bytes: the value cut to 4 bytes returns 3.
        EXPECT_EQ(
            GetPrivateProfileStringA(app.c_str(), key.c_str(), nullptr, buffer, 4, path.c_str()),
            3u);
        EXPECT_EQ(std::string(buffer), value.substr(0, 3));
    }
}

TEST_F(ProfileTest, ReplacedFileKeepsItsMode) {
    // 0604 grants read to others but not to the group, so an inherited default would show up as a
    // mismatch.
    for (const mode_t mode : {0600, 0640, 0604}) {
        WriteFile("[A]\nx=1\n");
        ASSERT_EQ(::chmod(m_path.c_str(), mode), 0);
        ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"x", u"2", m_widePath.c_str()));
        EXPECT_EQ(ReadFile(), "[A]\nx=2\n");
        EXPECT_EQ(ModeOf(m_path), mode);
    }
    // A rewrite that replaces the file leaves no temporary file behind.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});
}

TEST_F(ProfileTest, NewFileGetsDefaultModeLessUmask) {
    // The umask is restored before any assertion, so a failure cannot leave it changed for later
    // tests. The expected mode 0640 is 0666 with the 027 bits cleared.
    const mode_t oldMask = ::umask(027);
    const BOOL written = WritePrivateProfileStringW(u"A", u"x", u"1", m_widePath.c_str());
    ::umask(oldMask);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(m_path), 0640u);
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothingAndReadersNeverSeeAPartialFile) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(60), "concurrent profile writers");
    constexpr int kThreads = 4;
    constexpr int kKeys = 12;
    constexpr int kRounds = 3;
    // Written before the threads start, so any read of the sentinel that does not return "here"
    // means a reader saw a partial file.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Fixed", u"sentinel", u"here", m_widePath.c_str()));

    auto keyOf = [](int thread, int key) {
        return nimbo::Utf8ToWide("t" + std::to_string(thread) + "k" + std::to_string(key));
    };
    auto valueOf = [](int round) { return nimbo::Utf8ToWide("round" + std::to_string(round)); };

    std::atomic<bool> writing{true};
    std::atomic<int> failedWrites{0};
    std::atomic<int> partialReads{0};
    std::thread reader([&] {
        while (writing) {
            if (Get(u"Fixed", u"sentinel") != u"here") {
                ++partialReads;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (int k = 0; k < kKeys; ++k) {
                    // Even threads share section Even and odd threads share Odd. Keys differ by
                    // thread, so no two threads write the same key.
                    const std::u16string section = t % 2 == 0 ? u"Even" : u"Odd";
                    if (!WritePrivateProfileStringW(section.c_str(), keyOf(t, k).c_str(),
                                                    valueOf(round).c_str(), m_widePath.c_str())) {
                        ++failedWrites;
                    }
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Set only after every writer has joined, so the reader polls for the whole writing period.
    writing = false;
    reader.join();

    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(partialReads, 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            // Every key must hold the last round's value, "round2", so no write may be lost to
            // another thread's rewrite.
            EXPECT_EQ(Get(t % 2 == 0 ? u"Even" : u"Odd", keyOf(t, k).c_str()),
                      valueOf(kRounds - 1));
        }
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});
}

}  // namespace
