// NimboNotify: the stand-in desktop notification program.
//   NimboNotify [--zid ZID] [--accounts N] [--upload true|false] [--query-answer N]
//               [--journal FILE] [--seconds N] [--session-stdin]
//   NimboNotify backup|restore --zid ZID
// Keeps AccountInfo.ini ([0] Total) under <app-data>/OrbNotify/Data/User/: N without a zid, else
// the number of the account's reminder accounts (N samples are made when it has none yet). Shows
// its window under the program's title (with "_OrbID:" and the zid when given) and serves until
// SIGTERM or SIGINT, its window is closed, or N seconds (default 600) have passed. With the
// account's session (its cookie text, read from standard input with --session-stdin) the query
// message backs the reminder accounts up. "backup" and "restore" do one transfer with the session
// read from standard input (a first backup starts with a few sample accounts), print
// "result=CODE" and "accounts=COUNT", and exit with 0 when the server holds (or gave back) the
// accounts, else 1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DovezIduve3/NotifyMessages.h"
#include "NotifierWindow.h"
#include "ReminderAccounts.h"
#include "ReminderSync.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"

namespace {

// A first backup of an account that has no reminder accounts yet starts with these samples.
constexpr int kSampleAccounts = 3;

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
    g_stop = 1;
}

struct Options {
    NotifierSettings settings;
    std::u16string zid;
    int accounts = 0;
    unsigned seconds = 600;
    bool sessionOnInput = false;
};

// The whole of standard input: the session's cookie text.
std::string ReadSession() {
    std::string session;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), stdin)) > 0) {
        session.append(buffer, read);
    }
    return session;
}

bool ParseOptions(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--session-stdin") {
            options.sessionOnInput = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return false;
        }
        const std::string& value = args[++i];
        if (name == "--zid") {
            options.zid = nimbo::Utf8ToWide(value);
        } else if (name == "--accounts") {
            options.accounts = std::atoi(value.c_str());
        } else if (name == "--upload") {
            options.settings.uploadDatabase = value == "true";
        } else if (name == "--query-answer") {
            options.settings.queryAnswer = std::strtoul(value.c_str(), nullptr, 10);
        } else if (name == "--journal") {
            options.settings.journalPath = value;
        } else if (name == "--seconds") {
            options.seconds = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else {
            return false;
        }
    }
    return true;
}

// One backup or restore of the account's reminder accounts.
int Transfer(const std::string& command, const std::vector<std::string>& args) {
    Options options;
    if (!ParseOptions(args, options) || options.zid.empty()) {
        std::fprintf(stderr, "usage: NimboNotify %s --zid ZID (the session on standard input)\n",
                     command.c_str());
        return 2;
    }
    const CReminderAccounts accounts(options.zid);
    if (!accounts.Prepare(command == "backup" ? kSampleAccounts : 0)) {
        std::fprintf(stderr, "NimboNotify: cannot prepare the account's folder\n");
        return 1;
    }
    CReminderSync sync(accounts, options.zid, ReadSession());
    const int result = command == "backup" ? sync.Backup() : sync.Restore();
    std::printf("result=%d\naccounts=%d\n", result, accounts.Count());
    return CReminderSync::Succeeded(result) ? 0 : 1;
}

// The signal handler only sets a flag; this timer turns it into the end of the message loop.
void CheckStop(HWND, UINT, UINT_PTR, DWORD) {
    if (g_stop != 0) {
        PostQuitMessage(0);
    }
}

void EndOfTime(HWND, UINT, UINT_PTR, DWORD) {
    PostQuitMessage(0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "backup" || args[0] == "restore")) {
        return Transfer(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    }
    Options options;
    if (!ParseOptions(args, options)) {
        std::fprintf(stderr,
                     "usage: NimboNotify [--zid ZID] [--accounts N] [--upload true|false] "
                     "[--query-answer N] [--journal FILE] [--seconds N] [--session-stdin]\n"
                     "       NimboNotify backup|restore --zid ZID\n");
        return 2;
    }
    options.settings.title = DovezIduve3::kNotifyWindowTitle;
    std::unique_ptr<CReminderAccounts> accounts;
    std::unique_ptr<CReminderSync> sync;
    if (options.zid.empty()) {
        CReminderAccounts::WriteTotal(options.accounts);
    } else {
        options.settings.title += DovezIduve3::kNotifyWindowAccountSuffix + options.zid;
        accounts = std::make_unique<CReminderAccounts>(options.zid);
        accounts->Prepare(options.accounts);
        if (options.sessionOnInput) {
            sync = std::make_unique<CReminderSync>(*accounts, options.zid, ReadSession());
            options.settings.backup = sync.get();
        }
    }

    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    CNotifierWindow window(options.settings);
    if (!window.Create()) {
        std::fprintf(stderr, "NimboNotify: cannot create the window\n");
        return 1;
    }
    SetTimer(nullptr, 0, 50, &CheckStop);
    SetTimer(nullptr, 0, options.seconds * 1000, &EndOfTime);
    std::printf("NimboNotify: serving as %s\n", nimbo::WideToUtf8(options.settings.title).c_str());
    std::fflush(stdout);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    std::printf("NimboNotify: stopped\n");
    return 0;
}
