/*
 * Carries out the drive command in order. It reads and parses the script, opens a display when
 * none is open, and starts the account session without waiting for the automatic login. It then
 * looks up the plug-in's two window exports and hands everything to a DriveRunner. Each failing
 * step writes its reason to err and returns 1; only a script run to its end returns 0.
 */
#include "DriveCommand.h"

#include <fstream>
#include <sstream>

#include "AccountSession.h"
#include "DriveRunner.h"
#include "DriveScript.h"
#include "nimbo/Display.h"

namespace nimbo::host {

int DriveCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    // The at call throws std::out_of_range when no argument was given.
    const std::string& path = options.commandArguments.at(0);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "nimbo-host: cannot read the script " << path << "\n";
        return 1;
    }
    std::ostringstream text;
    // Reading the whole buffer in binary mode hands the parser the file's bytes without newline
    // translation.
    text << file.rdbuf();
    DriveScript::Result script = DriveScript::Parse(text.str());
    if (!script.error.empty()) {
        err << "nimbo-host: " << path << ": " << script.error << "\n";
        return 1;
    }
    std::string reason;
    if (GetDisplayKind() == DisplayKind::None &&
        !OpenDisplay(options.display.value_or(DisplayKind::Headless), &reason)) {
        err << "nimbo-host: no display for the windows: " << reason << "\n";
        return 1;
    }
    // The automatic login may ask for the password in a window: the script answers it.
    std::unique_ptr<AccountSession> session =
        AccountSession::Start(options, out, err, AccountSession::AutomaticLogin::DoNotAwait);
    // A failed start returns 1 without a message of its own here.
    if (!session) {
        return 1;
    }
    DriveRunner::PluginDoors doors;
    doors.topWindow = reinterpret_cast<DovezIduve3::NimboTopWindowFn>(
        session->PluginExport(DovezIduve3::kNimboTopWindow));
    doors.control = reinterpret_cast<DovezIduve3::NimboDriveControlFn>(
        session->PluginExport(DovezIduve3::kNimboDriveControl));
    if (doors.topWindow == nullptr || doors.control == nullptr) {
        err << "nimbo-host: the plug-in does not export " << DovezIduve3::kNimboDriveControl
            << "\n";
        return 1;
    }
    out << "Driving the windows on the " << DisplayKindName(GetDisplayKind()) << " display with "
        << path << ".\n";
    DriveRunner runner(*session, doors, std::move(script.steps), out);
    const std::string failure = runner.Run();
    if (!failure.empty()) {
        err << "nimbo-host: " << path << ": " << failure << "\n";
        return 1;
    }
    out << "The script ran to its end.\n";
    return 0;
}

}  // namespace nimbo::host
