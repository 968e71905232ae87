/*
 * Parses the host command line in one pass. A lone record-copy request is recognised before
 * anything else. Otherwise each argument is a flag, an option taking the next argument as its
 * value, the command word, or one of the command's own arguments; "--" hands the remainder to the
 * browser untouched. Checks that depend on the whole line come after the loop: a command was
 * given, options belong to their command, and enough arguments are present. Each error returns at
 * once with ok false.
 */
#include "HostCommandLine.h"

#include <charconv>
#include <string_view>

#include "RecordCopyCommand.h"

namespace nimbo::host {

namespace {

using Result = HostCommandLine::Result;

// The options stay default on failure; only the error carries meaning.
Result Failure(std::string error) {
    return Result{false, {}, std::move(error)};
}

std::optional<uint32_t> ParseSeconds(std::string_view text) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Zero is allowed. The limit keeps seconds times 1000 within a timer period: 2,147,483 × 1000
    // = 2,147,483,000, which is no more than 0x7FFFFFFF (2,147,483,647).
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > HostCommandLine::kMaxSeconds) {
        return std::nullopt;
    }
    return value;
}

// The option's slot in the options, or null when the name is not a path option.
std::optional<std::filesystem::path>* PathOption(HostOptions& options, std::string_view name) {
    // Returning the slot lets Parse test for a repeat and store the value in one place for all
    // four path options.
    if (name == "--appdata") {
        return &options.appData;
    }
    if (name == "--profile") {
        return &options.profile;
    }
    if (name == "--plugin") {
        return &options.plugin;
    }
    if (name == "--record") {
        return &options.record;
    }
    return nullptr;
}

// The commands and how many arguments of their own each takes at most.
std::optional<size_t> CommandArgumentCount(std::string_view command) {
    // The counts are maxima. nullopt marks an unknown command, which is how the first bare word is
    // rejected.
    if (command == "run" || command == "status" || command == "accounts" || command == "logout") {
        return 0;
    }
    if (command == "login" || command == "restore" || command == "gallery" || command == "drive") {
        return 1;
    }
    if (command == "backup") {
        return 4;
    }
    if (command == "encrypt" || command == "decrypt") {
        return 2;
    }
    return std::nullopt;
}

// The fewest arguments a command takes.
size_t CommandArgumentMinimum(std::string_view command) {
    // The dereference assumes a known command, which holds because Parse only stores a command
    // after CommandArgumentCount accepted it. Only backup has a minimum below its maximum: zero to
    // four categories.
    return command == "backup" ? 0 : *CommandArgumentCount(command);
}

const char* CommandArgumentNames(std::string_view command) {
    if (command == "restore") {
        return "CATEGORY";
    }
    if (command == "gallery") {
        return "DIR";
    }
    if (command == "drive") {
        return "SCRIPT";
    }
    // Commands whose minimum is zero never reach this, so the fallback serves login, encrypt and
    // decrypt.
    return command == "login" ? "USER" : "CONTEXT TEXT";
}

bool IsCategory(std::string_view name) {
    return name == "favorites" || name == "options" || name == "passwords" || name == "reminders";
}

}  // namespace

Result HostCommandLine::Parse(const std::vector<std::string>& arguments) {
    HostOptions options;
    // The whole list is matched first, so the browser's request bypasses the normal option and
    // command checks.
    if (std::string folder; RecordCopyCommand::Matches(arguments, &folder)) {
        options.command = RecordCopyCommand::kRequest;
        options.recordCopyFolder = folder;
        return {true, options, {}};
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // Everything after "--" is copied as it is, even words that look like options or
            // commands.
            options.browserArguments.assign(arguments.begin() + i + 1, arguments.end());
            break;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--forget") {
            options.forget = true;
            continue;
        }
        // A lone "-" is not an option and is taken as a command or argument word. Anything longer
        // that starts with '-' must be a known option.
        const bool isOption = argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (options.command.empty()) {
                if (!CommandArgumentCount(argument)) {
                    return Failure("unknown command '" + argument + "'");
                }
                options.command = argument;
                continue;
            }
            // For "login alice bob", "bob" finds one argument already stored against login's
            // maximum of 1 and is refused.
            if (options.commandArguments.size() >= *CommandArgumentCount(options.command)) {
                return Failure("unexpected argument '" + argument + "' for " + options.command);
            }
            // Categories are checked as they arrive: the one for restore and each of up to four
            // for backup.
            if ((options.command == "backup" || options.command == "restore") &&
                !IsCategory(argument)) {
                return Failure("unknown category '" + argument +
                               "' (favorites, options, passwords or reminders)");
            }
            options.commandArguments.push_back(argument);
            continue;
        }
        auto* path = PathOption(options, argument);
        if (!path && argument != "--seconds" && argument != "--answer" && argument != "--display") {
            return Failure("unknown option " + argument);
        }
        // An option at the end of the line has no value, and an empty next argument is refused as
        // a value.
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            return Failure("option " + argument + " needs a value");
        }
        // The pre-increment consumes the value so that the loop does not read it again as a
        // command or option.
        const std::string& value = arguments[++i];
        if (path) {
            // A repeated path option is refused rather than overwritten.
            if (*path) {
                return Failure("option " + argument + " given twice");
            }
            *path = std::filesystem::path(value);
            continue;
        }
        if (argument == "--display") {
            nimbo::DisplayKind kind{};
            if (options.display) {
                return Failure("option --display given twice");
            }
            // Besides unknown names, a result of None is refused, so --display always names a
            // display.
            if (!nimbo::ParseDisplayKind(value, kind) || kind == nimbo::DisplayKind::None) {
                return Failure("--display needs headless or x11, not '" + value + "'");
            }
            options.display = kind;
            continue;
        }
        if (argument == "--answer") {
            if (options.answer) {
                return Failure("option --answer given twice");
            }
            nimbo::MessageBoxAnswer answer{};
            if (!nimbo::ParseMessageBoxAnswer(value, answer)) {
                return Failure("--answer needs yes or no, not '" + value + "'");
            }
            options.answer = answer;
            continue;
        }
        // Only --seconds can reach this point: path options, --display and --answer have each
        // continued or returned above.
        if (options.seconds) {
            return Failure("option --seconds given twice");
        }
        options.seconds = ParseSeconds(value);
        if (!options.seconds) {
            return Failure("--seconds needs a whole number from 0 to " +
                           std::to_string(kMaxSeconds) + ", not '" + value + "'");
        }
    }
    // With --help set, the command, its arguments and option placement are not checked, so
    // "nimbo-host --help" alone succeeds.
    if (options.help) {
        return Result{true, std::move(options), {}};
    }
    if (options.command.empty()) {
        return Failure("no command given");
    }
    // This is checked after the loop because --seconds may stand before the command word.
    if (options.seconds && options.command != "run") {
        return Failure("--seconds belongs to the run command");
    }
    if (options.forget && options.command != "logout") {
        return Failure("--forget belongs to the logout command");
    }
    // backup passes with no categories. For "encrypt ctx", one argument falls short of the minimum
    // of 2 and gives "encrypt needs CONTEXT TEXT".
    if (options.commandArguments.size() < CommandArgumentMinimum(options.command)) {
        return Failure(options.command + " needs " + CommandArgumentNames(options.command));
    }
    return Result{true, std::move(options), {}};
}

std::string HostCommandLine::Usage() {
    return "usage: nimbo-host [--appdata DIR] [--profile DIR] [--plugin PATH] [--record FILE]\n"
           "                  [--answer yes|no] [--display headless|x11] COMMAND [ARGS]\n"
           "                  [-- BROWSER-ARGUMENTS...]\n"
           "commands:\n"
           "  run [--seconds N]   start the plug-in, serve, stop (after N seconds, or when\n"
           "                      interrupted)\n"
           "  status              start, let the automatic login finish, print the account and\n"
           "                      its state, stop\n"
           "  accounts            start, let the automatic login finish, list the saved accounts\n"
           "  login USER          log in with the password read from standard input\n"
           "  logout [--forget]   log the account out (it no longer logs in automatically);\n"
           "                      --forget also forgets its cookies and ends their session\n"
           "  encrypt CONTEXT TEXT  print the tagged text under the account's key\n"
           "  decrypt CONTEXT TEXT  print the plain text\n"
           "  backup [CATEGORY...]  back up the profile's data (all four without arguments)\n"
           "  restore CATEGORY    restore one category into the profile\n"
           "                      CATEGORY: favorites, options, passwords, reminders\n"
           "  gallery DIR         save every plug-in window with sample content as\n"
           "                      DIR/<window>.png (on the headless display unless told)\n"
           "  drive SCRIPT        start, and drive the plug-in's windows with the steps of\n"
           "                      SCRIPT, one a line (on the headless display unless told):\n"
           "                      show login|enrol [ACCOUNT], type CONTROL TEXT,\n"
           "                      click CONTROL,\n"
           "                      key Tab|Enter|Backspace|Escape|Up|Down,\n"
           "                      wait EVENT [SECONDS], shot FILE\n"
           "  /tp:15 /v:FOLDER    (the plug-in's record-copy request, alone on the line) copy\n"
           "                      the profile's records into the account folder FOLDER\n"
           "options:\n"
           "  --appdata DIR       the application-data folder for this run (sets NIMBO_APPDATA)\n"
           "  --profile DIR       the replacement browser's profile folder\n"
           "  --plugin PATH       the plug-in module (default: libDovezIduve3.so next to\n"
           "                      nimbo-host)\n"
           "  --record FILE       write every call the plug-in made to the host, one a line:\n"
           "                      table<TAB>offset<TAB>arguments<TAB>result\n"
           "  --answer yes|no     how the plug-in's questions are answered while no window\n"
           "                      shows them (default: NIMBO_MESSAGEBOX_ANSWER, else no)\n"
           "  --display headless|x11  where the plug-in's windows go (default: NIMBO_DISPLAY,\n"
           "                      else no windows)\n"
           "  -- ARGS             kept on the process command line as the browser's own\n"
           "                      arguments, otherwise ignored\n";
}

}  // namespace nimbo::host
