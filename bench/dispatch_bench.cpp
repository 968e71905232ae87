// The cost of reaching the user-interface thread: a cross-thread interface call from a worker
// (stub, WM_PLUGIN_CALL through the application's window, dispatcher, reply) beside a bare mutex
// and condition-variable round trip between two threads and a bare cross-thread SendMessageW; and
// the rate at which an event reaches 1, 10 and 100 listeners.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DovezIduve3/Automation.h"
#include "PluginApplication.h"
#include "automation/AutomationTables.h"
#include "automation/PVCObject.h"
#include "dispatch/Task.h"
#include "dispatch/TaskInfo.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

using namespace DovezIduve3;

// A thread that builds its objects, then pumps GetMessageW until it is told to quit.
class UiThread {
public:
    explicit UiThread(
        std::function<void()> setup, std::function<void()> teardown = [] {})
        : m_teardown(std::move(teardown)) {
        std::mutex mutex;
        std::condition_variable ready;
        bool started = false;
        m_thread = std::thread([&, setup = std::move(setup)] {
            setup();
            {
                std::lock_guard<std::mutex> lock(mutex);
                m_id = GetCurrentThreadId();
                started = true;
            }
            ready.notify_all();
            MSG msg{};
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageW(&msg);
            }
            m_teardown();
        });
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return started; });
    }
    ~UiThread() {
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

private:
    std::function<void()> m_teardown;
    std::thread m_thread;
    DWORD m_id = 0;
};

// (b) The baseline: a request handed to a server thread and its answer handed back, each under
// a mutex with a condition variable per direction.
class BareServer {
public:
    BareServer()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              for (;;) {
                  m_toServer.wait(lock, [this] { return m_request || m_stop; });
                  if (m_stop) {
                      return;
                  }
                  m_request = false;
                  m_answer = m_value + 1;
                  m_answered = true;
                  m_toClient.notify_one();
              }
          }) {}
    ~BareServer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_toServer.notify_one();
        m_thread.join();
    }

    intptr_t Call(intptr_t value) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_value = value;
        m_request = true;
        m_toServer.notify_one();
        m_toClient.wait(lock, [this] { return m_answered; });
        m_answered = false;
        return m_answer;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_toServer, m_toClient;
    bool m_request = false, m_answered = false, m_stop = false;
    intptr_t m_value = 0, m_answer = 0;
    std::thread m_thread;
};

void BM_BareRoundTrip(benchmark::State& state) {
    BareServer server;
    intptr_t value = 0;
    for (auto _ : state) {
        value = server.Call(value);
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_BareRoundTrip)->UseRealTime();

LRESULT EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        return static_cast<LRESULT>(wParam) + 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The platform alone: SendMessageW to a window of another thread that answers at once.
void BM_SendMessageRoundTrip(benchmark::State& state) {
    HWND window = nullptr;
    UiThread ui(
        [&] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = &EchoProc;
            windowClass.lpszClassName = u"DispatchBenchEcho";
            RegisterClassExW(&windowClass);
            window = CreateWindowExW(0, u"DispatchBenchEcho", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, nullptr, nullptr);
        },
        [&] { DestroyWindow(window); });
    WPARAM value = 0;
    for (auto _ : state) {
        value = static_cast<WPARAM>(SendMessageW(window, WM_USER, value, 0));
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SendMessageRoundTrip)->UseRealTime();

// A listener that counts the server-state events it hears.
class CountingListener : public CPVCObject<IApplicationEvent> {
public:
    CountingListener() : CPVCObject(kApplicationEventTable, CPVCObjectCore::kStatic) {}
    HRESULT OnInit_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnInit_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnExit_Begin(IEventParamsInfo*, int32_t*) override { return S_OK; }
    HRESULT OnExit_End(intptr_t, IEventParamsInfo*) override { return S_OK; }
    HRESULT OnServerStateInfo_Changed(IEventParamsInfo*) override {
        ++m_heard;
        return S_OK;
    }
    HRESULT OnFileSyncInfo_Changed(intptr_t, IEventParamsInfo*) override { return S_OK; }
    long Heard() const { return m_heard; }

private:
    long m_heard = 0;
};

// (a) A worker calls FindListener through IEventsContainer; the stub carries it as
// WM_PLUGIN_CALL to the application's window on the user-interface thread, which pumps
// GetMessageW, and the worker blocks until the answer is back. Argument 0 targets the
// application itself, 1 the background manager (its dispatcher comes second).
void BM_InterfaceCallRoundTrip(benchmark::State& state) {
    std::unique_ptr<CPluginApplication> app;
    UiThread ui([&] { app = std::make_unique<CPluginApplication>(); }, [&] { app.reset(); });
    IEventsContainer* container = &*app;
    if (state.range(0) == 1) {
        container = &app->GetBackgroundManager();
    }
    CountingListener probe;
    int32_t found = 0;
    for (auto _ : state) {
        found += container->FindListener(&probe);
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_InterfaceCallRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

// The delivery of a finished task's event: its record posted to the background manager's
// window, taken by the message loop and raised to every listener of the manager.
void BM_EventDelivery(benchmark::State& state) {
    CPluginApplication app;
    CBackgroundManager& manager = app.GetBackgroundManager();
    manager.Init();
    std::vector<CountingListener> listeners(static_cast<size_t>(state.range(0)));
    for (CountingListener& listener : listeners) {
        manager.AddListener(&listener, nullptr);
    }
    MSG msg{};
    for (auto _ : state) {
        auto* task = new TASKINFO(TASKINFO::kApplication, CPluginApplication::kRequestServerState,
                                  CPluginApplication::kEventServerStateChanged);
        PostMessageW(manager.GetHwnd(), WM_TASK_DONE, reinterpret_cast<WPARAM>(task), 0);
        GetMessageW(&msg, nullptr, 0, 0);
        DispatchMessageW(&msg);
    }
    manager.Exit();
    long heard = 0;
    for (const CountingListener& listener : listeners) {
        heard += listener.Heard();
    }
    if (heard != static_cast<long>(state.iterations() * listeners.size())) {
        state.SkipWithError("an event did not reach every listener");
    }
    state.SetItemsProcessed(heard);
}
BENCHMARK(BM_EventDelivery)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The plug-in's objects keep their files under a data folder of their own.
    const std::filesystem::path dataFolder =
        std::filesystem::temp_directory_path() /
        ("dispatch_bench." + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dataFolder);
    setenv("NIMBO_APPDATA", dataFolder.c_str(), 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dataFolder);
    return 0;
}
