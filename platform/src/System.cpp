/*
 * Gives POSIX code the Windows-style system calls it uses: thread and process ids, millisecond
 * tick counts, local and file times, sleeping, debug output, a per-thread last-error value and
 * heap blocks. Tick counts come from the monotonic steady clock, while both time calls read the
 * realtime clock. Debug text reaches stderr only when the environment asks for it.
 */
#include "nimbo/System.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "nimbo/Strings.h"

namespace {

// Each thread has its own value, starting at 0, so SetLastError on one thread never shows in
// GetLastError on another.
thread_local DWORD t_lastError = 0;

bool DebugOutputWanted() {
    // Evaluated once, on the first call, so later changes to the environment are not seen; any
    // value other than exactly "1" leaves output off.
    static const bool wanted = [] {
        const char* value = std::getenv("NIMBO_DEBUG_OUTPUT");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

}  // namespace

DWORD GetCurrentThreadId() {
    // Cached per thread, so the gettid system call runs once for each thread.
    thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

uint64_t GetTickCount64() {
    using namespace std::chrono;
    // The steady clock never goes back when the wall clock is set, but its epoch is unspecified,
    // so only differences between counts mean anything.
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps every 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

void GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) {
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0; tm_mon 0, for example, becomes wMonth 1.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    // Nanoseconds become milliseconds, always 0 to 999.
    time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    if (time == nullptr) {
        return;
    }
    // 100-ns intervals between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds become 100-ns units by times 10^7 and nanoseconds by divided by 100; tv_sec 1 and
    // tv_nsec 500 give the epoch constant plus 10000005.
    const uint64_t value = kUnixEpochAsFileTime + static_cast<uint64_t>(now.tv_sec) * 10000000ULL +
                           static_cast<uint64_t>(now.tv_nsec) / 100;
    time->dwLowDateTime = static_cast<DWORD>(value);
    time->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void OutputDebugStringW(LPCWSTR text) {
    if (text == nullptr || !DebugOutputWanted()) {
        return;
    }
    // Written as UTF-8 with no newline added; callers supply their own line ends.
    const std::string utf8 = nimbo::WideToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

void* GlobalAlloc(UINT flags, size_t bytes) {
    // Never a null block for zero bytes: callers test the result for failure.
    const size_t size = bytes == 0 ? 1 : bytes;
    return (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
}

void* GlobalFree(void* memory) {
    // Always null, whatever the block was.
    std::free(memory);
    return nullptr;
}
