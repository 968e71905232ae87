// Files that hold keys: created readable by their owner only, before their first byte is written.
// Pure file work, any thread.
#pragma once

#include <string>
#include <string_view>

namespace orb {

// Creates path, which must not exist yet, with mode 0600 and writes text into it. False on
// failure, with errno telling why (EEXIST: the file exists; it is then left alone).
bool WritePrivateFile(const std::string& path, std::string_view text);

}  // namespace orb
