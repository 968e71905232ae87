/*
 * Maps Win32 process calls onto POSIX. This process's command line is read once from
 * /proc/self/cmdline and joined with Windows quoting, and SplitCommandLine parses a line by the
 * same rules in reverse. CreateProcessW splits its command line, builds argument and environment
 * vectors, and starts the program with posix_spawn. Each child gets one ChildProcess, shared by a
 * process handle and a thread handle in HandleTable, and GetExitCodeProcess reads its exit code
 * through the process handle.
 */
#include "nimbo/Process.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>

#include "ChildProcess.h"
#include "ChildProcessHandle.h"
#include "HandleTable.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

extern char** environ;

using nimbo::detail::ChildProcess;
using nimbo::detail::ChildProcessHandle;
using nimbo::detail::HandleTable;

namespace {

std::vector<std::u16string> ReadArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    std::vector<std::u16string> arguments;
    size_t start = 0;
    // Arguments are separated by zero bytes: app, zero, -v, zero gives app and -v, and the final
    // zero adds no empty argument; an unreadable file gives no arguments.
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
    // An empty argument needs quotes, or it would vanish from the joined line.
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
    // The lambda runs once, on first use, even when several threads call at once; the object it
    // makes is never freed.
    static const CommandLine* const commandLine = [] {
        auto* read = new CommandLine{ReadArguments(), {}};
        read->text = nimbo::JoinCommandLine(read->arguments);
        return read;
    }();
    return *commandLine;
}

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// The program's name: to the next '"' when quoted, else to the first blank; no escapes.
size_t SplitProgramName(std::u16string_view line, std::vector<std::u16string>& arguments) {
    size_t end = 0;
    // The line must not be empty, since front() is read; SplitCommandLine checks this first.
    // Example: the line "C:\a b\x.exe" -v gives the program C:\a b\x.exe and returns the position
    // after the closing quote; with no closing quote, the rest of the line is the name.
    if (line.front() == u'"') {
        end = line.find(u'"', 1);
        end = end == std::u16string_view::npos ? line.size() : end;
        arguments.emplace_back(line.substr(1, end - 1));
        return std::min(line.size(), end + 1);
    }
    while (end < line.size() && !IsBlank(line[end])) {
        ++end;
    }
    arguments.emplace_back(line.substr(0, end));
    // A leading blank leaves the name empty and the position at 0.
    return end;
}

// Reads one argument from position; gives the position after it.
size_t SplitArgument(std::u16string_view line, size_t position, std::u16string& argument) {
    bool quoted = false;
    size_t backslashes = 0;
    for (; position < line.size(); ++position) {
        const char16_t unit = line[position];
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        // An even count of 2n backslashes before a quote gives n backslashes, and the quote opens
        // or closes quoting. An odd count of 2n+1 gives n backslashes and a literal quote. Inside
        // quotes, a doubled quote gives one literal quote. Example: a\\"b c" gives a\b c.
        if (unit == u'"') {
            argument.append(backslashes / 2, u'\\');
            const bool escaped = backslashes % 2 == 1;
            backslashes = 0;
            if (escaped) {
                argument.push_back(u'"');
            } else if (quoted && position + 1 < line.size() && line[position + 1] == u'"') {
                argument.push_back(u'"');
                ++position;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        argument.append(backslashes, u'\\');
        backslashes = 0;
        if (IsBlank(unit) && !quoted) {
            break;
        }
        argument.push_back(unit);
    }
    // Backslashes that are not followed by a quote are kept as they are, including when the line
    // ends right after them.
    argument.append(backslashes, u'\\');
    return position;
}

// Owns the argument or environment texts of a new process and the pointer vector to them.
class TextVector {
public:
    void Add(std::string text) { m_texts.push_back(std::move(text)); }
    bool Empty() const { return m_texts.empty(); }
    // The pointers are rebuilt on each call and stay valid only while m_texts is unchanged; the
    // list ends in the null pointer that exec expects.
    char* const* Pointers() {
        m_pointers.clear();
        for (std::string& text : m_texts) {
            m_pointers.push_back(text.data());
        }
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

// "name=value" texts, each ending in a zero, the block ending in an empty one.
template <typename Unit>
TextVector EnvironmentBlock(const Unit* block) {
    TextVector environment;
    // The block ends at its first empty entry: A=1, zero, B=2, zero, zero gives two variables. A
    // block of 16-bit units is converted to UTF-8 first.
    for (const Unit* entry = block; *entry != 0;) {
        const std::basic_string_view<Unit> text(entry);
        if constexpr (sizeof(Unit) == sizeof(char16_t)) {
            environment.Add(nimbo::WideToUtf8(text));
        } else {
            environment.Add(std::string(text));
        }
        entry += text.size() + 1;
    }
    return environment;
}

DWORD SpawnErrorOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            // Every other error, ENOENT among them, is reported as a missing file.
            return ERROR_FILE_NOT_FOUND;
    }
}

bool IsFolder(LPCWSTR path) {
    struct stat status {};
    return ::stat(nimbo::WideToUtf8(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The spawn attributes and file actions of a new process, released at the end of the scope.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawnattr_init(&m_attributes);
        ::posix_spawn_file_actions_init(&m_actions);
        // A fresh program starts with no signal blocked and SIGPIPE at its default action,
        // whatever this process's threads chose.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // The change of folder happens in the child before the program starts;
    // posix_spawn_file_actions_addchdir_np is a glibc extension.
    void ChangeFolder(const std::string& folder) {
        ::posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str());
    }
    // 0 or the error number.
    int Spawn(const std::string& program, char* const* arguments, char* const* environment,
              pid_t* pid) const {
        // A name with no slash is searched along PATH by posix_spawnp, and a name with a slash is
        // used as a path. Both calls return the error number instead of setting errno.
        const bool searchPath = program.find('/') == std::string::npos;
        return searchPath ? ::posix_spawnp(pid, program.c_str(), &m_actions, &m_attributes,
                                           arguments, environment)
                          : ::posix_spawn(pid, program.c_str(), &m_actions, &m_attributes,
                                          arguments, environment);
    }

private:
    posix_spawnattr_t m_attributes{};
    posix_spawn_file_actions_t m_actions{};
};

}  // namespace

LPWSTR GetCommandLineW() {
    // Win32 hands out a writable pointer; callers may not write through it.
    return const_cast<LPWSTR>(ProcessCommandLine().text.c_str());
}

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags, void* environment,
                    LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
    std::vector<std::u16string> split =
        nimbo::SplitCommandLine(commandLine != nullptr ? commandLine : u"");
    const bool hasApplication = applicationName != nullptr && applicationName[0] != u'\0';
    // Without an application name, the first argument must be the program; an empty line, or one
    // that starts with a blank, leaves that argument empty and fails.
    if (startupInfo == nullptr || processInformation == nullptr ||
        (!hasApplication && (split.empty() || split.front().empty()))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (currentDirectory != nullptr && !IsFolder(currentDirectory)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // When an application name is given, that program is run, while argv still comes from the
    // command line, whose first word becomes argv[0].
    const std::string program = nimbo::WideToUtf8(hasApplication ? applicationName : split[0]);
    TextVector arguments;
    for (const std::u16string& argument : split) {
        arguments.Add(nimbo::WideToUtf8(argument));
    }
    // An empty command line with an application name gives argv = {program}, so the child always
    // has an argv[0].
    if (arguments.Empty()) {
        arguments.Add(program);
    }
    TextVector variables;
    // CREATE_UNICODE_ENVIRONMENT is the only creation flag read, and it chooses between 16-bit and
    // 8-bit entries; with no block, the child inherits environ.
    if (environment != nullptr) {
        variables = (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0
                        ? EnvironmentBlock(static_cast<const char16_t*>(environment))
                        : EnvironmentBlock(static_cast<const char*>(environment));
    }
    SpawnSettings settings;
    if (currentDirectory != nullptr) {
        settings.ChangeFolder(nimbo::WideToUtf8(currentDirectory));
    }
    pid_t pid = 0;
    const int error = settings.Spawn(program, arguments.Pointers(),
                                     environment != nullptr ? variables.Pointers() : environ, &pid);
    if (error != 0) {
        SetLastError(SpawnErrorOf(error));
        return FALSE;
    }
    auto child = std::make_shared<ChildProcess>(pid);
    auto& handles = HandleTable::Instance();
    // Both handles share one ChildProcess, and the reported thread id is the pid as well.
    processInformation->hProcess = handles.Add(std::make_shared<ChildProcessHandle>(child, false));
    processInformation->hThread = handles.Add(std::make_shared<ChildProcessHandle>(child, true));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    const auto handle = HandleTable::Instance().FindKind<ChildProcessHandle>(process);
    // A thread handle is refused; a child that has not yet ended has no exit code and reports
    // STILL_ACTIVE.
    if (!handle || handle->IsThread() || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = handle->Child().ExitCode().value_or(STILL_ACTIVE);
    return TRUE;
}

namespace nimbo {

std::vector<std::u16string> GetCommandLineArguments() {
    return ProcessCommandLine().arguments;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
    std::u16string line;
    for (const std::u16string& argument : arguments) {
        // Arguments are separated by one space. Example: app, a b and an empty argument join as
        // app "a b" "".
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

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
    std::vector<std::u16string> arguments;
    if (commandLine.empty()) {
        return arguments;
    }
    // Blanks between arguments are skipped, and trailing blanks end the loop without adding an
    // empty argument.
    size_t position = SplitProgramName(commandLine, arguments);
    for (;;) {
        while (position < commandLine.size() && IsBlank(commandLine[position])) {
            ++position;
        }
        if (position >= commandLine.size()) {
            return arguments;
        }
        std::u16string argument;
        position = SplitArgument(commandLine, position, argument);
        arguments.push_back(std::move(argument));
    }
}

}  // namespace nimbo
