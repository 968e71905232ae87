/*
 * Tests process creation and waiting through CreateProcessW, WaitForSingleObject and
 * GetExitCodeProcess, driving a separate peer program whose behaviour is chosen by its arguments.
 * Command lines are built with JoinCommandLine and split with SplitCommandLine under Windows
 * quoting rules. The tests check that arguments, environment and working folder reach the child
 * without a shell, that time-outs and exit codes are reported, and that children are reaped even
 * when never waited on. They also check that failed starts give distinct error codes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Process.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

using namespace std::chrono_literals;

const std::u16string kPeer = nimbo::Utf8ToWide(NIMBO_TEST_PEER);

// Starts the peer with the given arguments (the peer's name is added in front).
bool StartPeer(const std::vector<std::u16string>& arguments, PROCESS_INFORMATION& started,
               void* environment = nullptr, DWORD flags = 0, LPCWSTR folder = nullptr) {
    std::vector<std::u16string> all{kPeer};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // JoinCommandLine quotes each argument so that splitting gives back the same list.
    // CreateProcessW gets line.data() because it takes a writable buffer.
    std::u16string line = nimbo::JoinCommandLine(all);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, environment, folder,
                          &startup, &started) != FALSE;
}

void CloseBoth(const PROCESS_INFORMATION& started) {
    EXPECT_TRUE(CloseHandle(started.hThread));
    EXPECT_TRUE(CloseHandle(started.hProcess));
}

// True once the process id is gone entirely: ended and reaped.
bool IsGoneWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Signal 0 only probes. It fails with ESRCH once no process, not even an unreaped zombie,
    // holds the id, while any other error, such as EPERM, means the id still exists.
    while (::kill(pid, 0) == 0 || errno != ESRCH) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::string> SplitAtZeros(const std::string& bytes) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Only parts ended by a zero are kept: "a\0b\0" gives {"a","b"}, and any bytes after the last
    // zero are dropped.
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(bytes.substr(start, end - start));
    }
    return parts;
}

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    struct Case {
        std::u16string line;
        std::vector<std::u16string> expected;
    };
    // After the program's name, 2n backslashes before a quote give n backslashes and the quote
    // toggles quoting. 2n+1 backslashes give n backslashes and a literal quote, and other
    // backslashes stay as written, so a\\"b c" gives a\b c. Inside quotes a doubled quote gives
    // one literal quote, and an unclosed quote runs to the end.
    const Case cases[] = {
        {u"", {}},
        {u"prog", {u"prog"}},
        {u"prog  a\tb  ", {u"prog", u"a", u"b"}},
        {u"\"C:\\my apps\\prog\" /tp:15 /v:name", {u"C:\\my apps\\prog", u"/tp:15", u"/v:name"}},
        // The program's name takes backslashes and quotes literally.
        {u"C:\\dir\\\"x y", {u"C:\\dir\\\"x", u"y"}},
        {u"p \"a b\" c", {u"p", u"a b", u"c"}},
        {u"p a\"b c\"d", {u"p", u"ab cd"}},
        {u"p \"\"", {u"p", u""}},
        {u"p \\\"x\\\"", {u"p", u"\"x\""}},
        {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        {u"p a\\b\\\\c", {u"p", u"a\\b\\\\c"}},
        {u"p \"tail\\\\\"", {u"p", u"tail\\"}},
        {u"p \"say \"\"hi\"\"\"", {u"p", u"say \"hi\""}},
        {u"p \"unclosed arg", {u"p", u"unclosed arg"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nimbo::SplitCommandLine(c.line), c.expected) << nimbo::WideToUtf8(c.line);
    }
}

TEST(SplitCommandLine, UndoesJoin) {
    // Empty arguments, trailing backslashes, quotes and shell characters each need quoting or
    // escaping to survive the round trip.
    const std::vector<std::vector<std::u16string>> vectors = {
        {u"/opt/my apps/prog", u"", u"a b", u"tab\there", u"say \"hi\""},
        {u"p", u"dir with\\", u"a\\\"b", u"\\\\server\\share", u"trailing\\\\"},
        {u"p", u"中文", u"a;b", u"$(touch x)", u"'single'"},
    };
    for (const auto& arguments : vectors) {
        EXPECT_EQ(nimbo::SplitCommandLine(nimbo::JoinCommandLine(arguments)), arguments);
    }
}

TEST(CreateProcess, PassesArgumentsEnvironmentAndFolderWithoutAShell) {
    nimbo::test::Watchdog watchdog(20s, "process with arguments");
    nimbo::test::TempDir folder;
    const std::string report = (folder.Path() / "report").string();
    const std::vector<std::u16string> arguments = {u"--report",  nimbo::Utf8ToWide(report),
                                                   u"two words", u"say \"hi\"",
                                                   u"中文",      u"a;b",
                                                   u"$HOME",     u"",
                                                   u"end\\"};
    // The s suffix keeps the embedded zeros. Each entry ends in a zero, the one from c_str()
    // closes the block, and CREATE_UNICODE_ENVIRONMENT marks the block as UTF-16.
    const std::u16string environment = u"NIMBO_PEER_VALUE=值 one\0OTHER=x\0"s;
    const std::u16string where = nimbo::Utf8ToWide(folder.Str());
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartPeer(arguments, started, const_cast<char16_t*>(environment.c_str()),
                          CREATE_UNICODE_ENVIRONMENT, where.c_str()));
    // The main thread's id is the process id, so the two reported ids are equal.
    EXPECT_EQ(started.dwThreadId, started.dwProcessId);
    ASSERT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    CloseBoth(started);

    // The peer's report holds, zero-terminated, its working folder, the value of NIMBO_PEER_VALUE,
    // its own name and then each argument. "$HOME" and "a;b" arriving unchanged show that no shell
    // expanded them.
    std::vector<std::string> expected = {folder.Str(), "值 one", NIMBO_TEST_PEER};
    for (const std::u16string& argument : arguments) {
        expected.push_back(nimbo::WideToUtf8(argument));
    }
    EXPECT_EQ(SplitAtZeros(nimbo::test::ReadFileBytes(report)), expected);
}

TEST(CreateProcess, WaitsWithATimeOutAndGivesTheExitCode) {
    nimbo::test::Watchdog watchdog(20s, "waiting for a process");
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartPeer({u"--exit", u"7", u"300"}, started));
    DWORD exitCode = 0;
    // Both a zero wait and a wait of 20 time out while the peer is still running, and the exit
    // code reads STILL_ACTIVE until it ends.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);

    // The thread handle is signalled with its process; it has no exit code of its own.
    EXPECT_EQ(WaitForSingleObject(started.hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_FALSE(GetExitCodeProcess(started.hThread, &exitCode));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseBoth(started);
    // Once the wait has seen the process end and both handles are closed, the id must already be
    // reaped, so no delay is given.
    EXPECT_TRUE(IsGoneWithin(static_cast<pid_t>(started.dwProcessId), 0ms));
}

TEST(CreateProcess, ReapsAChildWhoseHandlesAreClosedUnwaited) {
    nimbo::test::Watchdog watchdog(20s, "reaping unwaited children");
    PROCESS_INFORMATION running{};
    ASSERT_TRUE(StartPeer({u"--exit", u"0", u"200"}, running));
    PROCESS_INFORMATION ended{};
    ASSERT_TRUE(StartPeer({u"--exit", u"0", u"0"}, ended));
    // The pause lets the second child end first, so one child's handles are closed while it runs
    // and the other's after it has ended unwaited.
    std::this_thread::sleep_for(100ms);
    CloseBoth(running);
    CloseBoth(ended);
    EXPECT_TRUE(IsGoneWithin(static_cast<pid_t>(ended.dwProcessId), 5s));
    EXPECT_TRUE(IsGoneWithin(static_cast<pid_t>(running.dwProcessId), 5s));
}

TEST(CreateProcess, ReportsWhyAProgramCannotStart) {
    nimbo::test::TempDir folder;
    const std::string plainFile = (folder.Path() / "not-a-program").string();
    nimbo::test::WriteFileBytes(plainFile, "text");
    const std::string scriptless = (folder.Path() / "no-format").string();
    // This file is given execute permission below, so it gets past the access check and fails on
    // its unknown format instead, unlike plainFile.
    nimbo::test::WriteFileBytes(scriptless, "\x01\x02\x03 not a program");
    ::chmod(scriptless.c_str(), 0700);
    struct Case {
        std::string line;
        const char16_t* folder;
        DWORD error;
    };
    // A missing path and a bare name found nowhere give the same error, and a missing working
    // folder fails the start even for the peer, which would otherwise run.
    const Case cases[] = {
        {(folder.Path() / "missing").string() + " x", nullptr, ERROR_FILE_NOT_FOUND},
        {"nimbo-no-such-program-anywhere", nullptr, ERROR_FILE_NOT_FOUND},
        {plainFile, nullptr, ERROR_ACCESS_DENIED},
        {scriptless, nullptr, ERROR_BAD_EXE_FORMAT},
        {NIMBO_TEST_PEER, u"/nonexistent-folder", ERROR_DIRECTORY},
        {"", nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        std::u16string line = nimbo::Utf8ToWide(c.line);
        STARTUPINFOW startup{};
        PROCESS_INFORMATION started{};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    c.folder, &startup, &started))
            << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
    }
}

TEST(CreateProcess, OnlyProcessHandlesCanBeWaitedOn) {
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Neither a file-mapping handle nor an arbitrary value is a process, so each wait fails with
    // ERROR_INVALID_HANDLE.
    for (const HANDLE handle : {mapping, reinterpret_cast<HANDLE>(0x7FFFFFFC)}) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(CloseHandle(mapping));
}

}  // namespace
