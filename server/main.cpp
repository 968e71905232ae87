// orb-server: serves the account system on loopback, or manages its accounts.
//   orb-server --data DIR [--listen ADDR] [--http-port N] [--https-port N] [--client-config FILE]
//              [--cert FILE --key FILE] [--settings FILE]
//              [--fault PAGE=FAULT]... [--sync-fault FAULT]   (faults staged for tests)
//   orb-server adduser --data DIR EMAIL     (password from standard input)
//   orb-server reports --data DIR           (the kept network-anomaly reports as a JSON array)
//   orb-server --help                       (this usage on standard output)
//   orb-server sessions --data DIR [EMAIL]  (the live sessions, never their cookies)
//   orb-server revoke --data DIR EMAIL      (ends every session of the account)
//   orb-server notice --data DIR CATEGORY TEXT  (the notice board; an empty TEXT clears it)
// Exit status: 0 done, 1 failure, 2 bad arguments.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AccountService.h"
#include "ClientConfig.h"
#include "Database.h"
#include "NoticeService.h"
#include "OrbServer.h"
#include "PasswordHash.h"
#include "ServerLog.h"
#include "ServerSettings.h"
#include "ServerText.h"

namespace {

// Exit statuses besides 0: kFailure when a command runs and fails, kBadArguments when the command
// line is rejected.
constexpr int kFailure = 1;
constexpr int kBadArguments = 2;

// Shown on standard error after every bad-argument message and on standard output for --help.
constexpr const char* kUsage =
    "usage: orb-server --data DIR [--listen ADDR] [--http-port N] [--https-port N] "
    "[--client-config FILE]\n"
    "                  [--cert FILE --key FILE] [--settings FILE]\n"
    "                  [--fault PAGE=FAULT]... [--sync-fault FAULT]\n"
    "       orb-server adduser --data DIR EMAIL   (password from standard input)\n"
    "       orb-server reports --data DIR         (the kept reports as a JSON array)\n"
    "       orb-server sessions --data DIR [EMAIL] (the live sessions, never their cookies)\n"
    "       orb-server revoke --data DIR EMAIL    (ends every session of the account)\n"
    "       orb-server notice --data DIR CATEGORY TEXT (the notice board; an empty TEXT clears\n"
    "                                             it); CATEGORY: favorites, options, passwords,\n"
    "                                             reminders, speeddial or history\n"
    "       orb-server --help\n"
    "serving options:\n"
    "  --listen ADDR         the address to listen on (127.0.0.1; 0.0.0.0 or :: for every one)\n"
    "  --http-port N         the HTTP port (8080; 0 picks a free one)\n"
    "  --https-port N        the HTTPS port (8443; 0 picks a free one)\n"
    "  --client-config FILE  write the nimbo-config.ini that points a plug-in at this server\n"
    "  --cert FILE --key FILE  serve this certificate (PEM, with its chain) and key instead of\n"
    "                        a certificate for the loopback names from a CA of the server's own\n"
    "  --settings FILE       the settings file (DIR/orb-server.ini); written with the defaults\n"
    "                        when missing\n"
    "  --fault PAGE=FAULT    stage a fault in every answer of a page, for tests of clients;\n"
    "                        PAGE: intf.php, checkpwc.php, logout.php, api.php, hc.php,\n"
    "                        download.php, upload.php, or sync for both sync pages;\n"
    "                        FAULT: refuse, stall, 503, 407, truncate, corrupt, wrong-vt,\n"
    "                        oversize, close-mid-body, unchanged (repeat the option for more\n"
    "                        pages)\n"
    "  --sync-fault FAULT    the same as --fault sync=FAULT\n";

enum class Command { Serve, AddUser, Reports, Sessions, Revoke, Notice };

// Only the first argument can name a command; without a match the command stays Serve and parsing
// starts at the first argument.
constexpr std::pair<const char*, Command> kCommands[] = {
    {"adduser", Command::AddUser}, {"reports", Command::Reports}, {"sessions", Command::Sessions},
    {"revoke", Command::Revoke},   {"notice", Command::Notice},
};

struct Arguments {
    orb::ServerOptions server;
    std::string clientConfig;
    std::string settingsFile;
    Command command = Command::Serve;
    std::string email;
    std::string category;
    // Optional so that a missing TEXT, which is an error, differs from an empty TEXT, which clears
    // the category's notice.
    std::optional<std::string> noticeText;
    bool help = false;
};

int BadArguments(const std::string& why) {
    std::cerr << "orb-server: " << why << "\n" << kUsage;
    return kBadArguments;
}

// The length limit keeps std::stoi from overflowing before the range check: "65536" passes the
// digit test and is refused at 65535, "123456" is refused for length, and "00080" gives 80. Zero
// is accepted.
std::optional<int> ParsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    if (port > 65535) {
        return std::nullopt;
    }
    return port;
}

// Fills arguments; on a bad command line returns the message to show.
std::optional<std::string> Parse(const std::vector<std::string>& args, Arguments& out) {
    size_t i = 0;
    // When a command word matches, i becomes 1 so the loop below skips it.
    for (const auto& [name, command] : kCommands) {
        if (!args.empty() && args[0] == name) {
            out.command = command;
            i = 1;
        }
    }
    const bool takesEmail = out.command == Command::AddUser || out.command == Command::Sessions ||
                            out.command == Command::Revoke;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Returns at once, so --help succeeds even without --data and ignores anything after it.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            return std::nullopt;
        }
        if (arg == "--data" || arg == "--listen" || arg == "--http-port" || arg == "--https-port" ||
            arg == "--client-config" || arg == "--cert" || arg == "--key" || arg == "--settings" ||
            arg == "--sync-fault" || arg == "--fault") {
            if (!hasValue) {
                return arg + " needs a value";
            }
            // The value is consumed here, so a value that looks like an option, such as "--data
            // --help", is taken as the value.
            const std::string& value = args[++i];
            if (arg == "--data") {
                out.server.dataFolder = value;
            } else if (out.command != Command::Serve) {
                return arg + " does not apply to " + args[0];
            } else if (arg == "--listen") {
                out.server.listenAddress = value;
            } else if (arg == "--client-config") {
                out.clientConfig = value;
            } else if (arg == "--cert") {
                out.server.certFile = value;
            } else if (arg == "--key") {
                out.server.keyFile = value;
            } else if (arg == "--settings") {
                out.settingsFile = value;
            } else if (arg == "--sync-fault" || arg == "--fault") {
                std::string error;
                // --sync-fault FAULT becomes "sync=FAULT", so both options go through the same Add
                // and its checks.
                if (!out.server.faults.Add(arg == "--fault" ? value : "sync=" + value, error)) {
                    return error;
                }
            } else {
                const std::optional<int> port = ParsePort(value);
                if (!port) {
                    return "bad port number \"" + value + "\"";
                }
                (arg == "--http-port" ? out.server.httpPort : out.server.httpsPort) = *port;
            }
        } else if (takesEmail && out.email.empty() && arg.rfind("--", 0) != 0) {
            out.email = arg;
        } else if (out.command == Command::Notice && out.category.empty() &&
                   arg.rfind("--", 0) != 0) {
            out.category = arg;
        } else if (out.command == Command::Notice && !out.category.empty() && !out.noticeText) {
            out.noticeText = arg;
        } else {
            return "unexpected argument \"" + arg + "\"";
        }
    }
    if (out.server.dataFolder.empty()) {
        return "--data DIR is required";
    }
    // Exactly one of --cert and --key is refused; both or neither are accepted.
    if (out.server.certFile.empty() != out.server.keyFile.empty()) {
        return "--cert and --key go together";
    }
    // sessions may leave out EMAIL to list every account's sessions; revoke's EMAIL is checked for
    // an account later, in OpenSessions.
    if ((out.command == Command::AddUser || out.command == Command::Revoke) && out.email.empty()) {
        return args[0] + " needs an EMAIL";
    }
    if (out.command == Command::AddUser && !orb::AccountService::IsEmailAddress(out.email)) {
        return "\"" + out.email + "\" is not an e-mail address";
    }
    if (out.command == Command::Notice && !out.noticeText) {
        return "notice needs a CATEGORY and a TEXT";
    }
    if (out.command == Command::Notice && !orb::NoticeService::IsCategory(out.category)) {
        return "\"" + out.category + "\" is not a category";
    }
    return std::nullopt;
}

// A folder made here is the server's own and holds its keys: readable by its owner only. The
// folders above it, and a folder that exists already, are left as they are.
bool PrepareFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path(folder);
    // A path with a trailing separator, such as "data/", has no filename; its parent_path "data"
    // is the folder to make.
    if (!path.has_filename()) {
        path = path.parent_path();
    }
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        // Parents are made with default permissions; only the last folder gets 0700 below, and
        // umask may narrow that further.
        std::filesystem::create_directories(parent, error);
    }
    // EEXIST is accepted, so an existing folder keeps its permissions; any other mkdir failure is
    // turned into an error_code.
    if (!error && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::error_code(errno, std::generic_category());
    }
    // The trailing !error keeps a failure of is_directory itself from being replaced by
    // not_a_directory; a plain file at the path gives not_a_directory.
    if (!error && !std::filesystem::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        std::cerr << "orb-server: cannot create " << folder << ": " << error.message() << "\n";
        return false;
    }
    return true;
}

std::string ReadPassword() {
    std::string password;
    std::getline(std::cin, password);
    // Drops the carriage return of a CRLF line ending so it does not become part of the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

int AddUser(const Arguments& args) {
    // The password is read and hashed before the data folder is made, so a missing password leaves
    // no folder behind.
    const std::string password = ReadPassword();
    if (password.empty()) {
        std::cerr << "orb-server: no password on standard input\n";
        return kFailure;
    }
    orb::PasswordHash hash;
    // The stored hash is taken over the MD5 hex digest of the password, not over the password
    // itself.
    if (!orb::PasswordHasher::Hash(orb::PasswordHasher::Md5Hex(password), hash)) {
        std::cerr << "orb-server: cannot hash the password\n";
        return kFailure;
    }
    orb::Database db;
    if (!PrepareFolder(args.server.dataFolder)) {
        return kFailure;
    }
    if (!db.Open(args.server.dataFolder)) {
        std::cerr << "orb-server: " << db.Error() << "\n";
        return kFailure;
    }
    // Failed falls out of the switch to the shared message from db.Error().
    switch (db.AddAccount(args.email, hash)) {
        case orb::Database::Result::Ok:
            std::cout << "added account " << args.email << "\n";
            return 0;
        case orb::Database::Result::Exists:
            std::cerr << "orb-server: an account " << args.email << " exists already\n";
            return kFailure;
        case orb::Database::Result::Failed:
            break;
    }
    std::cerr << "orb-server: " << db.Error() << "\n";
    return kFailure;
}

// Opens the store of an existing data folder; false after saying why.
bool OpenStore(const Arguments& args, orb::Database& db) {
    // Unlike adduser, these commands need an existing data folder and never create one.
    if (!std::filesystem::is_directory(args.server.dataFolder)) {
        std::cerr << "orb-server: no data folder " << args.server.dataFolder << "\n";
        return false;
    }
    if (!db.Open(args.server.dataFolder)) {
        std::cerr << "orb-server: " << db.Error() << "\n";
        return false;
    }
    return true;
}

int PrintReports(const Arguments& args) {
    orb::Database db;
    if (!OpenStore(args, db)) {
        return kFailure;
    }
    // A report kept before texts were checked may hold bytes that are not UTF-8; the output
    // stays JSON.
    Json::Value reports(Json::arrayValue);
    for (const std::string& report : db.Reports()) {
        // Each report is passed through ValidUtf8 before it goes into the array.
        reports.append(orb::ValidUtf8(report));
    }
    std::cout << orb::WriteJson(reports) << "\n";
    return 0;
}

std::string UtcTime(int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    // The formatted text, such as "1970-01-01 00:00:00 UTC" for 0, takes 23 characters plus the
    // terminator, within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// The store and the session lifetime of the data folder; false after saying why.
bool OpenSessions(const Arguments& args, orb::Database& db, orb::ServerSettings& settings) {
    std::string error;
    if (!OpenStore(args, db)) {
        return false;
    }
    // The settings supply the session lifetime that decides which sessions still count as live.
    if (!orb::ServerSettings::Load(args.server.dataFolder, settings, error)) {
        std::cerr << "orb-server: " << error << "\n";
        return false;
    }
    // This check is what lets RevokeSessions dereference FindAccount's result without testing it;
    // revoke always has an EMAIL after Parse.
    if (!args.email.empty() && !db.FindAccount(args.email)) {
        std::cerr << "orb-server: no account " << args.email << "\n";
        return false;
    }
    return true;
}

int PrintSessions(const Arguments& args) {
    orb::Database db;
    orb::ServerSettings settings;
    if (!OpenSessions(args, db, settings)) {
        return kFailure;
    }
    const std::vector<orb::SessionInfo> sessions =
        db.LiveSessions(settings.sessionLifetimeSeconds, args.email);
    for (const orb::SessionInfo& session : sessions) {
        std::cout << session.email << " (account " << session.zid << "): created "
                  << UtcTime(session.created) << ", last used " << UtcTime(session.lastUsed)
                  << "\n";
    }
    std::cout << sessions.size() << (sessions.size() == 1 ? " live session" : " live sessions")
              << "\n";
    return 0;
}

int RevokeSessions(const Arguments& args) {
    orb::Database db;
    orb::ServerSettings settings;
    if (!OpenSessions(args, db, settings)) {
        return kFailure;
    }
    // The optional is empty when ending the sessions failed; otherwise it holds how many were
    // ended, possibly zero.
    const std::optional<int> ended = db.EndSessions(db.FindAccount(args.email)->zid);
    if (!ended) {
        std::cerr << "orb-server: " << db.Error() << "\n";
        return kFailure;
    }
    std::cout << "ended " << *ended << (*ended == 1 ? " session" : " sessions") << " of "
              << args.email << "\n";
    return 0;
}

// The answer with the new text must stay within what the plug-in reads, or every notice is lost.
int SetNotice(const Arguments& args) {
    const std::string& text = *args.noticeText;
    // Checked before the store is opened, so text that is not UTF-8 never touches the store.
    if (!orb::IsUtf8Text(text)) {
        std::cerr << "orb-server: the notice is not UTF-8 text\n";
        return kFailure;
    }
    orb::Database db;
    if (!OpenStore(args, db)) {
        return kFailure;
    }
    std::optional<std::map<std::string, std::string>> notices = db.Notices();
    if (!notices) {
        std::cerr << "orb-server: " << db.Error() << "\n";
        return kFailure;
    }
    // The change is first made to a copy of the board so the answer's size can be measured before
    // anything is stored; clearing removes the category from the copy.
    if (text.empty()) {
        notices->erase(args.category);
    } else {
        (*notices)[args.category] = text;
    }
    const size_t size = orb::NoticeService::AnswerBody(*notices).size();
    // Example: when the board's answer with the new text would exceed kLargestAnswer, nothing is
    // stored and the old notice stays.
    if (size > orb::NoticeService::kLargestAnswer) {
        std::cerr << "orb-server: with this notice the notice board's answer would be " << size
                  << " bytes; the plug-in reads at most " << orb::NoticeService::kLargestAnswer
                  << "\n";
        return kFailure;
    }
    if (!db.SetNotice(args.category, text)) {
        std::cerr << "orb-server: " << db.Error() << "\n";
        return kFailure;
    }
    std::cout << (text.empty() ? "cleared the notice of " : "set the notice of ") << args.category
              << "\n";
    return 0;
}

int Serve(const Arguments& args) {
    if (!PrepareFolder(args.server.dataFolder)) {
        return kFailure;
    }
    // Signals are taken by sigwait below; every thread started after this inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a socket the peer closed fails with an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    orb::ServerSettings settings;
    std::string error;
    // Without --settings the file is orb-server.ini's name inside the data folder.
    const std::string settingsFile =
        args.settingsFile.empty() ? args.server.dataFolder + "/" + orb::ServerSettings::kFileName
                                  : args.settingsFile;
    if (!orb::ServerSettings::LoadFile(settingsFile, settings, error)) {
        std::cerr << "orb-server: " << error << "\n";
        return kFailure;
    }
    orb::ServerOptions options = args.server;
    options.settings = settings;
    orb::OrbServer server;
    // Bind comes before writing the client configuration, so port 0 has already been replaced by
    // the port actually bound.
    if (!server.Bind(options)) {
        std::cerr << "orb-server: " << server.Error() << "\n";
        return kFailure;
    }
    if (!args.clientConfig.empty()) {
        // The operator's certificate is checked against the client's usual store of authorities.
        const std::string& served = server.Files().caFile;
        const std::string caFile =
            served.empty() ? std::string() : std::filesystem::absolute(served).string();
        const orb::ClientEndpoints endpoints{server.ClientHost(),
                                             server.HttpPort(),
                                             server.HttpsPort(),
                                             caFile,
                                             options.faults.RefusedServers(),
                                             server.RefusingPort()};
        if (!orb::ClientConfig::Write(args.clientConfig, endpoints, settings)) {
            std::cerr << "orb-server: cannot write " << args.clientConfig << "\n";
            return kFailure;
        }
        std::cout << "wrote client configuration " << args.clientConfig << "\n";
    }
    // Start follows Bind and the configuration, so the configuration file exists before any
    // request is served.
    server.Start();
    std::cout << "listening on http://" << args.server.listenAddress << ":" << server.HttpPort()
              << "\nlistening on https://" << args.server.listenAddress << ":" << server.HttpsPort()
              << std::endl;
    orb::LogLine("serving " + args.server.dataFolder);
    int signalNumber = 0;
    // Blocks until SIGINT or SIGTERM, the only signals in the set, so the ternary below covers
    // every case.
    sigwait(&stopSignals, &signalNumber);
    orb::LogLine(std::string("stopping on ") + (signalNumber == SIGINT ? "SIGINT" : "SIGTERM"));
    server.Stop();
    std::cout << "stopped" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the first real argument.
    const std::vector<std::string> args(argv + 1, argv + argc);
    Arguments parsed;
    if (const std::optional<std::string> error = Parse(args, parsed)) {
        return BadArguments(*error);
    }
    // Help goes to standard output with status 0; a bad command line goes to standard error with
    // status 2.
    if (parsed.help) {
        std::cout << kUsage;
        return 0;
    }
    switch (parsed.command) {
        case Command::AddUser:
            return AddUser(parsed);
        case Command::Reports:
            return PrintReports(parsed);
        case Command::Sessions:
            return PrintSessions(parsed);
        case Command::Revoke:
            return RevokeSessions(parsed);
        case Command::Notice:
            return SetNotice(parsed);
        case Command::Serve:
            break;
    }
    // Serve is reached only when no command word was given.
    return Serve(parsed);
}
