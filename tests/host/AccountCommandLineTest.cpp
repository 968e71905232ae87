// The account commands' forms on the host's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostCommandLine.h"

namespace nimbo::host {
namespace {

using Arguments = std::vector<std::string>;

// Each case gives the whole argument list and what Parse must leave as the command and its own
// arguments. --appdata and --plugin, each with its value, are taken out wherever they stand,
// before or after the command, so only the positional words reach commandArguments.
TEST(AccountCommandLine, TakesEachCommandWithItsOwnArguments) {
    struct Case {
        Arguments arguments;
        std::string command;
        Arguments commandArguments;
    };
    const Case cases[] = {
        {{"status"}, "status", {}},
        {{"--appdata", "/tmp/a", "login", "reader@example.test"}, "login", {"reader@example.test"}},
        {{"logout", "--appdata", "/tmp/a"}, "logout", {}},
        {{"accounts"}, "accounts", {}},
        {{"encrypt", "notes", "a text"}, "encrypt", {"notes", "a text"}},
        {{"decrypt", "notes", "tagged", "--plugin", "/x/p.so"}, "decrypt", {"notes", "tagged"}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE prints the argument list with any failure, so a failing row of the table
        // can be told apart from the others.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const HostCommandLine::Result result = HostCommandLine::Parse(c.arguments);
        // ASSERT ends this case when parsing fails and prints the parser's error, so the fields
        // below are read only from a successful result.
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.options.command, c.command);
        EXPECT_EQ(result.options.commandArguments, c.commandArguments);
    }
}

TEST(AccountCommandLine, OnlyALogoutForgetsTheCookies) {
    // The flag is set only when --forget is given. With any other command, --forget is an error,
    // as the next test shows.
    EXPECT_TRUE(HostCommandLine::Parse({"logout", "--forget"}).options.forget);
    EXPECT_FALSE(HostCommandLine::Parse({"logout"}).options.forget);
}

TEST(AccountCommandLine, RefusesMissingAndExtraArguments) {
    struct Case {
        Arguments arguments;
        std::string error;
    };
    // Each case expects ok to be false and an exact error text. A missing positional names the
    // command's expected form, an extra one is quoted back, and an option of another command names
    // that command.
    const Case cases[] = {
        {{"login"}, "login needs USER"},
        {{"login", "a", "b"}, "unexpected argument 'b' for login"},
        {{"encrypt", "notes"}, "encrypt needs CONTEXT TEXT"},
        {{"status", "now"}, "unexpected argument 'now' for status"},
        {{"logout", "--seconds", "3"}, "--seconds belongs to the run command"},
        {{"login", "a", "--forget"}, "--forget belongs to the logout command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const HostCommandLine::Result result = HostCommandLine::Parse(c.arguments);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
}

}  // namespace
}  // namespace nimbo::host
