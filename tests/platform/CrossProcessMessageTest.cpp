/*
 * Tests window messaging between processes. A peer program opens a window with a title unique to
 * the run, and this process finds it, posts and sends to it, shares named memory blocks with it
 * and checks what fails once it ends. Each process's messages arrive over a Unix socket at the
 * path SocketOf gives. Two tests work at that level: one plants a socket nobody listens on and
 * expects a window search to remove it, and one, as root, has a peer running as another user write
 * a raw request frame. PeerProcess ties the peer's lifetime to each test.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "../../platform/src/WindowWire.h"
#include "MessageTestSupport.h"
#include "PeerMessages.h"
#include "Watchdog.h"
#include "nimbo/Message.h"
#include "nimbo/Process.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

using namespace std::chrono_literals;
using namespace nimbo::test;
using Clock = std::chrono::steady_clock;

// The process id and a counter keep each text distinct across concurrent test processes and across
// calls within one process.
std::string UniqueText(const std::string& what) {
    static std::atomic<int> serial{0};
    return "NimboPeer-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

std::filesystem::path SocketOf(DWORD pid) {
    // XDG_RUNTIME_DIR is used only when it is an absolute path. Otherwise the folder is one per
    // effective user under /tmp, and each socket is named after its process id.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path folder =
        runtime != nullptr && runtime[0] == '/'
            ? std::filesystem::path(runtime) / "nimbo"
            : std::filesystem::path("/tmp/nimbo-" + std::to_string(::geteuid()));
    return folder / (std::to_string(pid) + ".sock");
}

// The test peer running a window with a title of its own; closed and awaited at the end.
class PeerProcess {
public:
    // Starts the peer with its own title and polls FindWindowW every 5ms for up to 10 seconds. If
    // the start or the search fails, Window() stays null, and each test asserts on that before
    // going further.
    PeerProcess() : m_title(nimbo::Utf8ToWide(UniqueText("window"))) {
        std::u16string line =
            nimbo::JoinCommandLine({nimbo::Utf8ToWide(NIMBO_TEST_PEER), u"--window", m_title});
        STARTUPINFOW startup{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &m_process) == FALSE) {
            return;
        }
        const auto deadline = Clock::now() + 10s;
        while ((m_window = FindWindowW(nullptr, m_title.c_str())) == nullptr &&
               Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }
    ~PeerProcess() {
        // A null process handle means the start failed, so there is nothing to close or wait for.
        if (m_process.hProcess == nullptr) {
            return;
        }
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        // The peer gets five seconds to end after WM_CLOSE. After that it is killed and then
        // awaited, so it has ended before its handles are closed.
        if (WaitForSingleObject(m_process.hProcess, 5000) != WAIT_OBJECT_0) {
            ::kill(static_cast<pid_t>(m_process.dwProcessId), SIGKILL);
            WaitForSingleObject(m_process.hProcess, INFINITE);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    HWND Window() const { return m_window; }
    const std::u16string& Title() const { return m_title; }
    DWORD Pid() const { return m_process.dwProcessId; }
    // Closes the window and gives the exit code once the process has ended.
    std::optional<DWORD> Close() {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        return ExitCode();
    }
    // Waits up to ten seconds, and gives nullopt if the process has not ended by then or its code
    // cannot be read.
    std::optional<DWORD> ExitCode() {
        DWORD code = 0;
        if (WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_process.hProcess, &code)) {
            return std::nullopt;
        }
        return code;
    }

private:
    std::u16string m_title;
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

// Shifts a handle's value to form one that was never made, for lookups that must fail.
HWND Offset(HWND hwnd, intptr_t by) {
    return reinterpret_cast<HWND>(reinterpret_cast<intptr_t>(hwnd) + by);
}

TEST(CrossProcessWindows, FindsAWindowOfAnotherProcessByTitle) {
    Watchdog watchdog(20s, "finding a window of another process");
    PeerProcess peer;
    ASSERT_NE(peer.Window(), nullptr);
    DWORD pid = 0;
    // The peer's window belongs to its main thread, whose id is the process id.
    EXPECT_EQ(GetWindowThreadProcessId(peer.Window(), &pid), peer.Pid());
    EXPECT_EQ(pid, peer.Pid());
    EXPECT_TRUE(IsWindow(peer.Window()));
    EXPECT_EQ(FindWindowW(kPeerClass, peer.Title().c_str()), peer.Window());
    EXPECT_EQ(FindWindowW(u"nimbotestpeer", nullptr) != nullptr, true);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", peer.Title().c_str()), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, (peer.Title() + u"x").c_str()), nullptr);

    // A window of this process with the same title is found first.
    RunOnFreshThread([&] {
        const MessageHandler handler = [](HWND, UINT, WPARAM, LPARAM) { return std::nullopt; };
        const HWND own = CreateHandlerWindow(&handler, nullptr, peer.Title().c_str());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(FindWindowW(nullptr, peer.Title().c_str()), own);
        DestroyWindow(own);
    });
}

TEST(CrossProcessWindows, PostsAndSendsBothWays) {
    Watchdog watchdog(20s, "posting and sending across processes");
    PeerProcess peer;
    ASSERT_NE(peer.Window(), nullptr);
    RunOnFreshThread([&] {
        std::optional<std::pair<WPARAM, LPARAM>> posted;
        const MessageHandler handler = [&](HWND, UINT message, WPARAM wParam,
                                           LPARAM lParam) -> std::optional<LRESULT> {
            if (message == kPeerAsk) {
                return static_cast<LRESULT>(wParam) * 10;
            }
            if (message == kPeerPosted) {
                posted.emplace(wParam, lParam);
                return 0;
            }
            return std::nullopt;
        };
        const HWND own = CreateHandlerWindow(&handler);
        ASSERT_NE(own, nullptr);
        const auto ownValue = reinterpret_cast<LPARAM>(own);

        EXPECT_EQ(SendMessageW(peer.Window(), kPeerEcho, 20, 2), 42);
        // The peer sends back while this thread waits for it: served meanwhile, no deadlock.
        EXPECT_EQ(SendMessageW(peer.Window(), kPeerCallBack, 5, ownValue), 51);
        EXPECT_FALSE(posted);

        ASSERT_TRUE(PostMessageW(peer.Window(), kPeerPostBack, 7, ownValue));
        MSG msg;
        // The peer's post lands in this thread's queue, so the loop pumps messages until the
        // handler records it. If GetMessageW returns 0 or -1 first, the loop ends and the
        // assertion below fails.
        while (!posted && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->first, 7u);
        EXPECT_EQ(posted->second, static_cast<LPARAM>(peer.Pid()));
        DestroyWindow(own);
    });
}

TEST(CrossProcessWindows, FailsForWindowsAndProcessesThatAreGone) {
    Watchdog watchdog(20s, "windows of ended processes");
    PeerProcess peer;
    ASSERT_NE(peer.Window(), nullptr);
    const HWND neverMade = Offset(peer.Window(), 1000);
    EXPECT_FALSE(IsWindow(neverMade));
    EXPECT_FALSE(PostMessageW(neverMade, kPeerEcho, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessageW(neverMade, kPeerEcho, 1, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // The peer ends while the send waits for it.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(peer.Window(), kPeerExitNow, 3, 0), 0);
    // A send whose window vanishes before replying gives 0 and ERROR_INVALID_WINDOW_HANDLE, the
    // same result as a handle never made.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The exit code matches the 3 sent in wParam.
    EXPECT_EQ(peer.ExitCode(), 3u);

    const HWND gone = peer.Window();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessageW(gone, kPeerEcho, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessageW(gone, kPeerEcho, 1, 1), 0);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(gone, &pid), 0u);
    EXPECT_EQ(FindWindowW(nullptr, peer.Title().c_str()), nullptr);
}

TEST(CrossProcessWindows, SharedMemoryTravelsBetweenProcesses) {
    Watchdog watchdog(20s, "shared memory between processes");
    PeerProcess peer;
    ASSERT_NE(peer.Window(), nullptr);
    // Ids start from this process's id times ten, so blocks from concurrent test runs get
    // different names: process 1234 uses ids 12341, 12342 and 12343.
    const WPARAM firstId = GetCurrentProcessId() * 10 + 1;
    const auto nameOf = [](WPARAM id) {
        return nimbo::Utf8ToWide(kPeerBlockPrefix + std::to_string(id));
    };
    // The file under /dev/shm that backs a named block for this user, so the test can see when a
    // block is freed.
    const auto entryOf = [&](WPARAM id) {
        return std::filesystem::path("/dev/shm/nimbo-" + std::to_string(::geteuid()) + "-" +
                                     nimbo::WideToUtf8(nameOf(id)));
    };

    // Ours, answered in place by the peer.
    const HANDLE ours = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                           nameOf(firstId).c_str());
    ASSERT_NE(ours, nullptr);
    // The block is 8 bytes, two 32-bit words. This process puts 41 in the first, and the peer is
    // expected to write 42 into the second and reply 1.
    auto* words = static_cast<uint32_t*>(MapViewOfFile(ours, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(words, nullptr);
    words[0] = 41;
    EXPECT_EQ(SendMessageW(peer.Window(), kPeerAnswerInBlock, firstId, 0), 1);
    EXPECT_EQ(words[1], 42u);
    UnmapViewOfFile(words);
    CloseHandle(ours);

    // The peer's, read here and released when the peer is told we are done.
    const WPARAM secondId = firstId + 1;
    // The peer creates and keeps the block with 99 in its first word, and replies with its own
    // handle value, nonzero on success. That value is sent back later to have the handle closed.
    const LRESULT theirs = SendMessageW(peer.Window(), kPeerMakeBlock, secondId, 99);
    ASSERT_NE(theirs, 0);
    const HANDLE opened = OpenFileMappingW(FILE_MAP_READ, FALSE, nameOf(secondId).c_str());
    ASSERT_NE(opened, nullptr);
    const auto* seen = static_cast<const uint32_t*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[0], 99u);
    UnmapViewOfFile(seen);
    CloseHandle(opened);
    EXPECT_TRUE(std::filesystem::exists(entryOf(secondId)));
    EXPECT_EQ(SendMessageW(peer.Window(), kPeerCloseHandle, static_cast<WPARAM>(theirs), 0), TRUE);
    // The entry disappears once the peer closes its handle, since this process has already closed
    // its own.
    EXPECT_FALSE(std::filesystem::exists(entryOf(secondId)));

    // A block the peer still holds when it ends goes with it.
    const WPARAM thirdId = firstId + 2;
    ASSERT_NE(SendMessageW(peer.Window(), kPeerMakeBlock, thirdId, 1), 0);
    EXPECT_TRUE(std::filesystem::exists(entryOf(thirdId)));
    EXPECT_EQ(peer.Close(), 0u);
    EXPECT_FALSE(std::filesystem::exists(entryOf(thirdId)));
}

// Two lowercase digits per byte, high half first, so bytes 0x0A 0xFF become "0aff". The binary
// frame can then travel as a command-line argument.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

TEST(CrossProcessWindows, RefusesMessagesFromAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    Watchdog watchdog(20s, "a message from another user");
    constexpr UINT kProbe = WM_APP + 77;
    RunOnFreshThread([&] {
        int received = 0;
        const MessageHandler handler = [&](HWND, UINT message, WPARAM,
                                           LPARAM) -> std::optional<LRESULT> {
            // Counts only kProbe deliveries and replies 1 to them; other messages get the default
            // handling.
            received += message == kProbe ? 1 : 0;
            return message == kProbe ? std::optional<LRESULT>(1) : std::nullopt;
        };
        const HWND own = CreateHandlerWindow(&handler);
        ASSERT_NE(own, nullptr);
        // A raw Send request for this thread's own window, which the peer writes into this
        // process's socket, so the request comes from another process and user, not from a window
        // call here.
        nimbo::detail::WindowRequest request;
        request.kind = nimbo::detail::WindowRequestKind::Send;
        request.hwnd = reinterpret_cast<uintptr_t>(own);
        request.message = kProbe;
        const std::string frame(reinterpret_cast<const char*>(&request), sizeof(request));
        const std::string socketPath = SocketOf(GetCurrentProcessId()).string();

        struct Case {
            uid_t user;
            int expected;
        };
        // Root first, to show that the same request gets through from the same user.
        for (const Case c : {Case{0, 1}, Case{65534, 0}}) {
            // Comparing against the count taken before each case means each case sees only its own
            // delivery.
            const int before = received;
            // The peer acts as the user: a forked copy of this process may not.
            const pid_t child =
                SpawnPeer({"--send-as", std::to_string(c.user), socketPath, Hex(frame)});
            ASSERT_GT(child, 0);
            // Serve the send, if it comes, until the child is done.
            int status = 0;
            // The child's send waits until it is served, so this thread drains its queue and
            // briefly waits for input between checks on whether the child has ended.
            while (::waitpid(child, &status, WNOHANG) == 0) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    DispatchMessageW(&msg);
                }
                nimbo::WaitForQueueInput(5);
            }
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << " raw " << status;
            // An exit status of 2 or more means the peer could not take on the user, so the test
            // is skipped, not failed. Otherwise the status must equal the expected delivery count:
            // 1 for root, 0 for the other user.
            if (WEXITSTATUS(status) >= 2) {
                GTEST_SKIP() << "could not act as user " << c.user << ": " << WEXITSTATUS(status);
            }
            EXPECT_EQ(WEXITSTATUS(status), c.expected) << "user " << c.user;
            EXPECT_EQ(received - before, c.expected) << "user " << c.user;
        }
        DestroyWindow(own);
    });
}

TEST(CrossProcessWindows, RemovesSocketsOfEndedProcesses) {
    Watchdog watchdog(20s, "stale sockets");
    // A process id that is certainly free: a child that has ended and been reaped.
    std::u16string line =
        nimbo::JoinCommandLine({nimbo::Utf8ToWide(NIMBO_TEST_PEER), u"--exit", u"0", u"0"});
    STARTUPINFOW startup{};
    PROCESS_INFORMATION ended{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &ended));
    ASSERT_EQ(WaitForSingleObject(ended.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);

    // Make sure the folder exists, then leave a socket nobody listens on.
    RunOnFreshThread([] {
        const MessageHandler handler = [](HWND, UINT, WPARAM, LPARAM) { return std::nullopt; };
        DestroyWindow(CreateHandlerWindow(&handler));
    });
    const std::string stale = SocketOf(ended.dwProcessId).string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than sun_path keeps the zeroed last byte as a terminator.
    // Closing the descriptor afterwards leaves the socket file with no listener.
    std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(stale));

    // A search for a title no window has is expected to remove the stale socket along the way.
    EXPECT_EQ(FindWindowW(nullptr, nimbo::Utf8ToWide(UniqueText("nobody")).c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

}  // namespace
