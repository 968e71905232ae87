// The record-copy request "/tp:15 /v:<folder>": how it is recognised on the command line, and the
// copy of the profile's records into the account folder, refused for a folder that is no plain
// name.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HostCommandLine.h"
#include "RecordCopyCommand.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"

namespace {

using nimbo::host::HostCommandLine;
using nimbo::host::HostOptions;
using nimbo::host::RecordCopyCommand;
using nimbo::test::ReadFileBytes;
using nimbo::test::WriteFileBytes;
namespace fs = std::filesystem;

// Matches needs exactly two arguments: "/tp:15" followed by a "/v:" argument. It hands back the
// text after "/v:", which may be empty. Another type number, a missing "/v:" or any third argument
// rejects the line. For a match, HostCommandLine::Parse must also accept the line and store the
// same folder in recordCopyFolder.
TEST(RecordCopyCommandTest, OnlyTheExactRequestIsRecognised) {
    struct Case {
        std::vector<std::string> arguments;
        bool matches;
        std::string folder;
    } cases[] = {
        {{"/tp:15", "/v:0123abcd"}, true, "0123abcd"},
        {{"/tp:15", "/v:"}, true, ""},
        {{"/tp:16", "/v:x"}, false, ""},
        {{"/tp:15"}, false, ""},
        {{"/tp:15", "/v:x", "run"}, false, ""},
        {{"run"}, false, ""},
    };
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_EQ(RecordCopyCommand::Matches(c.arguments, &folder), c.matches)
            << testing::PrintToString(c.arguments);
        if (c.matches) {
            EXPECT_EQ(folder, c.folder);
            const HostCommandLine::Result parsed = HostCommandLine::Parse(c.arguments);
            ASSERT_TRUE(parsed.ok);
            EXPECT_EQ(parsed.options.recordCopyFolder, c.folder);
        }
    }
}

// Each test has its own appdata and profile folders. m_env is declared after m_appData, so the
// folder exists before NIMBO_APPDATA is pointed at it for the test's lifetime.
class RecordCopyExecuteTest : public ::testing::Test {
protected:
    int Copy(const std::string& folder) {
        HostOptions options;
        options.profile = m_profile.Path();
        options.recordCopyFolder = folder;
        // Execute's return is the exit status: 0 for a completed copy and 1 for a refusal.
        // Messages go to m_out and m_err.
        return RecordCopyCommand::Execute(options, m_out, m_err);
    }

    nimbo::test::TempDir m_appData;
    nimbo::test::TempDir m_profile;
    nimbo::test::ScopedEnvironment m_env{"NIMBO_APPDATA", m_appData.Str().c_str()};
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(RecordCopyExecuteTest, TheProfilesRecordFilesLandInTheAccountFolder) {
    fs::create_directories(m_profile.Path() / "records" / "nested");
    WriteFileBytes(m_profile.Path() / "records" / "history.dat", "h1");
    WriteFileBytes(m_profile.Path() / "records" / "typed.dat", "t1");
    WriteFileBytes(m_profile.Path() / "records" / "nested" / "skip.dat", "n");
    // The target is <appdata>/nimbo/<folder>/records. A stale history.dat is placed there to show
    // that the copy overwrites it.
    const fs::path target = m_appData.Path() / "nimbo" / "acc0" / "records";
    fs::create_directories(target);
    WriteFileBytes(target / "history.dat", "old");

    ASSERT_EQ(Copy("acc0"), 0) << m_err.str();
    EXPECT_EQ(ReadFileBytes(target / "history.dat"), "h1");
    EXPECT_EQ(ReadFileBytes(target / "typed.dat"), "t1");
    // Only plain files directly inside records are copied; the nested directory and its file are
    // not.
    EXPECT_FALSE(fs::exists(target / "nested"));
}

TEST_F(RecordCopyExecuteTest, AFolderThatIsNoPlainNameIsRefused) {
    fs::create_directories(m_profile.Path() / "records");
    WriteFileBytes(m_profile.Path() / "records" / "history.dat", "h1");
    // An empty name, the dot names and any name containing a slash are each refused with status 1.
    for (const char* folder : {"", ".", "..", "../outside", "a/b"}) {
        EXPECT_EQ(Copy(folder), 1) << folder;
    }
    // A refusal creates nothing: neither a folder outside nimbo nor the nimbo folder itself.
    EXPECT_FALSE(fs::exists(m_appData.Path() / "outside"));
    EXPECT_FALSE(fs::exists(m_appData.Path() / "nimbo"));
}

}  // namespace
