// One INI file on disk, read whole and replaced whole. Replace writes a temporary file in the same
// folder, syncs it and renames it over the old file, so a reader sees either the old or the new
// text, never a part of one; the new file keeps the old one's permission bits, or gets 0644 less
// the umask. It does not serialise writers: callers hold their own lock around read-change-replace.
// Usable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace nimbo {

class ProfileFile {
public:
    enum class ReadResult { Read, Missing, Failed };

    explicit ProfileFile(std::string path);

    ReadResult Read(std::string& text) const;
    // False when the file exists but is read-only (no owner write bit) or not writable by us.
    bool IsWritable() const;
    bool Replace(std::string_view text) const;

private:
    std::string m_path;
};

}  // namespace nimbo
