// The browser family's notification program, as the host reaches it for the reminder accounts it
// keeps: the program installed at <app data>/OrbNotify/Bin/NimboNotify, started with "backup" or
// "restore" and the account's zid, with the account's session written to its standard input
// (never on its command line). Waits for it up to a limit (then ends it) and reads the result it
// prints. Runs on the calling thread, which it blocks.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace nimbo::host {

class NotifierProgram {
public:
    struct Outcome {
        bool answered = false;  // the program ran and printed its result
        int result = 0;         // the transfer result code
        int accounts = 0;       // the reminder accounts it holds afterwards
        std::string error;      // why there is no answer
    };

    static std::filesystem::path InstalledPath();

    static Outcome Run(const std::string& command, const std::u16string& zid,
                       const std::u16string& session, std::chrono::milliseconds limit);
};

}  // namespace nimbo::host
