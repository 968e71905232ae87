/*
 * Tests HostCommandLine::Parse, which turns nimbo-host's argument list into HostOptions or an
 * error. Options may stand before or after the command, and each option tested is refused when
 * given twice. Everything after "--" is kept for the browser untouched. Each test runs a table of
 * argument lists and checks either the fields of result.options when result.ok holds, or that
 * result.error names the offending word.
 */
#include "HostCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbo::host {
namespace {

using Arguments = std::vector<std::string>;

// One accepted command line and the options it must produce; an empty optional means the option
// was not given.
struct AcceptedCase {
    Arguments arguments;
    std::optional<std::string> appData;
    std::optional<std::string> plugin;
    std::optional<std::string> record;
    std::optional<uint32_t> seconds;
    Arguments browserArguments;
};

// "--" ends option parsing: in the seventh case "--seconds 9" after it goes to the browser instead
// of setting seconds. A bare "--" leaves the browser arguments empty, and --seconds 0 is accepted.
TEST(HostCommandLine, AcceptsTheDocumentedForms) {
    const AcceptedCase cases[] = {
        {{"run"}, {}, {}, {}, {}, {}},
        {{"run", "--seconds", "5"}, {}, {}, {}, 5u, {}},
        {{"run", "--seconds", "0"}, {}, {}, {}, 0u, {}},
        {{"--appdata", "/tmp/a", "run"}, "/tmp/a", {}, {}, {}, {}},
        {{"run", "--appdata", "/tmp/a", "--plugin", "/x/p.so"}, "/tmp/a", "/x/p.so", {}, {}, {}},
        {{"--record", "calls.txt", "run", "--seconds", "2"}, {}, {}, "calls.txt", 2u, {}},
        {{"run", "--", "/NimboSESS", "--seconds", "9"},
         {},
         {},
         {},
         {},
         {"/NimboSESS", "--seconds", "9"}},
        {{"run", "--"}, {}, {}, {}, {}, {}},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        HostCommandLine::Result result = HostCommandLine::Parse(c.arguments);
        ASSERT_TRUE(result.ok) << result.error;
        const HostOptions& options = result.options;
        EXPECT_EQ(options.command, "run");
        EXPECT_FALSE(options.help);
        EXPECT_EQ(options.appData, c.appData);
        EXPECT_EQ(options.plugin, c.plugin);
        EXPECT_EQ(options.record, c.record);
        EXPECT_EQ(options.seconds, c.seconds);
        EXPECT_EQ(options.browserArguments, c.browserArguments);
    }
}

TEST(HostCommandLine, KeepsTheProfileFolder) {
    HostCommandLine::Result result = HostCommandLine::Parse({"--profile", "/p", "run"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.options.profile, std::filesystem::path("/p"));
}

// The answer word is read without regard to case: "yes" gives Accept and "NO" gives Decline.
// Without --answer it stays unset.
TEST(HostCommandLine, KeepsTheAnswerPolicy) {
    struct Case {
        Arguments arguments;
        std::optional<nimbo::MessageBoxAnswer> answer;
    };
    const Case cases[] = {
        {{"run"}, std::nullopt},
        {{"--answer", "yes", "run"}, nimbo::MessageBoxAnswer::Accept},
        {{"run", "--answer", "NO"}, nimbo::MessageBoxAnswer::Decline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        HostCommandLine::Result result = HostCommandLine::Parse(c.arguments);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.options.answer, c.answer);
    }
}

// gallery takes its folder as a command argument, and --display may follow it. Without --display
// the display stays unset instead of taking a default.
TEST(HostCommandLine, KeepsTheDisplayAndTheGalleryFolder) {
    HostCommandLine::Result result =
        HostCommandLine::Parse({"gallery", "/tmp/shots", "--display", "x11"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.options.command, "gallery");
    EXPECT_EQ(result.options.commandArguments, Arguments{"/tmp/shots"});
    EXPECT_EQ(result.options.display, nimbo::DisplayKind::X11);
    EXPECT_EQ(HostCommandLine::Parse({"run"}).options.display, std::nullopt);
}

// Each error must mention the offending word or the missing part. --seconds takes only whole
// non-negative numbers, and 2147484 is refused while 5 and 0 pass. An empty --appdata is refused,
// "--" before the command leaves no command, and drive takes exactly one script.
TEST(HostCommandLine, RejectsMalformedCommandLines) {
    struct RejectedCase {
        Arguments arguments;
        std::string errorMentions;
    };
    const RejectedCase cases[] = {
        {{}, "no command"},
        {{"--appdata", "/tmp/a"}, "no command"},
        {{"fly"}, "fly"},
        {{"run", "extra"}, "extra"},
        {{"run", "--bogus"}, "--bogus"},
        {{"run", "--appdata"}, "--appdata"},
        {{"run", "--appdata", ""}, "--appdata"},
        {{"--appdata", "/a", "--appdata", "/b", "run"}, "twice"},
        {{"run", "--seconds"}, "--seconds"},
        {{"run", "--seconds", "-1"}, "-1"},
        {{"run", "--seconds", "1.5"}, "1.5"},
        {{"run", "--seconds", "ten"}, "ten"},
        {{"run", "--seconds", "2147484"}, "2147484"},
        {{"run", "--seconds", "1", "--seconds", "2"}, "twice"},
        {{"--", "run"}, "no command"},
        {{"run", "--answer"}, "--answer"},
        {{"run", "--answer", "maybe"}, "maybe"},
        {{"--answer", "yes", "--answer", "no", "run"}, "twice"},
        {{"gallery"}, "DIR"},
        {{"drive"}, "SCRIPT"},
        {{"drive", "a", "b"}, "b"},
        {{"run", "--display", "none"}, "none"},
        {{"run", "--display", "wayland"}, "wayland"},
        {{"--display", "x11", "--display", "headless", "run"}, "twice"},
    };
    for (const RejectedCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        HostCommandLine::Result result = HostCommandLine::Parse(c.arguments);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.errorMentions), std::string::npos) << result.error;
    }
}

// --help or -h sets help and makes the parse succeed with no command, and also after one.
TEST(HostCommandLine, HelpNeedsNoCommand) {
    for (const Arguments& arguments :
         {Arguments{"--help"}, Arguments{"-h"}, Arguments{"run", "-h"}}) {
        HostCommandLine::Result result = HostCommandLine::Parse(arguments);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.options.help);
    }
}

}  // namespace
}  // namespace nimbo::host
