/*
 * Exercises named shared-memory blocks made with CreateFileMappingW, OpenFileMappingW and
 * MapViewOfFile, and checks the POSIX entry each name gets under /dev/shm, as EntryOf spells it.
 * The cross-process cases start the test peer program and wait for its exit code, under a
 * 20-second Watchdog. The creating handle owns the name and removes it when closed or when its
 * process exits normally; other handles and mapped views do not remove it. A second create under a
 * taken name opens the block at its first size. Bad names, sizes, protections, handles and view
 * requests fail with set error codes. A last test checks the FILETIME epoch.
 */
#include "nimbo/SharedMemory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "MessageTestSupport.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

using nimbo::test::SpawnPeer;
using nimbo::test::WaitForPeer;

// The pid keeps names apart across processes and the counter within one; for example the first
// call in pid 123 with "trip" gives NimboTest_trip_123_1.
std::u16string UniqueName(const std::string& what) {
    static int serial = 0;
    return nimbo::Utf8ToWide("NimboTest_" + what + "_" + std::to_string(::getpid()) + "_" +
                             std::to_string(++serial));
}

// The effective uid is part of the entry, keeping different users' blocks apart; uid 1000 and name
// N give /dev/shm/nimbo-1000-N.
std::filesystem::path EntryOf(const std::u16string& name) {
    return "/dev/shm/nimbo-" + std::to_string(::geteuid()) + "-" + nimbo::WideToUtf8(name);
}

// INVALID_HANDLE_VALUE asks for a block backed by no file; size travels as the low DWORD with a
// zero high part.
HANDLE CreateBlock(const std::u16string& name, DWORD size) {
    return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
}

TEST(SharedMemory, RoundTripBetweenProcesses) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "shared memory round trip");
    const std::u16string name = UniqueName("trip");
    const HANDLE block = CreateBlock(name, 64);
    ASSERT_NE(block, nullptr);
    // A fresh name leaves ERROR_SUCCESS, which tells it apart from opening a block that already
    // exists.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* words = static_cast<uint32_t*>(MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(words, nullptr);
    // The peer reads this word and must write one more than it into words[1].
    words[0] = 0x12345678;

    // The reader opens the block by name, answers in it and closes its own handle.
    EXPECT_EQ(WaitForPeer(SpawnPeer({"--answer-block", nimbo::WideToUtf8(name)})), 0);
    EXPECT_EQ(words[1], 0x12345679u);
    // The reader's exit took nothing away: the name belongs to its creator.
    EXPECT_TRUE(std::filesystem::exists(EntryOf(name)));

    EXPECT_TRUE(UnmapViewOfFile(words));
    EXPECT_TRUE(CloseHandle(block));
    // Unmapping the view is not enough; closing the creator's handle is what removes the entry.
    EXPECT_FALSE(std::filesystem::exists(EntryOf(name)));
}

// After the creator's close the name is gone, so OpenFileMappingW fails. The view already mapped
// keeps its memory until it is unmapped, and a second close of the same handle fails with
// ERROR_INVALID_HANDLE.
TEST(SharedMemory, CreatorCloseRemovesTheNameButNotTheView) {
    const std::u16string name = UniqueName("close");
    const HANDLE block = CreateBlock(name, 4096);
    ASSERT_NE(block, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "still here");
    ASSERT_TRUE(std::filesystem::exists(EntryOf(name)));

    EXPECT_TRUE(CloseHandle(block));
    EXPECT_FALSE(std::filesystem::exists(EntryOf(name)));
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(view, "still here");
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(CloseHandle(block));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SharedMemory, ExitRemovesTheBlocksTheProcessCreatedAndStillHolds) {
    // The blocks are made in a separate process, so that process's exit, not this test, has to run
    // the clean-up; both entries must be gone once it returns 0.
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "shared memory at exit");
    const std::u16string first = UniqueName("first");
    const std::u16string second = UniqueName("second");
    // The peer makes both and ends through exit(), holding them: the clean-up runs as a process
    // ends normally.
    EXPECT_EQ(WaitForPeer(SpawnPeer(
                  {"--make-blocks", nimbo::WideToUtf8(first), nimbo::WideToUtf8(second)})),
              0);
    EXPECT_FALSE(std::filesystem::exists(EntryOf(first)));
    EXPECT_FALSE(std::filesystem::exists(EntryOf(second)));
}

TEST(SharedMemory, AnExistingNameOpensItsBlock) {
    const std::u16string name = UniqueName("twice");
    const HANDLE first = CreateBlock(name, 64);
    ASSERT_NE(first, nullptr);
    auto* written = static_cast<uint32_t*>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(written, nullptr);
    written[15] = 42;

    // Asking for 1 MiB under a taken name opens the 64-byte block, with a handle of its own and
    // ERROR_ALREADY_EXISTS.
    const HANDLE second = CreateBlock(name, 1 << 20);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(second, first);
    // The block keeps the size it was made with.
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 65), nullptr);
    // Mapping exactly 64 bytes works and shows the word written through the first view, index 15
    // being the last of sixteen words.
    auto* read = static_cast<const uint32_t*>(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 64));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read[15], 42u);

    // Only the creator's handle owns the name.
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(std::filesystem::exists(EntryOf(name)));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(std::filesystem::exists(EntryOf(name)));
    EXPECT_TRUE(UnmapViewOfFile(read));
    EXPECT_TRUE(UnmapViewOfFile(written));
}

TEST(SharedMemory, RefusesUnusableRequests) {
    const std::u16string tooLong(300, u'x');
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect;
        DWORD size;
        std::u16string name;
        DWORD error;
    };
    const Case cases[] = {
        {"name with a slash", INVALID_HANDLE_VALUE, PAGE_READWRITE, 16, u"a/b", ERROR_INVALID_NAME},
        {"name too long", INVALID_HANDLE_VALUE, PAGE_READWRITE, 16, tooLong, ERROR_INVALID_NAME},
        {"no size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, UniqueName("empty"),
         ERROR_INVALID_PARAMETER},
        {"executable pages", INVALID_HANDLE_VALUE, 0x40, 16, UniqueName("exec"),
         ERROR_INVALID_PARAMETER},
        {"a file", nullptr, PAGE_READWRITE, 16, UniqueName("file"), ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Clearing the last error first keeps a stale code from passing the check. A slash and a
        // 300-unit name both give ERROR_INVALID_NAME, a zero size gives ERROR_INVALID_PARAMETER,
        // and a file handle gives ERROR_INVALID_HANDLE.
        SetLastError(0);
        EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, c.name.c_str()),
                  nullptr)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"a/b"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// A read-only handle cannot map for writing, and a view may not reach past the 100-byte block. The
// offset must be aligned, and only a view's start address can be unmapped, once.
TEST(SharedMemory, ViewsHonourAccessAndBounds) {
    const std::u16string name = UniqueName("views");
    const HANDLE block = CreateBlock(name, 100);
    ASSERT_NE(block, nullptr);
    const HANDLE readOnly = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    ASSERT_NE(readOnly, nullptr);
    struct Case {
        const char* what;
        HANDLE handle;
        DWORD access;
        DWORD offset;
        size_t bytes;
        DWORD error;
    };
    const Case cases[] = {
        {"write through a read handle", readOnly, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {"beyond the end", block, FILE_MAP_READ, 0, 101, ERROR_ACCESS_DENIED},
        {"unaligned offset", block, FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"not a mapping", reinterpret_cast<HANDLE>(0x7FFFFFFC), FILE_MAP_READ, 0, 0,
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapViewOfFile(c.handle, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    const void* view = MapViewOfFile(readOnly, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // An address inside a view is not a view, so it fails with ERROR_INVALID_ADDRESS.
    EXPECT_FALSE(UnmapViewOfFile(static_cast<const char*>(view) + 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // A second unmap of the same address fails.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(readOnly));
    EXPECT_TRUE(CloseHandle(block));
}

TEST(SharedMemory, RefusesABlockOfAnotherUser) {
    // Only root can create the object and hand it to another uid; other users skip this test.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to stage a block of another user";
    }
    const std::u16string name = UniqueName("foreign");
    // shm_open wants the entry's file name with a leading slash.
    const std::string systemName = "/" + EntryOf(name).filename().string();
    const int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 16), 0);
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    ::close(fd);

    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Create on that name must refuse as well, rather than open the foreign block.
    EXPECT_EQ(CreateBlock(name, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ::shm_unlink(systemName.c_str());
}

// Turns FILETIME's 100-nanosecond ticks into Unix seconds by dividing by 10,000,000 and
// subtracting the seconds between the two epochs; the result must lie within 2 s of system_clock.
TEST(SystemTime, FileTimeCountsFrom1601) {
    FILETIME fileTime{};
    GetSystemTimeAsFileTime(&fileTime);
    const auto now = std::chrono::system_clock::now();
    const uint64_t value =
        (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    const int64_t unixSeconds = static_cast<int64_t>(value / 10000000) - kSecondsFrom1601To1970;
    const int64_t expected =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(unixSeconds), static_cast<double>(expected), 2.0);
}

}  // namespace
