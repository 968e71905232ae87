#include "common/LocalFile.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

// A name no other writer in this machine picks at the same time: process, thread and a counter.
fs::path TemporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path temporary = target;
    temporary += ".part-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetCurrentThreadId()) + "-" + std::to_string(counter++);
    return temporary;
}

bool WriteTo(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

bool CLocalFile::Exists(const std::u16string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(FsPath(path), error);
}

bool CLocalFile::Read(const std::u16string& path, std::string& bytes, uint64_t maxBytes) {
    std::ifstream in(FsPath(path), std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    return static_cast<bool>(in) || (size == 0 && !in.bad());
}

bool CLocalFile::Write(const std::u16string& path, std::string_view bytes) {
    return WriteTo(FsPath(path), bytes);
}

bool CLocalFile::Replace(const std::u16string& path, std::string_view bytes) {
    const fs::path target = FsPath(path);
    const fs::path temporary = TemporaryBeside(target);
    std::error_code error;
    if (!WriteTo(temporary, bytes)) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool CLocalFile::Delete(const std::u16string& path) {
    std::error_code error;
    fs::remove(FsPath(path), error);
    return !fs::exists(FsPath(path), error);
}
