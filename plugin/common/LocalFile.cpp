#include "common/LocalFile.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "nimbo/Strings.h"
#include "nimbo/WholeFile.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const std::u16string& path) {
    return fs::path(nimbo::WideToUtf8(path));
}

// The process number in the name of a replacement's temporary file of target
// (".NAME.PID.N.tmp" beside it); 0 when name is not one.
pid_t WriterOf(const std::string& name, const std::string& target) {
    const std::string prefix = "." + target + ".";
    if (name.size() <= prefix.size() + 4 || name.rfind(prefix, 0) != 0 ||
        name.substr(name.size() - 4) != ".tmp") {
        return 0;
    }
    const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos ||
        rest.find_first_not_of("0123456789.") != std::string::npos) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, std::min<size_t>(dot, 9))));
}

// A replacement cut short (the process ended while it wrote) leaves its temporary file beside the
// target, with part of the content in it; those of writers that have ended are removed.
void RemoveLeftovers(const fs::path& target) {
    std::error_code error;
    const std::string name = target.filename().string();
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
        const pid_t writer = WriterOf(entry.path().filename().string(), name);
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH) {
            fs::remove(entry.path(), error);
        }
    }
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

// A read-only file stays as it is, as the system's own file calls leave it; what the plug-in
// writes (restored backups among them) is its user's alone.
bool CLocalFile::Replace(const std::u16string& path, std::string_view bytes) {
    const nimbo::WholeFile file(nimbo::WideToUtf8(path));
    RemoveLeftovers(FsPath(path));
    return (!Exists(path) || file.IsWritable()) &&
           file.Replace(bytes, nimbo::WholeFile::Access::Private);
}

bool CLocalFile::Delete(const std::u16string& path) {
    std::error_code error;
    fs::remove(FsPath(path), error);
    return !fs::exists(FsPath(path), error);
}
