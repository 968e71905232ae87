// Whole-file reads and replacements of the notification program's own files, by wide path. A
// replacement is written beside its target, synced and renamed over it, so a reader sees the old
// file or the new one, never part of one. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

class CNotifierFile {
public:
    // False when the file cannot be opened or read.
    static bool Read(const std::u16string& path, std::string& bytes);
    // Writes a file only its owner may read. On failure the temporary file is removed and path
    // is untouched.
    static bool Replace(const std::u16string& path, std::string_view bytes);
    static bool Exists(const std::u16string& path);
};
