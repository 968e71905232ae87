#include "common/LocalFile.h"

#include <filesystem>

#include "nimbo/Strings.h"
#include "nimbo/WholeFile.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

}  // namespace

bool CLocalFile::Exists(const std::u16string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(FsPath(path), error);
}

bool CLocalFile::Read(const std::u16string& path, std::string& bytes, uint64_t maxBytes) {
    return nimbo::WholeFile(nimbo::WideToUtf8(path)).Read(bytes, maxBytes) ==
           nimbo::WholeFile::ReadResult::Read;
}

bool CLocalFile::Replace(const std::u16string& path, std::string_view bytes) {
    return nimbo::WholeFile(nimbo::WideToUtf8(path)).Replace(bytes);
}

bool CLocalFile::Delete(const std::u16string& path) {
    std::error_code error;
    fs::remove(FsPath(path), error);
    return !fs::exists(FsPath(path), error);
}
