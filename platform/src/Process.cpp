#include "nimbo/Process.h"

#include <fstream>
#include <iterator>

#include "nimbo/Strings.h"

namespace {

std::vector<std::u16string> ReadArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    std::vector<std::u16string> arguments;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\0', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        arguments.push_back(
            nimbo::Utf8ToWide(std::string_view(contents).substr(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

bool NeedsQuotes(const std::u16string& argument) {
    return argument.empty() || argument.find_first_of(u" \t\"") != std::u16string::npos;
}

void AppendQuoted(const std::u16string& argument, std::u16string& line) {
    line.push_back(u'"');
    size_t backslashes = 0;
    for (const char16_t unit : argument) {
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote.
        line.append(unit == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        line.push_back(unit);
    }
    line.append(backslashes * 2, u'\\');
    line.push_back(u'"');
}

struct CommandLine {
    std::vector<std::u16string> arguments;
    std::u16string text;
};

// Built once and never destroyed, so that the text outlives every caller, exit handlers included.
const CommandLine& ProcessCommandLine() {
    static const CommandLine* const commandLine = [] {
        auto* read = new CommandLine{ReadArguments(), {}};
        read->text = nimbo::JoinCommandLine(read->arguments);
        return read;
    }();
    return *commandLine;
}

}  // namespace

LPWSTR GetCommandLineW() {
    // Win32 hands out a writable pointer; callers may not write through it.
    return const_cast<LPWSTR>(ProcessCommandLine().text.c_str());
}

namespace nimbo {

std::vector<std::u16string> GetCommandLineArguments() {
    return ProcessCommandLine().arguments;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
    std::u16string line;
    for (const std::u16string& argument : arguments) {
        if (!line.empty()) {
            line.push_back(u' ');
        }
        if (NeedsQuotes(argument)) {
            AppendQuoted(argument, line);
        } else {
            line += argument;
        }
    }
    return line;
}

}  // namespace nimbo
