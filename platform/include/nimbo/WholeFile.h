// One file on disk, read whole and written whole. Replace writes a temporary file in the same
// folder, syncs it, renames it over the old file and syncs the folder, so a reader sees either the
// old or the new bytes, never a part of them, and the change survives a crash once Replace
// returns. CreateNew puts a private file in place whole or not at all, and never over another.
// It does not serialise writers: callers hold their own lock around read-change-replace. Usable
// from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nimbo/Export.h"

namespace nimbo {

class NIMBO_API WholeFile {
public:
    enum class ReadResult { Read, Missing, Failed };
    enum class CreateResult { Created, Exists, Failed };
    // Who may read the file Replace writes. Shared: an existing file keeps its permission bits,
    // a new one gets 0644 less the umask. Private: readable and writable by its owner only (0600),
    // from its first byte on, whatever the old file allowed.
    enum class Access { Shared, Private };

    explicit WholeFile(std::string path);

    const std::string& Path() const { return m_path; }
    // Failed also for a file larger than maxBytes, which is then not read at all.
    ReadResult Read(std::string& bytes, uint64_t maxBytes = UINT64_MAX) const;
    // False when the file exists but is read-only (no owner write bit) or not writable by us.
    bool IsWritable() const;
    bool Replace(std::string_view bytes, Access access = Access::Shared) const;
    // Writes bytes to a new private (0600) file, unless a file of that name already exists.
    CreateResult CreateNew(std::string_view bytes) const;

private:
    std::string m_path;
};

}  // namespace nimbo
