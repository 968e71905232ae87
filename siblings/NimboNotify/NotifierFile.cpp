#include "NotifierFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "nimbo/Strings.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

}  // namespace

bool CNotifierFile::Read(const std::u16string& path, std::string& bytes) {
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool CNotifierFile::Replace(const std::u16string& path, std::string_view bytes) {
    const fs::path target = FsPath(path);
    fs::path temporary = target;
    temporary += ".tmp" + std::to_string(::getpid());
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool CNotifierFile::Exists(const std::u16string& path) {
    std::error_code error;
    return fs::exists(FsPath(path), error);
}
