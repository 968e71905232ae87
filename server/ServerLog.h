// The server's own log: one line per event on standard error, with the UTC time in front. Texts
// from requests may stand in it: every byte outside printable ASCII, and the backslash, is written
// as an escape, so no text can end a line, forge one or steer the terminal. Safe to call from any
// thread; each line is written whole.
#pragma once

#include <string>
#include <string_view>

namespace orb {

void LogLine(std::string_view text);
// text as LogLine writes it: "\\" for a backslash, "\xNN" for a byte outside printable ASCII.
std::string LogEscaped(std::string_view text);

}  // namespace orb
