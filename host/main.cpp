// nimbo-host: the replacement browser. Reads its command line and runs the command.
#include <iostream>
#include <string>
#include <vector>

#include "AccountsCommand.h"
#include "BackupCommand.h"
#include "DriveCommand.h"
#include "GalleryCommand.h"
#include "HostCommandLine.h"
#include "LoginCommand.h"
#include "LogoutCommand.h"
#include "RunCommand.h"
#include "StatusCommand.h"
#include "StringCipherCommand.h"
#include "nimbo/MessageBox.h"

int main(int argc, char** argv) {
    using nimbo::host::HostCommandLine;
    // argv[0], the program's own name, is skipped, so the parser sees only the user's arguments.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    HostCommandLine::Result parsed = HostCommandLine::Parse(arguments);
    if (!parsed.ok) {
        std::cerr << "nimbo-host: " << parsed.error << "\n" << HostCommandLine::Usage();
        // Exit code 2 keeps bad command lines apart from the 0 and 1 that the commands return, and
        // the usage text follows the reason on stderr.
        return 2;
    }
    if (parsed.options.help) {
        std::cout << HostCommandLine::Usage();
        return 0;
    }
    // The preset message-box answer is set before any command starts, so it is already in place
    // for the whole run.
    if (parsed.options.answer) {
        nimbo::SetMessageBoxAnswer(*parsed.options.answer);
    }
    const nimbo::host::HostOptions& options = parsed.options;
    // The gallery and drive commands skip this step. For every other command, a display that fails
    // to open only prints a warning, and the command still runs without windows.
    if (options.display && options.command != "gallery" && options.command != "drive") {
        std::string reason;
        if (!nimbo::OpenDisplay(*options.display, &reason)) {
            std::cerr << "nimbo-host: no " << nimbo::DisplayKindName(*options.display)
                      << " display (" << reason << "); the plug-in runs without windows\n";
        }
    }
    // Names are compared in this order, and any name not matched below falls through to
    // RunCommand.
    if (options.command == "gallery") {
        return nimbo::host::GalleryCommand::Execute(options, std::cout, std::cerr);
    }
    if (options.command == "drive") {
        return nimbo::host::DriveCommand::Execute(options, std::cout, std::cerr);
    }
    if (options.command == "status") {
        return nimbo::host::StatusCommand::Execute(options, std::cout, std::cerr);
    }
    if (options.command == "accounts") {
        return nimbo::host::AccountsCommand::Execute(options, std::cout, std::cerr);
    }
    if (options.command == "login") {
        // This is the only command that also receives standard input.
        return nimbo::host::LoginCommand::Execute(options, std::cin, std::cout, std::cerr);
    }
    if (options.command == "logout") {
        return nimbo::host::LogoutCommand::Execute(options, std::cout, std::cerr);
    }
    // Both names go to one command, which tells them apart by options.command, and the same holds
    // for backup and restore.
    if (options.command == "encrypt" || options.command == "decrypt") {
        return nimbo::host::StringCipherCommand::Execute(options, std::cout, std::cerr);
    }
    if (options.command == "backup" || options.command == "restore") {
        return nimbo::host::BackupCommand::Execute(options, std::cout, std::cerr);
    }
    return nimbo::host::RunCommand::Execute(options, std::cout, std::cerr);
}
