// The backup and restore commands: one browser start with the saved account logged in, the
// profile's data modules listening, then "backup [CATEGORY...]" uploads each category's profile
// file (all of them without arguments) and "restore CATEGORY" downloads one over the profile file.
// Prints the progress as it goes and the outcome of each category in plain words, with the notice
// board's notice of a category whose exchange failed. Runs on the calling thread, the host's
// user-interface thread.
#pragma once

#include <iosfwd>
#include <string>

#include "HostCommandLine.h"

namespace nimbo::host {

class BackupCommand {
public:
    // 0 when every category succeeded; 1 when one failed or nothing could start (reason on err).
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);

    // The outcome of a transfer result in plain words.
    static std::string OutcomeText(bool backup, intptr_t result);
};

}  // namespace nimbo::host
