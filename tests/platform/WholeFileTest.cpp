/*
 * Checks WholeFile, which writes or reads a file as a single unit. Replace sets the bytes and a
 * mode chosen by the access kind and leaves no temporary file beside the target. CreateNew writes
 * only where no file exists, and Read tells a missing file from a failure while keeping to a size
 * limit. Each test works in its own TempDir.
 */
#include "nimbo/WholeFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"

namespace fs = std::filesystem;
using nimbo::WholeFile;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

// Keeps the setuid, setgid and sticky bits too, so any extra bit shows up as a mismatch.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The umask can only be read by setting it, so it is set to 0 and restored at once.
mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Only the file itself: no temporary file may stay beside it.
void ExpectOnlyFileIn(const fs::path& folder, const fs::path& file) {
    // Any entry other than file fails the test and is named in the message.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path(), file) << "left behind: " << entry.path();
    }
}

struct AccessCase {
    const char* name;
    std::optional<mode_t> oldMode;  // none: no file before
    WholeFile::Access access;
    mode_t expected;  // before the umask, for new shared files
    // When true, expected is masked by the process umask first: 0644 stays 0644 under 022 and
    // becomes 0600 under 077.
    bool throughUmask;
};

class WholeFileAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(WholeFileAccess, ReplaceWritesTheBytesWithTheModeOfItsAccess) {
    const AccessCase& c = GetParam();
    TempDir dir;
    const fs::path path = dir.Path() / "file.ini";
    if (c.oldMode) {
        // The old contents are longer than "new", so a tail left over from them would show in the
        // read-back.
        WriteFileBytes(path, "old contents, longer than the new ones");
        ASSERT_EQ(::chmod(path.c_str(), *c.oldMode), 0);
    }
    ASSERT_TRUE(WholeFile(path.string()).Replace("new", c.access));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(ModeOf(path), c.throughUmask ? c.expected & ~Umask() : c.expected);
    ExpectOnlyFileIn(dir.Path(), path);
}

// Shared keeps an existing mode and makes new files 0644 less the umask; Private gives 0600 to new
// files and narrows an existing 0644 to 0600.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFileAccess,
    ::testing::Values(
        AccessCase{"SharedNew", std::nullopt, WholeFile::Access::Shared, 0644, true},
        AccessCase{"SharedKeepsOldMode", 0640, WholeFile::Access::Shared, 0640, false},
        AccessCase{"PrivateNew", std::nullopt, WholeFile::Access::Private, 0600, false},
        AccessCase{"PrivateNarrowsOldMode", 0644, WholeFile::Access::Private, 0600, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeFile, ReplaceInAMissingFolderFailsAndLeavesNothing) {
    TempDir dir;
    const fs::path path = dir.Path() / "missing" / "file.ini";
    // Fails without creating the folder or leaving a temporary file in the parent.
    EXPECT_FALSE(WholeFile(path.string()).Replace("bytes"));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(WholeFile, CreateNewNeverReplacesAnExistingFile) {
    TempDir dir;
    const fs::path path = dir.Path() / "key";
    const WholeFile file(path.string());
    // Nine bytes with an embedded zero show that the length, not a terminator, decides what is
    // written; the new file is 0600.
    ASSERT_EQ(file.CreateNew(std::string("first\0key", 9)), WholeFile::CreateResult::Created);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(file.CreateNew("second"), WholeFile::CreateResult::Exists);
    EXPECT_EQ(ReadFileBytes(path), std::string("first\0key", 9));
    ExpectOnlyFileIn(dir.Path(), path);
}

// A missing file gives Missing and clears the stale contents, while a folder gives Failed. A
// 5-byte file reads under a limit of 5, but fails under 4 and leaves bytes empty.
TEST(WholeFile, ReadTellsMissingFromFailedAndHonoursItsLimit) {
    TempDir dir;
    const fs::path path = dir.Path() / "file";
    std::string bytes = "stale";
    EXPECT_EQ(WholeFile(path.string()).Read(bytes), WholeFile::ReadResult::Missing);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(WholeFile(dir.Str()).Read(bytes), WholeFile::ReadResult::Failed);

    WriteFileBytes(path, "12345");
    EXPECT_EQ(WholeFile(path.string()).Read(bytes, 5), WholeFile::ReadResult::Read);
    EXPECT_EQ(bytes, "12345");
    EXPECT_EQ(WholeFile(path.string()).Read(bytes, 4), WholeFile::ReadResult::Failed);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
