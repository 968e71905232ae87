// The cost of window messages between processes: a send to a window of another process and its
// result, a post and its acknowledgement, and a post that the other process answers with a post,
// beside a send to another thread of the same process.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <string>
#include <thread>

#include "PeerMessages.h"
#include "nimbo/Handle.h"
#include "nimbo/Message.h"
#include "nimbo/Process.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

namespace {

using namespace nimbo::test;

// The peer program with a window, started once for all benchmarks and closed at the end.
class Peer {
public:
    Peer() {
        // The process id in the title keeps two benchmark runs at once from finding each other's
        // peer window.
        const std::u16string title =
            u"NimboBenchPeer-" + nimbo::Utf8ToWide(std::to_string(::getpid()));
        std::u16string line =
            nimbo::JoinCommandLine({nimbo::Utf8ToWide(NIMBO_TEST_PEER), u"--window", title});
        STARTUPINFOW startup{};
        // When the peer cannot be started, the constructor returns with m_window still null and
        // m_process still zeroed.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &m_process)) {
            return;
        }
        // Polls every 5 ms, up to 2000 times (about ten seconds), until a window with the peer's
        // title exists.
        for (int tries = 0; tries < 2000 && m_window == nullptr; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_window = FindWindowW(nullptr, title.c_str());
        }
    }
    // Runs at static destruction, after every benchmark; it waits up to 5000 ms for the peer to
    // exit before closing both of its handles.
    ~Peer() {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        WaitForSingleObject(m_process.hProcess, 5000);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    HWND Window() const { return m_window; }

private:
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

Peer& ThePeer() {
    static Peer peer;
    return peer;
}

LRESULT CountPosts(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPeerPosted) {
        // GWLP_USERDATA holds the int pointer that CountingWindow stored, so each kPeerPosted adds
        // one to the caller's counter.
        ++*reinterpret_cast<int*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A message-only window of the calling thread that counts kPeerPosted into *count.
HWND CountingWindow(int* count) {
    // The static lambda registers the class once per process; later calls only create another
    // window of it.
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = CountPosts;
        windowClass.lpszClassName = u"NimboBenchCounter";
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
    const HWND hwnd = CreateWindowExW(0, u"NimboBenchCounter", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, nullptr, nullptr);
    // The counter pointer is attached after creation, so the int must outlive the window, as
    // received does in BM_CrossProcessPostAndPostBack.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(count));
    return hwnd;
}

void BM_CrossProcessSend(benchmark::State& state) {
    const HWND peer = ThePeer().Window();
    WPARAM value = 0;
    for (auto _ : state) {
        // SendMessageW blocks until the peer's window procedure returns; incrementing value gives
        // each call a different wParam.
        benchmark::DoNotOptimize(SendMessageW(peer, kPeerEcho, ++value, 1));
    }
}
BENCHMARK(BM_CrossProcessSend);

void BM_CrossProcessPost(benchmark::State& state) {
    const HWND peer = ThePeer().Window();
    for (auto _ : state) {
        // The post returns once the message is queued, so this times only the call and its result,
        // not the peer's handling.
        benchmark::DoNotOptimize(PostMessageW(peer, kPeerEcho, 1, 1));
    }
}
BENCHMARK(BM_CrossProcessPost);

void BM_CrossProcessPostAndPostBack(benchmark::State& state) {
    const HWND peer = ThePeer().Window();
    int received = 0;
    const HWND own = CountingWindow(&received);
    int expected = 0;
    for (auto _ : state) {
        // The counting window's handle travels in lParam as the address for the peer's answering
        // post.
        PostMessageW(peer, kPeerPostBack, 0, reinterpret_cast<LPARAM>(own));
        ++expected;
        MSG msg;
        // Pumps this thread's queue until one more kPeerPosted has arrived; a GetMessageW result
        // of 0 (WM_QUIT) or -1 also ends the wait.
        while (received < expected && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }
    DestroyWindow(own);
}
BENCHMARK(BM_CrossProcessPostAndPostBack);

// Baseline: the same echo sent to a window of another thread of this process.
LRESULT Echo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPeerEcho) {
        // For wParam 3 and lParam 1 the reply is 3 * 2 + 1 = 7.
        return static_cast<LRESULT>(wParam) * 2 + lParam;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void BM_CrossThreadSend(benchmark::State& state) {
    HWND target = nullptr;
    DWORD threadId = 0;
    std::thread owner([&] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = Echo;
        windowClass.lpszClassName = u"NimboBenchEcho";
        RegisterClassExW(&windowClass);
        const HWND made = CreateWindowExW(0, u"NimboBenchEcho", nullptr, 0, 0, 0, 0, 0,
                                          HWND_MESSAGE, nullptr, nullptr, nullptr);
        threadId = GetCurrentThreadId();
        // The release store, paired with the acquire load below, makes threadId visible to the
        // benchmark thread once target is non-null.
        __atomic_store_n(&target, made, __ATOMIC_RELEASE);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        DestroyWindow(made);
        UnregisterClassW(u"NimboBenchEcho", nullptr);
    });
    while (__atomic_load_n(&target, __ATOMIC_ACQUIRE) == nullptr) {
        std::this_thread::yield();
    }
    WPARAM value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessageW(target, kPeerEcho, ++value, 1));
    }
    // WM_QUIT ends the owner's GetMessageW loop, so the window is destroyed on the thread that
    // created it before join returns.
    PostThreadMessageW(threadId, WM_QUIT, 0, 0);
    owner.join();
}
BENCHMARK(BM_CrossThreadSend);

}  // namespace

BENCHMARK_MAIN();
