// The process's command line, as Windows gives it: one text, and the arguments it holds.
// Arguments are read once from /proc/self/cmdline (UTF-8, invalid bytes as U+FFFD). Any thread.
#pragma once

#include <string>
#include <vector>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

// The whole command line, the program's name included; the text stays valid for the life of the
// process and must not be changed.
NIMBO_EXTERN_C NIMBO_API LPWSTR GetCommandLineW();

namespace nimbo {

// The arguments, the program's name first.
NIMBO_API std::vector<std::u16string> GetCommandLineArguments();

// Joins arguments with blanks as Windows programs expect to parse them: an argument that is empty
// or holds a blank, tab or '"' is quoted, its '"' written as \" and the backslashes before a '"'
// (or before the closing quote) doubled.
NIMBO_API std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace nimbo
