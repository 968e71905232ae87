// Reads the host's command line:
//   nimbo-host [--appdata DIR] [--profile DIR] [--plugin PATH] [--record FILE] [--answer yes|no]
//              [--display headless|x11] COMMAND [ARGS] [-- BROWSER-ARGUMENTS...]
// The host's own options may stand before or after the command; everything after "--" belongs
// to the simulated browser's command line and is kept, not interpreted. Pure: no I/O.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nimbo/Display.h"
#include "nimbo/MessageBox.h"

namespace nimbo::host {

struct HostOptions {
    std::optional<std::filesystem::path> appData;
    std::optional<std::filesystem::path> profile;
    std::optional<std::filesystem::path> plugin;
    std::optional<std::filesystem::path> record;
    // How the message boxes the plug-in asks are answered while no display shows them.
    std::optional<nimbo::MessageBoxAnswer> answer;
    // The display the plug-in's windows go to (else NIMBO_DISPLAY).
    std::optional<nimbo::DisplayKind> display;
    // The browser's record-copy request "/tp:15 /v:<folder>": the folder it names.
    std::optional<std::string> recordCopyFolder;
    bool help = false;
    std::string command;
    // The command's own arguments: login USER; encrypt and decrypt CONTEXT TEXT; gallery DIR;
    // drive SCRIPT.
    std::vector<std::string> commandArguments;
    // run: how long to serve; without it the host serves until it is told to stop.
    std::optional<uint32_t> seconds;
    // logout: also forget the saved cookies and end their session on the server.
    bool forget = false;
    std::vector<std::string> browserArguments;
};

class HostCommandLine {
public:
    // The longest run a message-loop timer can measure (its period is at most 0x7FFFFFFF ms).
    static constexpr uint32_t kMaxSeconds = 2'147'483;

    struct Result {
        bool ok = false;
        HostOptions options;
        std::string error;
    };

    // arguments excludes the program name.
    static Result Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};

}  // namespace nimbo::host
