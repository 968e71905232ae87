/*
 * Open fixes the log folder, today's file and the scramble choice once, then prunes old day files.
 * Write formats a message, stamps it with local time, process and thread, cuts it to size, may
 * complement its bytes and appends it. The file name is computed only at Open, so a process
 * running past midnight keeps writing to the day it opened on. The mutex guards only the three
 * fields; formatting and file work happen outside it.
 */
#include "support/DailyLog.h"

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <vector>

#include "nimbo/Format.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kPrefix = u"orblog_";
constexpr std::u16string_view kSuffix = u".log";

// The names "orblog_*_*_*.log": the prefix, then at least two more underscores, then ".log".
bool IsDailyLogName(std::u16string_view name) {
    if (name.size() < kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    // The length check above keeps prefix and suffix from overlapping, so this length never
    // underflows. For "orblog_x_y.log" the middle "x_y" has only one underscore, so the name is
    // rejected.
    const std::u16string_view middle =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return std::count(middle.begin(), middle.end(), u'_') >= 2;
}

// Cuts to kMessageChars (1023) UTF-16 units. When unit 1022 is a high surrogate the cut falls
// before it, leaving 1022 units and no half pair.
std::u16string CutMessage(std::u16string text) {
    if (text.size() > CDailyLog::kMessageChars) {
        size_t cut = CDailyLog::kMessageChars;
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

}  // namespace

CDailyLog& CDailyLog::Instance() {
    // Never destroyed: workers may still write while the process ends.
    static CDailyLog* const instance = new CDailyLog();
    return *instance;
}

std::u16string CDailyLog::FileNameOf(int year, int month, int day) {
    return nimbo::FormatWide(u"orblog_%4d_%02d_%02d.log", year, month, day);
}

void CDailyLog::Scramble(std::string& bytes) {
    for (char& byte : bytes) {
        byte = static_cast<char>(~static_cast<unsigned char>(byte));
    }
}

void CDailyLog::Open(const std::u16string& baseFolder, bool scramble) {
    {
        std::lock_guard lock(m_mutex);
        // Only the first Open takes effect, scramble choice included; a later call with another
        // folder changes and prunes nothing.
        if (!m_filePath.empty()) {
            return;
        }
        SYSTEMTIME today{};
        GetLocalTime(&today);
        m_folder = baseFolder + u"/log";
        m_filePath = m_folder + u"/" + FileNameOf(today.wYear, today.wMonth, today.wDay);
        m_scramble = scramble;
    }
    RemoveOldestBeyondLimit(GetFolder());
}

// Keeps about a week: with more than seven day files, the oldest one goes (one per Open).
void CDailyLog::RemoveOldestBeyondLimit(const std::u16string& folder) {
    std::error_code error;
    std::vector<fs::path> matches;
    // A folder that cannot be listed, or an error midway, ends the scan with what was gathered so
    // far. A failed removal is ignored.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end;
         it.increment(error)) {
        if (IsDailyLogName(it->path().filename().u16string())) {
            matches.push_back(it->path());
        }
    }
    if (matches.size() > kKeptFiles) {
        // The zero-padded date in the name orders the files oldest first.
        fs::remove(*std::min_element(matches.begin(), matches.end()), error);
    }
}

std::u16string CDailyLog::GetFilePath() const {
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

std::u16string CDailyLog::GetFolder() const {
    std::lock_guard lock(m_mutex);
    return m_folder;
}

void CDailyLog::Write(const char16_t* format, ...) {
    if (format == nullptr) {
        return;
    }
    std::u16string filePath;
    std::u16string folder;
    bool scramble = true;
    {
        std::lock_guard lock(m_mutex);
        filePath = m_filePath;
        folder = m_folder;
        scramble = m_scramble;
    }
    // Writes before Open are dropped before any formatting work.
    if (filePath.empty()) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::u16string message = CutMessage(nimbo::FormatWideV(format, args));
    va_end(args);

    std::error_code error;
    // The folder is made again on each write, so deleting it while running does not stop logging.
    fs::create_directories(fs::path(folder), error);

    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::string line = nimbo::WideToAnsi(nimbo::FormatWide(
        u"%04d-%02d-%02d %02d:%02d:%02d[pid:%d,tid:%d]", now.wYear, now.wMonth, now.wDay, now.wHour,
        now.wMinute, now.wSecond, GetCurrentProcessId(), GetCurrentThreadId()));
    line += ':';
    line += nimbo::WideToAnsi(message);
    // The line buffer holds 1,099 bytes; a cut keeps the CR LF so lines never run together.
    if (line.size() > kLineBytes - 2) {
        line.resize(kLineBytes - 2);
    }
    line += "\r\n";
    // Scrambling covers the CR LF too, so the file holds no readable line breaks.
    if (scramble) {
        Scramble(line);
    }
    // Each write opens, appends and closes the file; a failed open loses just this line.
    std::ofstream file(fs::path(filePath), std::ios::binary | std::ios::app);
    if (file) {
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}
