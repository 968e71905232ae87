// The plug-in's start as a browser sees it (load the module, Ext_Init, and the message loop served
// until OnInit_End arrives on the user-interface thread) beside loading and unloading the same
// module alone. Each run is a fresh process, so every load is a real one and not a second reference
// to a module the process already holds; both sides pay the same fork and exit.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ApplicationListener.h"
#include "HostSession.h"
#include "ListenerRegistration.h"
#include "PluginLibrary.h"
#include "TempDir.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

using nimbo::host::ApplicationListener;
using nimbo::host::HostSession;
using nimbo::host::ListenerRegistration;
using nimbo::host::PluginLibrary;

std::filesystem::path PluginPath() {
    return std::filesystem::path(NIMBO_PLUGIN_DIR) / PluginLibrary::kFileName;
}

// Runs child in a new process; its exit status, or -1 when it did not exit.
int InChild(const std::function<int()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(child());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int LoadAlone() {
    void* module = ::dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return 1;
    }
    return ::dlclose(module) == 0 ? 0 : 1;
}

// The start's own OnInit_End follows its OnInit_Begin; adding the listener gave an earlier one.
bool HeardInitEnd(const ApplicationListener& listener) {
    bool begun = false;
    for (const auto& event : listener.Events()) {
        begun = begun || event.name == "OnInit_Begin";
        if (begun && event.name == "OnInit_End" && event.onUiThread) {
            return true;
        }
    }
    return false;
}

// The listener is added before Ext_Init, as the host does.
int StartPlugin() {
    std::string error;
    std::unique_ptr<HostSession> session = HostSession::Open(PluginPath(), error);
    if (!session) {
        return 1;
    }
    static ApplicationListener listener;
    listener.Reset(GetCurrentThreadId());
    ListenerRegistration registration;
    if (registration.Add(session->Library().Exports(), &listener, ApplicationListener::Module()) !=
        ListenerRegistration::Outcome::kAdded) {
        return 2;
    }
    if (session->Init() != 0) {
        return 3;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!HeardInitEnd(listener)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return 4;
        }
        nimbo::WaitForQueueInput(50);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    return 0;
}

const char* const kStartFailures[] = {
    "",
    "the plug-in could not be loaded",
    "the listener could not be added",
    "Ext_Init failed",
    "OnInit_End did not come within 30 s",
    "the start crashed",
};

void BM_LoadAndUnloadAlone(benchmark::State& state) {
    for (auto _ : state) {
        if (InChild(LoadAlone) != 0) {
            state.SkipWithError("the plug-in could not be loaded");
            return;
        }
    }
}
BENCHMARK(BM_LoadAndUnloadAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpToInitEnd(benchmark::State& state) {
    nimbo::test::TempDir appData;
    ::setenv("NIMBO_APPDATA", appData.Str().c_str(), 1);
    ::setenv("NIMBO_DISPLAY", "headless", 1);
    for (auto _ : state) {
        if (const int failed = InChild(StartPlugin); failed != 0) {
            state.SkipWithError(kStartFailures[failed < 0 ? 5 : std::min(failed, 5)]);
            return;
        }
    }
}
BENCHMARK(BM_StartUpToInitEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
