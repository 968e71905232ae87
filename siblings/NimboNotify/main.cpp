// NimboNotify: the stand-in desktop notification program.
//   NimboNotify [--zid ZID] [--accounts N] [--upload true|false] [--query-answer N]
//               [--journal FILE] [--seconds N]
// Keeps AccountInfo.ini ([0] Total=N) under <app-data>/OrbNotify/Data/User/, shows its window
// under the program's title (with "_OrbID:" and the zid when given) and serves until SIGTERM or
// SIGINT, its window is closed, or N seconds (default 600) have passed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DovezIduve3/NotifyMessages.h"
#include "NotifierWindow.h"
#include "nimbo/Message.h"
#include "nimbo/Paths.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
    g_stop = 1;
}

struct Options {
    NotifierSettings settings;
    std::u16string zid;
    int accounts = 0;
    unsigned seconds = 600;
};

bool ParseOptions(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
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

void WriteAccountInfo(int accounts) {
    const std::u16string folder = nimbo::GetAppDataFolder() + u"/OrbNotify/Data/User/";
    std::error_code error;
    std::filesystem::create_directories(nimbo::WideToUtf8(folder), error);
    const std::u16string total = nimbo::Utf8ToWide(std::to_string(accounts));
    WritePrivateProfileStringW(u"0", u"Total", total.c_str(),
                               (folder + u"AccountInfo.ini").c_str());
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
    Options options;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::fprintf(stderr,
                     "usage: NimboNotify [--zid ZID] [--accounts N] [--upload true|false] "
                     "[--query-answer N] [--journal FILE] [--seconds N]\n");
        return 2;
    }
    options.settings.title = DovezIduve3::kNotifyWindowTitle;
    if (!options.zid.empty()) {
        options.settings.title += DovezIduve3::kNotifyWindowAccountSuffix + options.zid;
    }
    WriteAccountInfo(options.accounts);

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
