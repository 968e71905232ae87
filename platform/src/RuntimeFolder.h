// The user's runtime folder for window sockets: $XDG_RUNTIME_DIR/nimbo, else /tmp/nimbo-<uid>.
// Made with mode 0700 when missing, and used only when it is a real folder (not a symbolic link)
// owned by this user. Any thread; nothing is cached, so a changed environment takes effect.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nimbo/WinTypes.h"

namespace nimbo::detail {

class RuntimeFolder {
public:
    // Nothing when the folder cannot be made or is not safely ours (logged).
    static std::optional<std::string> Path();
    // The socket a process with windows listens on.
    static std::optional<std::string> SocketOf(DWORD processId);
    // The processes that have a socket in the folder, this one excluded.
    static std::vector<DWORD> ListeningProcesses();
};

}  // namespace nimbo::detail
