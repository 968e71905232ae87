/*
 * Tests the diagnostic log. Nothing is enabled before Init, and with Init(2) level 2 is written
 * while levels 4 and 5 are not. Each line has a fixed timestamp layout, the message and the source
 * file name with its line number. Long messages are cut to fixed buffers, Init picks one of two
 * numbered log files by size and age, and concurrent writers keep every line. The fixture sets the
 * app-data variable to a temporary folder, under which the log files live in a logs folder.
 */
#include "support/DiagLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <regex>
#include <thread>

#include "TempDir.h"

namespace fs = std::filesystem;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

class DiagLogTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1); }

    fs::path LogFolder() const { return m_appData.Path() / "nimbo" / "apps" / "logs"; }
    fs::path LogFile(int i) const {
        return LogFolder() / ("DovezIduve3" + std::to_string(i) + ".log");
    }

    TempDir m_appData;
};

}  // namespace

TEST_F(DiagLogTest, WritesOnlyLevelsUpToTheThresholdAndNothingBeforeInit) {
    // Before Init no level is enabled, not even 0.
    for (int level : {0, 2, 4, 5}) {
        EXPECT_FALSE(CDiagLog::IsEnabled(level)) << "level " << level << " before Init";
    }
    CDiagLog::Init(2);
    EXPECT_TRUE(CDiagLog::IsEnabled(2));
    EXPECT_FALSE(CDiagLog::IsEnabled(4));
    EXPECT_FALSE(CDiagLog::IsEnabled(5));

    DIAG_LOG(4, u"level four %d", 4);
    DIAG_LOG(5, u"level five");
    DIAG_LOG(2, u"CPlugin::SetSite失败，GetApp为NULL！");

    const std::string text = ReadFileBytes(LogFile(0));
    EXPECT_EQ(text.find("level four"), std::string::npos);
    EXPECT_EQ(text.find("level five"), std::string::npos);
    // The pattern has a dotted date, a time with milliseconds after a colon, a bracketed number,
    // the message, a tab, and the file name with its line in parentheses, then CRLF. regex_match
    // needs the whole file to be this one line, which also shows that levels 4 and 5 wrote
    // nothing.
    const std::regex line(
        R"(^\d{4}\.\d{1,2}\.\d{1,2} \d\d:\d\d:\d\d:\d{3} \[\d+\]CPlugin::SetSite失败，GetApp为NULL！\tDiagLogTest\.cpp\(\d+\)\r\n$)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(DiagLogTest, LineEndsWithTheSourceFileAfterItsLastBackslash) {
    CDiagLog::Init(2);
    // Only the text after the last backslash of the source path is kept in the line.
    CDiagLog::Write(u"liveupdate\\LiveUpdate.cpp", 221, 2, u"Update50From41失败！");
    // A null message is written as the text NULL.
    CDiagLog::Write(u"Plugin.cpp", 150, 2, nullptr);
    const std::string text = ReadFileBytes(LogFile(0));
    EXPECT_NE(text.find("]Update50From41失败！\tLiveUpdate.cpp(221)\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("]NULL\tPlugin.cpp(150)\r\n"), std::string::npos) << text;
}

TEST_F(DiagLogTest, LongMessagesAreCutToTheBuffers) {
    // A 5000-character argument comes back cut to exactly kMessageChars.
    const std::u16string message = CDiagLog::Format(u"%s", std::u16string(5000, u'x').c_str());
    EXPECT_EQ(message.size(), CDiagLog::kMessageChars);

    CDiagLog::Init(2);
    // Even with a message of maximum length, the composed line fits in kLineBufferChars - 1 and
    // keeps its newline at the end.
    const std::u16string line = CDiagLog::ComposeLine(u"a\\b.cpp", 1, 2, message.c_str());
    EXPECT_LE(line.size(), CDiagLog::kLineBufferChars - 1);
    EXPECT_EQ(line.back(), u'\n');
}

// Sizes of the two files before Init (-1: missing), which one is older, and the file chosen.
struct RotationCase {
    const char* name;
    long long size0;
    long long size1;
    int older;  // 0 or 1; -1 for equal times
    // Index of the file Init must use, and whether that file must be gone after Init.
    int chosen;
    bool chosenEmptied;
};

class DiagLogRotationTest : public DiagLogTest,
                            public ::testing::WithParamInterface<RotationCase> {};

TEST_P(DiagLogRotationTest, ChoosesTheFileAsDesigned) {
    const RotationCase& c = GetParam();
    fs::create_directories(LogFolder());
    const long long sizes[2] = {c.size0, c.size1};
    for (int i = 0; i < 2; ++i) {
        if (sizes[i] >= 0) {
            WriteFileBytes(LogFile(i), std::string(static_cast<size_t>(sizes[i]), 'a'));
        }
    }
    // Times are set only when both files exist. The older file gets a time two hours back and the
    // other gets the same time plus 30 minutes; for equal times, file 1 copies file 0's time.
    if (c.size0 >= 0 && c.size1 >= 0) {
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(LogFile(0), base + std::chrono::minutes(c.older == 0 ? 0 : 30));
        fs::last_write_time(LogFile(1), base + std::chrono::minutes(c.older == 1 ? 0 : 30));
        if (c.older == -1) {
            fs::last_write_time(LogFile(1), fs::last_write_time(LogFile(0)));
        }
    }

    CDiagLog::Init(2);

    EXPECT_EQ(fs::path(CDiagLog::GetPath()), LogFile(c.chosen)) << c.name;
    if (c.chosenEmptied) {
        EXPECT_FALSE(fs::exists(LogFile(c.chosen))) << c.name;
    }
    // The file that was not chosen must keep its size, so rotation never touches it.
    const int other = 1 - c.chosen;
    if (sizes[other] >= 0) {
        EXPECT_EQ(static_cast<long long>(fs::file_size(LogFile(other))), sizes[other]) << c.name;
    }
}

// A file counts as full at this size or more: file 0 at exactly 1 MiB moves the choice to file 1.
// When both are full, the older one is chosen and emptied, and on equal times file 0 is chosen.
constexpr long long kMiB = 0x100000;

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagLogRotationTest,
    ::testing::Values(RotationCase{"both missing", -1, -1, -1, 0, false},
                      RotationCase{"first small", 10, kMiB * 2, -1, 0, false},
                      RotationCase{"first at 2 MiB, second missing", kMiB * 2, -1, -1, 1, false},
                      RotationCase{"exactly 1 MiB counts as full", kMiB, 5, -1, 1, false},
                      RotationCase{"both full, first older", kMiB, kMiB + 1, 0, 0, true},
                      RotationCase{"both full, second older", kMiB + 7, kMiB, 1, 1, true},
                      RotationCase{"both full, equal times", kMiB, kMiB, -1, 0, true}),
    [](const ::testing::TestParamInfo<RotationCase>& info) {
        // Test parameter names may hold only letters, digits and underscores, so "both full, first
        // older" becomes "both_full__first_older".
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(DiagLogTest, ConcurrentWritersLoseNoWholeLines) {
    CDiagLog::Init(2);
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Four threads write 50 lines each into the same file at the same time.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                DIAG_LOG(2, u"writer %d line %d", t, i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::string text = ReadFileBytes(LogFile(0));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            const std::string wanted =
                "writer " + std::to_string(t) + " line " + std::to_string(i) + "\t";
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
        }
    }
}
