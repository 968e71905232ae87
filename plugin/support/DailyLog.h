// The daily log of network and transfer failures: one file per calendar day in a "log" folder,
// about a week of files kept, every byte of a line complemented when scrambling is on. One object
// per process, created on first use and never destroyed; writes before Open are dropped. Callable
// from any thread; each line is written whole by one open-write-close sequence.
#pragma once

#include <mutex>
#include <string>

class CDailyLog {
public:
    static constexpr size_t kMessageChars = 1023;
    static constexpr size_t kLineBytes = 1099;
    static constexpr size_t kKeptFiles = 7;

    static CDailyLog& Instance();

    // Sets today's file under baseFolder + "/log" once; later calls do nothing.
    void Open(const std::u16string& baseFolder, bool scramble);
    void Write(const char16_t* format, ...);

    std::u16string GetFilePath() const;
    std::u16string GetFolder() const;

    // The file name of a day, "orblog_%4d_%02d_%02d.log".
    static std::u16string FileNameOf(int year, int month, int day);
    // Complements every byte; applying it twice gives the input back.
    static void Scramble(std::string& bytes);
    // With more than seven day files in folder, removes the oldest one.
    static void RemoveOldestBeyondLimit(const std::u16string& folder);

private:
    CDailyLog() = default;

    mutable std::mutex m_mutex;  // guards the two paths against a concurrent Open
    std::u16string m_filePath;
    std::u16string m_folder;
    bool m_scramble = true;
};
