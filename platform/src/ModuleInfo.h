// Where the modules of the process are: the module that holds an address, the executable, and
// their file paths, from the dynamic linker's records (dladdr) and /proc/self/exe. Pure queries,
// any thread.
#pragma once

#include <string>

#include "nimbo/WinTypes.h"

namespace nimbo::detail {

// The load address (dli_fbase) of the module holding `address`, or null.
HMODULE ModuleOfAddress(const void* address);
// The executable's module handle.
HMODULE ExecutableModule();
// The executable's absolute path, or empty when /proc/self/exe cannot be read.
std::string ExecutablePath();
// The absolute path of the module loaded at `module` (null: the executable); empty when `module`
// is not the load address of a module.
std::string ModulePath(HMODULE module);

}  // namespace nimbo::detail
