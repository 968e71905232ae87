// The server's own log: one line per event on standard error, with the UTC time in front.
// Safe to call from any thread; each line is written whole.
#pragma once

#include <string_view>

namespace orb {

void LogLine(std::string_view text);

}  // namespace orb
