/*
 * Tests for CDailyLog covering day-file names with padded dates and a byte scramble that undoes
 * itself. They also check the single shared log, which drops writes until Open and then writes
 * timestamped lines tagged with pid and tid into a "log" subfolder, plus a cap on line size.
 * Pruning must remove only the oldest day file once more than seven exist and must leave other
 * files alone. The tests share one instance within the process, so their order and the first Open
 * matter.
 */
#include "support/DailyLog.h"

#include <gtest/gtest.h>

#include <regex>

#include "TempDir.h"

namespace fs = std::filesystem;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

std::string Unscrambled(std::string bytes) {
    // Scramble works in place and is its own inverse, so applying it to stored bytes gives back
    // the plain text.
    CDailyLog::Scramble(bytes);
    return bytes;
}

}  // namespace

TEST(DailyLogTest, FileNamesCarryTheZeroPaddedDate) {
    // Month and day are padded to two digits, as in 01 and 05.
    EXPECT_EQ(CDailyLog::FileNameOf(2012, 10, 22), u"orblog_2012_10_22.log");
    EXPECT_EQ(CDailyLog::FileNameOf(2026, 1, 5), u"orblog_2026_01_05.log");
}

TEST(DailyLogTest, ScramblingComplementsEveryByteAndUndoesItself) {
    // The input includes CR, LF, NUL and 0xFF to show that every byte value is complemented, with
    // no special case, and that a second pass restores it.
    std::string bytes("a\r\n\x00\xff", 5);
    CDailyLog::Scramble(bytes);
    EXPECT_EQ(bytes, std::string("\x9e\xf2\xf5\xff\x00", 5));
    EXPECT_EQ(Unscrambled(bytes), std::string("a\r\n\x00\xff", 5));
}

// The single log object: dropped writes before Open, then scrambled lines, then Open only once.
TEST(DailyLogTest, WritesScrambledLinesOnlyAfterOpen) {
    TempDir base;
    const fs::path folder = base.Path() / "favorites";
    CDailyLog& log = CDailyLog::Instance();

    // This write must create nothing only because no earlier test in the process has opened the
    // shared instance yet.
    log.Write(u"dropped %d", 1);
    EXPECT_FALSE(fs::exists(folder));

    log.Open(folder.u16string(), true);
    log.Write(u"HttpSendRequest failed, GetLastError = %d", 12029);
    log.Write(u"中文 %s", u"消息");
    // A null format adds no line: the pattern below matches exactly two lines.
    log.Write(nullptr);

    const fs::path file(log.GetFilePath());
    EXPECT_EQ(file.parent_path(), folder / "log");
    const std::string stored = ReadFileBytes(file);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("HttpSendRequest"), std::string::npos) << "stored in the clear";
    const std::string plain = Unscrambled(stored);
    const std::regex lines(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\[pid:\d+,tid:\d+\]:HttpSendRequest failed, GetLastError = 12029\r\n)"
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\[pid:\d+,tid:\d+\]:中文 消息\r\n)");
    EXPECT_TRUE(std::regex_match(plain, lines)) << plain;

    // A second Open, here with false, keeps the file already in use.
    log.Open((base.Path() / "elsewhere").u16string(), false);
    EXPECT_EQ(fs::path(log.GetFilePath()), file);
}

TEST(DailyLogTest, LongMessagesKeepTheirLineEnd) {
    TempDir base;
    CDailyLog& log = CDailyLog::Instance();
    log.Open(base.Path().u16string(), true);
    // The 3000 characters exceed kLineBytes. The stored line must be cut to at most kLineBytes
    // bytes and must still end in CRLF. Comparing the whole file assumes that this Open starts a
    // fresh file in the new folder.
    log.Write(u"%s", std::u16string(3000, u'x').c_str());
    const std::string plain = Unscrambled(ReadFileBytes(fs::path(log.GetFilePath())));
    EXPECT_LE(plain.size(), CDailyLog::kLineBytes);
    EXPECT_TRUE(plain.ends_with("xx\r\n"));
}

// How many day files lie in the folder before pruning, and whether the oldest goes.
struct RetentionCase {
    int files;
    bool oldestRemoved;
};

class DailyLogRetentionTest : public ::testing::TestWithParam<RetentionCase> {};

// Seven day files are all kept. With eight or ten, only day 1 is removed, so one call removes a
// single file rather than trimming down to seven. notes.log is not a day file and is never
// touched.
TEST_P(DailyLogRetentionTest, RemovesOnlyTheOldestBeyondSeven) {
    TempDir folder;
    const RetentionCase& c = GetParam();
    for (int day = 1; day <= c.files; ++day) {
        WriteFileBytes(folder.Path() / fs::path(CDailyLog::FileNameOf(2026, 12, day)), "x");
    }
    WriteFileBytes(folder.Path() / "notes.log", "not a day file");

    CDailyLog::RemoveOldestBeyondLimit(folder.Path().u16string());

    EXPECT_EQ(fs::exists(folder.Path() / fs::path(CDailyLog::FileNameOf(2026, 12, 1))),
              !c.oldestRemoved);
    for (int day = 2; day <= c.files; ++day) {
        EXPECT_TRUE(fs::exists(folder.Path() / fs::path(CDailyLog::FileNameOf(2026, 12, day))));
    }
    EXPECT_TRUE(fs::exists(folder.Path() / "notes.log"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyLogRetentionTest,
                         ::testing::Values(RetentionCase{7, false}, RetentionCase{8, true},
                                           RetentionCase{10, true}),
                         [](const ::testing::TestParamInfo<RetentionCase>& info) {
                             // Case names such as "8files" come from the file count.
                             return std::to_string(info.param.files) + "files";
                         });
