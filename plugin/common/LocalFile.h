// Whole-file reads and replacements of the plug-in's own files, by wide path. A replacement is
// written beside its target, synced and renamed over it, so a reader sees either the old file or
// the new one, never part of one. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CLocalFile {
public:
    static bool Exists(const std::u16string& path);
    // False when the file cannot be opened or read (or is larger than maxBytes).
    static bool Read(const std::u16string& path, std::string& bytes,
                     uint64_t maxBytes = UINT64_MAX);
    // Writes a file only its owner may read; a read-only file (no owner write bit) is not
    // replaced. On failure the temporary file is removed and path is untouched; the temporary
    // files of earlier replacements whose process ended before they were done are removed.
    static bool Replace(const std::u16string& path, std::string_view bytes);
    // True when path is gone afterwards (also when it never existed).
    static bool Delete(const std::u16string& path);
};
