/*
 * Keeps the module's single diagnostic log. Init picks one of two rotating files under the
 * application data folder and turns logging on. Write composes a line of optional time, level,
 * thread, text and source position, sends it to the debugger output and, with the file option,
 * appends it to that file. Threshold, options and the on switch are atomics read without a lock;
 * only the path sits behind a mutex. Write does nothing before Init.
 */
#include "support/DiagLog.h"

#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "nimbo/Format.h"
#include "nimbo/Paths.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace fs = std::filesystem;

namespace {

// The single diagnostic log, constructed with the module: disabled, threshold 3, options 45.
struct DiagLogState {
    std::atomic<int> threshold{3};
    std::atomic<int> options{CDiagLog::kDefaultOptions};
    std::atomic<int> enabled{0};
    std::mutex pathMutex;
    std::u16string path;
};

DiagLogState g_diagLog;

constexpr const char16_t* kLogBaseName = u"DovezIduve3";

struct Candidate {
    fs::path path;
    // Size -1 marks a missing or unreadable file, which counts as having room.
    long long size = -1;
    fs::file_time_type lastWrite{};
};

Candidate Inspect(const fs::path& path) {
    Candidate candidate{path};
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return candidate;
    }
    const auto size = fs::file_size(path, error);
    if (error) {
        return candidate;
    }
    candidate.size = static_cast<long long>(size);
    candidate.lastWrite = fs::last_write_time(path, error);
    if (error) {
        candidate.lastWrite = {};
    }
    return candidate;
}

// Creates one folder level, ignoring failures: a missing folder leaves only the debugger output.
fs::path Descend(const fs::path& parent, const char* name) {
    fs::path child = parent / name;
    std::error_code error;
    fs::create_directory(child, error);
    return child;
}

void AppendCut(std::u16string& line, std::u16string_view text, size_t limit) {
    if (line.size() >= limit) {
        return;
    }
    // For example, a line of 2,040 units with a limit of 2,046 takes at most 6 more units, or 5
    // when the sixth would be a high surrogate.
    size_t room = limit - line.size();
    if (text.size() > room) {
        // Never leave half of a surrogate pair at the cut.
        if (room > 0 && text[room - 1] >= 0xD800 && text[room - 1] <= 0xDBFF) {
            --room;
        }
        text = text.substr(0, room);
    }
    line.append(text);
}

// Keeps what follows the last slash or backslash: a path ending "\src\a.cpp" gives "a.cpp", and a
// bare name stays as it is.
std::u16string AfterLastSeparator(const char16_t* sourceFile) {
    std::u16string_view file(sourceFile);
    const size_t cut = file.find_last_of(u"\\/");
    return std::u16string(cut == std::u16string_view::npos ? file : file.substr(cut + 1));
}

std::u16string CurrentPath() {
    std::lock_guard lock(g_diagLog.pathMutex);
    return g_diagLog.path;
}

void AppendToFile(const std::u16string& path, const std::u16string& line) {
    // Text mode as the log's readers expect it: every "\n" is stored as CR LF.
    std::string bytes;
    // The line is converted to the ANSI code page before the newline expansion.
    for (char c : nimbo::WideToAnsi(line)) {
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    std::ofstream file(fs::path(path), std::ios::binary | std::ios::app);
    if (file) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace

// Each call chooses the file anew and resets the options to the default, so options changed
// earlier are lost.
void CDiagLog::Init(int level) {
    std::u16string path = ChooseFile();
    {
        std::lock_guard lock(g_diagLog.pathMutex);
        g_diagLog.path = std::move(path);
    }
    g_diagLog.threshold = level;
    g_diagLog.options = kDefaultOptions;
    g_diagLog.enabled = 1;
}

std::u16string CDiagLog::ChooseFile() {
    fs::path logs =
        Descend(Descend(Descend(fs::path(nimbo::GetAppDataFolder()), "nimbo"), "apps"), "logs");
    std::error_code error;
    // When the folders cannot be made the path stays empty and Write sends lines only to the
    // debugger.
    if (!fs::is_directory(logs, error)) {
        return {};
    }
    Candidate candidates[2];
    for (int i = 0; i < 2; ++i) {
        const std::u16string name = nimbo::FormatWide(u"%s%d.log", kLogBaseName, i);
        candidates[i] = Inspect(logs / name);
        // The files ending 0.log and 1.log are tried in that order; the first one missing or
        // smaller than the rotation size is appended to.
        if (candidates[i].size < kRotationBytes) {
            return candidates[i].path.u16string();
        }
    }
    // Both are full: start the older one afresh; equal times choose the first.
    const Candidate& chosen =
        candidates[0].lastWrite > candidates[1].lastWrite ? candidates[1] : candidates[0];
    // A failed removal is ignored, and lines then follow the old content.
    fs::remove(chosen.path, error);
    return chosen.path.u16string();
}

bool CDiagLog::IsEnabled(int level) {
    // A call passes when its level is at or below the threshold: with threshold 3, levels up to 3
    // are written and 4 is not.
    return g_diagLog.enabled.load(std::memory_order_relaxed) != 0 &&
           level <= g_diagLog.threshold.load(std::memory_order_relaxed);
}

std::u16string CDiagLog::Format(const char16_t* format, ...) {
    if (format == nullptr) {
        return {};
    }
    va_list args;
    va_start(args, format);
    std::u16string text = nimbo::FormatWideV(format, args);
    va_end(args);
    std::u16string cut;
    AppendCut(cut, text, kMessageChars);
    return cut;
}

std::u16string CDiagLog::ComposeLine(const char16_t* sourceFile, int line, int level,
                                     const char16_t* text) {
    const int options = g_diagLog.options.load(std::memory_order_relaxed);
    // The buffer holds 2,048 characters with its terminator; the newline always survives a cut.
    constexpr size_t kBodyLimit = kLineBufferChars - 2;
    std::u16string composed;
    composed.reserve(256);
    // The time, level and thread prefix is added without a limit. Only the text and the source
    // suffix are cut to kBodyLimit, and the suffix gets whatever room the text left.
    if ((options & kOptionTime) != 0) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        composed +=
            nimbo::FormatWide(u"%d.%d.%d %02d:%02d:%02d:%03d ", now.wYear, now.wMonth, now.wDay,
                              now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    }
    if ((options & kOptionLevel) != 0) {
        composed += nimbo::FormatWide(u"%d ", level);
    }
    if ((options & kOptionThread) != 0) {
        composed += nimbo::FormatWide(u"[%lu]", GetCurrentThreadId());
    }
    // A null text is logged as "NULL" rather than skipped.
    AppendCut(composed, text != nullptr ? std::u16string_view(text) : u"NULL", kBodyLimit);
    if ((options & kOptionSource) != 0 && sourceFile != nullptr) {
        AppendCut(composed,
                  nimbo::FormatWide(u"\t%s(%d)", AfterLastSeparator(sourceFile).c_str(), line),
                  kBodyLimit);
    }
    composed += u'\n';
    return composed;
}

void CDiagLog::Write(const char16_t* sourceFile, int line, int level, const char16_t* text) {
    if (!IsEnabled(level)) {
        return;
    }
    const std::u16string composed = ComposeLine(sourceFile, line, level, text);
    OutputDebugStringW(composed.c_str());
    const std::u16string path = CurrentPath();
    // The length test skips the file when Init found no folder.
    if ((g_diagLog.options.load(std::memory_order_relaxed) & kOptionFile) != 0 && path.size() > 1) {
        AppendToFile(path, composed);
    }
}

std::u16string CDiagLog::GetPath() {
    return CurrentPath();
}
