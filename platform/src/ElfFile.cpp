/*
 * Opens a file read-only, checks that it is a regular 64-bit ELF file in the host's byte order,
 * and loads its whole section header table and section-name table into memory. Open builds the
 * object and runs ReadHeaders once; ReadSection then looks names up in those tables and reads only
 * the matching section's bytes. Every read goes through ReadAt, which first checks the range with
 * Contains and uses positioned reads, so no file offset is shared between calls.
 */
#include "ElfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace nimbo::detail {

namespace {

// Section names of real binaries take a few kilobytes; a larger table is not worth reading.
constexpr uint64_t kMaxSectionNamesBytes = 1 << 20;

// The ELF data-encoding byte that matches the host, so header fields can be used as read, without
// swapping.
constexpr unsigned char kNativeByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// e_shentsize must equal sizeof(Elf64_Shdr) so the table can be read straight into an array; an
// e_shoff of zero means there is no section table.
bool IsNativeElf64(const Elf64_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == kNativeByteOrder &&
           header.e_shoff != 0 && header.e_shentsize == sizeof(Elf64_Shdr);
}

}  // namespace

std::unique_ptr<ElfFile> ElfFile::Open(const std::string& path) {
    // Non-blocking, so that a FIFO given as the path is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    // Ownership of fd passes here, so a file that fails ReadHeaders is still closed when the null
    // result discards it.
    std::unique_ptr<ElfFile> file(new ElfFile(fd));
    return file->ReadHeaders() ? std::move(file) : nullptr;
}

ElfFile::~ElfFile() {
    ::close(m_fd);
}

bool ElfFile::ReadHeaders() {
    struct stat status {};
    // Only regular files pass; m_fileSize set below bounds every later read through Contains.
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    m_fileSize = static_cast<uint64_t>(status.st_size);
    Elf64_Ehdr header{};
    if (!ReadAt(0, &header, sizeof(header)) || !IsNativeElf64(header)) {
        return false;
    }
    // Large section counts and name-table indexes live in the first section header.
    Elf64_Shdr first{};
    if (!ReadAt(header.e_shoff, &first, sizeof(first))) {
        return false;
    }
    // A zero e_shnum or an SHN_XINDEX index sends the reader to the first header, which holds the
    // real values.
    const uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    const uint64_t namesIndex = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
    // Bounding count by the file size keeps count * sizeof(Elf64_Shdr) from overflowing; a
    // 4096-byte file allows at most 64 headers of 64 bytes before Contains checks the table's
    // actual place.
    if (count == 0 || namesIndex >= count || count > m_fileSize / sizeof(Elf64_Shdr) ||
        !Contains(header.e_shoff, count * sizeof(Elf64_Shdr))) {
        return false;
    }
    m_sections.resize(count);
    if (!ReadAt(header.e_shoff, m_sections.data(), count * sizeof(Elf64_Shdr))) {
        return false;
    }
    const Elf64_Shdr& names = m_sections[namesIndex];
    // A NOBITS section has no bytes in the file to read as names.
    if (names.sh_type == SHT_NOBITS || names.sh_size > kMaxSectionNamesBytes) {
        return false;
    }
    m_sectionNames.resize(names.sh_size);
    return ReadAt(names.sh_offset, m_sectionNames.data(), m_sectionNames.size());
}

std::optional<std::string> ElfFile::ReadSection(std::string_view name, size_t maxBytes) const {
    for (const Elf64_Shdr& section : m_sections) {
        // A name offset past the table is skipped rather than failing the lookup.
        if (section.sh_name >= m_sectionNames.size()) {
            continue;
        }
        std::string_view candidate = std::string_view(m_sectionNames).substr(section.sh_name);
        // The name ends at its first NUL, or at the table's end when none follows; in the table
        // "\0.text\0" an sh_name of 1 gives ".text".
        candidate = candidate.substr(0, candidate.find('\0'));
        if (candidate != name) {
            continue;
        }
        // The first section with the name decides the result; a NOBITS match yields nothing and
        // later sections are not tried.
        if (section.sh_type == SHT_NOBITS) {
            return std::nullopt;
        }
        // Only min(sh_size, maxBytes) bytes are read, but Contains checks the full declared size,
        // so a section running past the file's end fails even when the shorter read would fit.
        std::string contents(std::min<uint64_t>(section.sh_size, maxBytes), '\0');
        if (!Contains(section.sh_offset, section.sh_size) ||
            !ReadAt(section.sh_offset, contents.data(), contents.size())) {
            return std::nullopt;
        }
        return contents;
    }
    return std::nullopt;
}

bool ElfFile::Contains(uint64_t offset, uint64_t length) const {
    // Checking offset first keeps the subtraction from wrapping, and comparing with the remainder
    // avoids computing offset + length.
    return offset <= m_fileSize && length <= m_fileSize - offset;
}

bool ElfFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
    if (!Contains(offset, length)) {
        return false;
    }
    auto* bytes = static_cast<char*>(buffer);
    // pread may return fewer bytes than asked, so the read continues; a zero return (the file
    // ended early) or an error fails the whole read.
    while (length > 0) {
        const ssize_t got = ::pread(m_fd, bytes, length, static_cast<off_t>(offset));
        if (got <= 0) {
            return false;
        }
        bytes += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace nimbo::detail
