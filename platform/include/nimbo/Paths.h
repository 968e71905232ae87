// The folders the system's files live in. Paths are absolute, without a trailing '/', and read
// afresh at each call, so a host may set the environment before the plug-in asks. Empty when a
// folder cannot be found. Any thread.
#pragma once

#include <string>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

namespace nimbo {

// The user's application-data folder: $NIMBO_APPDATA, else $XDG_DATA_HOME (when absolute), else
// ~/.local/share ($HOME, else the user's home folder from the password database).
NIMBO_API std::u16string GetAppDataFolder();
// The folder of the running executable (/proc/self/exe).
NIMBO_API std::u16string GetExecutableFolder();
// The folder of the module loaded at `module` (null: the executable).
NIMBO_API std::u16string GetModuleFolder(HMODULE module);

}  // namespace nimbo
