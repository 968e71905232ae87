// The encrypt and decrypt commands: one browser start in which the automatic login finishes and
// the account key arrives, then the text is encrypted (printing the tagged text) or decrypted
// (printing the plain text) under the context. Runs on the calling thread, the host's
// user-interface thread.
#pragma once

#include <iosfwd>

#include "HostCommandLine.h"

namespace nimbo::host {

class StringCipherCommand {
public:
    // options.command is "encrypt" or "decrypt"; 0 when a text was printed, 1 otherwise.
    static int Execute(const HostOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace nimbo::host
