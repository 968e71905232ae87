// The levelled diagnostic log of the plug-in. One process-wide object, disabled until Init; it
// never fails its caller: a line that cannot be written is dropped. Callable from any thread:
// each line is composed on the caller's stack and written by one open-write-close sequence.
#pragma once

#include <string>

class CDiagLog {
public:
    enum Option : int {
        kOptionTime = 0x1,
        kOptionLevel = 0x2,
        kOptionSource = 0x4,
        kOptionFile = 0x8,
        kOptionThread = 0x20,
    };
    static constexpr int kDefaultOptions =
        kOptionTime | kOptionSource | kOptionFile | kOptionThread;
    static constexpr size_t kLineBufferChars = 2048;
    static constexpr size_t kMessageChars = 2046;
    static constexpr long long kRotationBytes = 0x100000;

    // Chooses the log file, sets the threshold to level and enables the log.
    static void Init(int level);
    static bool IsEnabled(int level);
    static std::u16string Format(const char16_t* format, ...);
    static void Write(const char16_t* sourceFile, int line, int level, const char16_t* text);

    // The file lines go to; empty when only the debugger output is written.
    static std::u16string GetPath();
    // The line Write would produce for text at this moment, without its file or debugger output.
    static std::u16string ComposeLine(const char16_t* sourceFile, int line, int level,
                                      const char16_t* text);

private:
    static std::u16string ChooseFile();
};

// The calling idiom: the level test comes first, so a disabled level costs only the test.
#define DIAG_LOG(level, ...)                                        \
    do {                                                            \
        if (CDiagLog::IsEnabled(level)) {                           \
            CDiagLog::Write(u"" __FILE_NAME__, __LINE__, (level),   \
                            CDiagLog::Format(__VA_ARGS__).c_str()); \
        }                                                           \
    } while (0)
