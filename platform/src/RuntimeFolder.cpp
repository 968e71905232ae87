/*
 * Locates the per-user folder that holds one "<pid>.sock" socket for each process with windows.
 * Path creates the folder and checks it on every call. SocketOf builds a socket path from it, and
 * ListeningProcesses scans it for socket names.
 */
#include "RuntimeFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

constexpr char kSocketSuffix[] = ".sock";

std::string FolderName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR is ignored in favour of the uid-named folder under /tmp.
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/nimbo";
    }
    return "/tmp/nimbo-" + std::to_string(::geteuid());
}

void Log(const std::string& text) {
    OutputDebugStringW(Utf8ToWide("nimbo: " + text + "\n").c_str());
}

// The process id a socket's file name gives, or 0.
DWORD ProcessOfSocketName(std::string_view name) {
    // "4321.sock" gives 4321. ".sock" alone, "12x.sock" and names without the suffix give 0.
    const size_t suffix = sizeof(kSocketSuffix) - 1;
    if (name.size() <= suffix || name.substr(name.size() - suffix) != kSocketSuffix) {
        return 0;
    }
    DWORD pid = 0;
    const char* end = name.data() + name.size() - suffix;
    const auto parsed = std::from_chars(name.data(), end, pid);
    // The digits must run exactly up to the suffix and fit in a DWORD; otherwise the result is 0.
    return parsed.ec == std::errc() && parsed.ptr == end ? pid : 0;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

std::optional<std::string> RuntimeFolder::Path() {
    const std::string folder = FolderName();
    // A folder that already exists is accepted here and checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log("cannot make the runtime folder " + folder);
        return std::nullopt;
    }
    struct stat status {};
    // lstat does not follow symbolic links, so a link planted at the path fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        Log("the runtime folder " + folder + " is not a folder of this user");
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> RuntimeFolder::SocketOf(DWORD processId) {
    auto folder = Path();
    if (!folder) {
        return std::nullopt;
    }
    return *folder + "/" + std::to_string(processId) + kSocketSuffix;
}

std::vector<DWORD> RuntimeFolder::ListeningProcesses() {
    std::vector<DWORD> processes;
    const auto folder = Path();
    if (!folder) {
        return processes;
    }
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder->c_str()));
    if (!directory) {
        return processes;
    }
    const DWORD self = GetCurrentProcessId();
    while (const dirent* entry = ::readdir(directory.get())) {
        const DWORD pid = ProcessOfSocketName(entry->d_name);
        // Zero marks a name that is not a socket name. This process's own socket is skipped, and
        // sockets whose process has ended are still listed.
        if (pid != 0 && pid != self) {
            processes.push_back(pid);
        }
    }
    return processes;
}

}  // namespace nimbo::detail
