/*
 * Reads, replaces and checks the notification program's files by converting each UTF-16 path to
 * UTF-8 for nimbo::WholeFile or std::filesystem; replacements are written with private access.
 */
#include "NotifierFile.h"

#include <filesystem>

#include "nimbo/Strings.h"
#include "nimbo/WholeFile.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

}  // namespace

bool CNotifierFile::Read(const std::u16string& path, std::string& bytes) {
    return nimbo::WholeFile(nimbo::WideToUtf8(path)).Read(bytes) ==
           nimbo::WholeFile::ReadResult::Read;
}

// The accounts of the reminders name sites and user names: their user's alone.
bool CNotifierFile::Replace(const std::u16string& path, std::string_view bytes) {
    return nimbo::WholeFile(nimbo::WideToUtf8(path))
        .Replace(bytes, nimbo::WholeFile::Access::Private);
}

bool CNotifierFile::Exists(const std::u16string& path) {
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    return fs::exists(FsPath(path), error);
}
