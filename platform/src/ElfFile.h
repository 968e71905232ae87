// Reads named sections of a 64-bit ELF file of this machine's byte order. Every offset and size
// from the file is checked against the file's length, so a short, truncated or garbage file reads
// as having no sections. Owns its file descriptor; one thread at a time.
#pragma once

#include <elf.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo::detail {

class ElfFile {
public:
    // Null unless `path` is a readable regular 64-bit ELF file with a section table.
    static std::unique_ptr<ElfFile> Open(const std::string& path);
    ~ElfFile();
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // The first `maxBytes` bytes of the named section, or nothing when the file has no such
    // section or its contents lie outside the file.
    std::optional<std::string> ReadSection(std::string_view name, size_t maxBytes) const;

private:
    explicit ElfFile(int fd) : m_fd(fd) {}

    bool ReadHeaders();
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const;
    // Whether `length` bytes at `offset` lie inside the file.
    bool Contains(uint64_t offset, uint64_t length) const;

    int m_fd;
    uint64_t m_fileSize = 0;
    std::vector<Elf64_Shdr> m_sections;
    std::string m_sectionNames;
};

}  // namespace nimbo::detail
