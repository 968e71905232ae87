/*
 * Checks how the program's command line is built, read and quoted. A static initializer looks for
 * an environment setting and, when it is present, prints the raw command line and each parsed
 * argument and exits before any test runs. RunChild starts this same test program with that
 * setting and a pipe on its stdout, then collects what it prints. The tests compare that printout
 * with the expected quoting, check that the in-process line is built once and matches the parsed
 * arguments, and run JoinCommandLine over a table of quoting cases.
 */
#include "nimbo/Process.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Watchdog.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"

// Passed to posix_spawn so the child inherits the environment, including kChildSetting as set just
// before the spawn.
extern char** environ;

namespace {

using namespace std::string_literals;

// Child mode depends only on whether this variable is present, not on its value.
constexpr char kChildSetting[] = "NIMBO_TEST_PRINT_COMMAND_LINE";

// Started with kChildSetting set, this program prints its command line and its arguments, one a
// line, and ends before any test runs.
const bool g_printedCommandLine = [] {
    // This runs during static initialization, so a child exits here before the test runner starts;
    // in the parent it yields false.
    if (std::getenv(kChildSetting) == nullptr) {
        return false;
    }
    std::string report = nimbo::WideToUtf8(GetCommandLineW()) + "\n";
    for (const std::u16string& argument : nimbo::GetCommandLineArguments()) {
        report += nimbo::WideToUtf8(argument) + "\n";
    }
    std::fwrite(report.data(), 1, report.size(), stdout);
    // Needed because _Exit does not flush stdio buffers, so without it the printout would be lost.
    std::fflush(stdout);
    std::_Exit(0);
}();

// Runs this program with the given arguments in child mode and returns what it printed.
std::string RunChild(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        // An empty result makes the caller's comparison fail instead of waiting on a pipe that was
        // never made.
        return {};
    }
    // In the child, stdout becomes the pipe's write end and the read end is closed, so only
    // writers the child owns keep the pipe open.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::setenv(kChildSetting, "1", 1);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, NIMBO_TEST_PROGRAM, &actions, nullptr, argv.data(), environ);
    ::unsetenv(kChildSetting);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // Reads until end of file or an error; it is skipped entirely when the spawn failed.
    for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
        output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // Reaps the child; its exit status is not examined.
    if (spawned == 0) {
        ::waitpid(child, &status, 0);
    }
    return output;
}

TEST(CommandLine, ChildSeesItsWholeCommandLine) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "command line child");
    const std::string program = NIMBO_TEST_PROGRAM;
    // The arguments cover a space, non-ASCII text, embedded quotes and an empty argument.
    const std::string output =
        RunChild({program, "--plain", "two words", "中文", "say \"hi\"", ""});
    // The first line is the joined command line: "two words" and the empty argument are quoted,
    // inner quotes are escaped with backslashes. The parsed arguments follow one per line, with
    // the empty one as a blank line.
    const std::string expected = program + " --plain \"two words\" 中文 \"say \\\"hi\\\"\" \"\"\n" +
                                 program + "\n--plain\ntwo words\n中文\nsay \"hi\"\n\n";
    EXPECT_EQ(output, expected);
}

TEST(CommandLine, IsReadOnceAndMatchesTheArguments) {
    ASSERT_FALSE(g_printedCommandLine);
    const std::vector<std::u16string> arguments = nimbo::GetCommandLineArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(std::filesystem::path(nimbo::WideToUtf8(arguments[0])).filename(),
              std::filesystem::path(NIMBO_TEST_PROGRAM).filename());
    const char16_t* line = GetCommandLineW();
    // The same pointer on both calls shows the line is built once and then kept.
    EXPECT_EQ(line, GetCommandLineW());
    EXPECT_EQ(std::u16string(line), nimbo::JoinCommandLine(arguments));
}

TEST(CommandLine, JoinQuotesAsWindowsParses) {
    struct Case {
        std::vector<std::u16string> arguments;
        std::u16string expected;
    };
    // A tab forces quoting, just as a space does. A backslash not followed by a quote is kept as
    // is. A trailing backslash inside quotes is doubled so it cannot escape the closing quote. In
    // a\"b the backslash is doubled and the quote escaped, giving three backslashes. An empty
    // argument list joins to an empty string.
    const Case cases[] = {
        {{u"prog", u"-x", u"NimboSESS"}, u"prog -x NimboSESS"},
        {{u"/opt/my apps/prog", u"a\tb"}, u"\"/opt/my apps/prog\" \"a\tb\""},
        {{u"p", u""}, u"p \"\""},
        {{u"p", u"say \"hi\""}, u"p \"say \\\"hi\\\"\""},
        {{u"p", u"back\\slash"}, u"p back\\slash"},
        {{u"p", u"dir with\\"}, u"p \"dir with\\\\\""},
        {{u"p", u"a\\\"b"}, u"p \"a\\\\\\\"b\""},
        {{}, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nimbo::WideToUtf8(nimbo::JoinCommandLine(c.arguments)),
                  nimbo::WideToUtf8(c.expected));
    }
}

}  // namespace
