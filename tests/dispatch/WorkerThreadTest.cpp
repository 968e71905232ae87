// The worker threads: queue order, parallel workers, RunNow, CancelAll, Stop, and the ownership of
// what a task posts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Watchdog.h"
#include "dispatch/MsgWnd.h"
#include "dispatch/Task.h"
#include "dispatch/WorkerThread.h"
#include "nimbo/Message.h"

namespace {

using namespace std::chrono_literals;

// Every Gate wait is bounded by this limit, so a broken test fails instead of hanging.
constexpr auto kWaitLimit = 10s;

// A one-shot signal between threads.
class Gate {
public:
    // Once open, the gate stays open. All waiters are woken, and later waits return at once.
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns true once the gate is open, and false if kWaitLimit passes first.
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, [this] { return m_open; });
    }
    bool IsOpen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// What the tasks of one test did, in the order they did it.
class Journal {
public:
    // Tasks on several threads append under the lock. Entries returns a copy taken under the same
    // lock.
    void Add(std::string entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// A task that runs the given body and notes its own destruction.
class LambdaTask : public CTask {
public:
    using Body = std::function<void(LambdaTask&, CWorkerThread*)>;
    // The optional gate opens from the destructor, so a test can see when the worker deleted the
    // task.
    LambdaTask(Body body, Gate* deleted = nullptr) : m_body(std::move(body)), m_deleted(deleted) {}
    ~LambdaTask() override {
        if (m_deleted != nullptr) {
            m_deleted->Open();
        }
    }
    // The body gets the task itself and the worker that runs it.
    void Run(CWorkerThread* worker) override { m_body(*this, worker); }

    using CTask::PostNotification;
    using CTask::PostTaskDone;

private:
    Body m_body;
    Gate* m_deleted;
};

std::unique_ptr<CTask> MakeTask(LambdaTask::Body body, Gate* deleted = nullptr) {
    return std::make_unique<LambdaTask>(std::move(body), deleted);
}

// A task that notes when it begins and ends, and in between waits for a gate of its own.
std::unique_ptr<CTask> JournalTask(Journal* journal, std::string name, Gate* waitFor = nullptr,
                                   Gate* started = nullptr) {
    // The pointers and the name are captured by copy. A wait that times out adds "gave up", which
    // the tests treat as a failure.
    return MakeTask([=](LambdaTask&, CWorkerThread*) {
        journal->Add(name + " begin");
        if (started != nullptr) {
            started->Open();
        }
        if (waitFor != nullptr && !waitFor->Wait()) {
            journal->Add(name + " gave up");
        }
        journal->Add(name + " end");
    });
}

// A message-only window on the test thread whose posted messages stay in the queue for the test.
class OwnerWindow {
public:
    // Create gets a fresh class name, so each window in a test run has a class of its own.
    OwnerWindow() : m_window(nullptr) {
        EXPECT_TRUE(m_window.Create(CMsgWnd::MakeUniqueClassName()));
    }
    HWND Hwnd() const { return m_window.GetHwnd(); }
    void Destroy() { m_window.Destroy(); }
    // Takes the oldest pending message of the given number off the queue.
    bool Take(UINT message, MSG* msg) {
        // Filtering on one message number returns only that message and leaves the others in the
        // queue.
        return PeekMessageW(msg, Hwnd(), message, message, PM_REMOVE) != FALSE;
    }

private:
    CMsgWnd m_window;
};

// sync1 waits until the account task has begun, and the account task waits until sync1 has begun.
// Both end without "gave up" only if the two workers run at the same time. The tasks of one worker
// must still run one after another, in queue order.
TEST(WorkerThreadTest, QueuedTasksRunInOrderWhileTheOtherWorkerRunsInParallel) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "queue order and parallel workers");
    Journal journal;
    Gate firstStarted, otherStarted, done;
    CWorkerThread sync(nullptr), account(nullptr);
    ASSERT_TRUE(sync.Start());
    ASSERT_TRUE(account.Start());

    // The first sync task and the account task each wait until the other has begun: both
    // finish only if they run at the same time.
    sync.Enqueue(JournalTask(&journal, "sync1", &otherStarted, &firstStarted));
    sync.Enqueue(JournalTask(&journal, "sync2"));
    // This task is queued last on sync, so by the time done opens, sync2 has ended.
    sync.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) { done.Open(); }));
    account.Enqueue(JournalTask(&journal, "account", &firstStarted, &otherStarted));

    ASSERT_TRUE(done.Wait());
    ASSERT_TRUE(sync.Stop(INFINITE));
    ASSERT_TRUE(account.Stop(INFINITE));

    std::vector<std::string> syncEntries, entries = journal.Entries();
    for (const std::string& entry : entries) {
        EXPECT_EQ(entry.find("gave up"), std::string::npos) << entry;
        // rfind with position 0 is a prefix test, so only the entries of the sync worker are kept.
        if (entry.rfind("sync", 0) == 0) {
            syncEntries.push_back(entry);
        }
    }
    EXPECT_EQ(syncEntries,
              (std::vector<std::string>{"sync1 begin", "sync1 end", "sync2 begin", "sync2 end"}));
}

// A queued task runs off the test thread and gets its worker both as the argument and from
// GetWorker. The worker deletes it after it has run.
TEST(WorkerThreadTest, TasksRunOnTheWorkerThreadAndKnowTheirWorker) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "task thread");
    CWorkerThread worker(nullptr);
    ASSERT_TRUE(worker.Start());
    Gate ran, deleted;
    std::thread::id runThread;
    CWorkerThread* seenWorker = nullptr;
    CWorkerThread* boundWorker = nullptr;
    worker.Enqueue(MakeTask(
        [&](LambdaTask& task, CWorkerThread* runner) {
            runThread = std::this_thread::get_id();
            seenWorker = runner;
            boundWorker = task.GetWorker();
            ran.Open();
        },
        &deleted));
    ASSERT_TRUE(ran.Wait());
    EXPECT_TRUE(deleted.Wait()) << "a task is deleted after it ran";
    EXPECT_NE(runThread, std::this_thread::get_id());
    EXPECT_EQ(seenWorker, &worker);
    EXPECT_EQ(boundWorker, &worker);
}

// The first task blocks the worker while more than kMaxPendingWakes further tasks are queued.
// Every one of them must still run once the worker is released.
TEST(WorkerThreadTest, TasksBeyondTheSemaphoresCountStillRun) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "more tasks than wakes");
    CWorkerThread worker(nullptr);
    ASSERT_TRUE(worker.Start());
    Gate started, release, done;
    std::atomic<int> ran{0};
    worker.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) {
        started.Open();
        release.Wait();
    }));
    ASSERT_TRUE(started.Wait());
    const int count = static_cast<int>(CWorkerThread::kMaxPendingWakes) + 100;
    for (int i = 0; i < count; ++i) {
        worker.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) { ++ran; }));
    }
    worker.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) { done.Open(); }));
    release.Open();
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(ran.load(), count);
}

// Submit with true runs the task on the calling thread before returning and deletes it before
// returning. Its notification, wParam 509 and lParam 77, is already waiting in the owner window's
// queue.
TEST(WorkerThreadTest, RunNowRunsInsideTheCallAndItsResultIsAlreadyQueued) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "RunNow");
    OwnerWindow owner;
    CWorkerThread worker(owner.Hwnd());
    ASSERT_TRUE(worker.Start());
    Gate deleted;
    std::thread::id runThread;
    worker.Submit(MakeTask(
                      [&](LambdaTask& task, CWorkerThread*) {
                          runThread = std::this_thread::get_id();
                          EXPECT_TRUE(task.PostNotification(509, 77));
                      },
                      &deleted),
                  true);
    EXPECT_EQ(runThread, std::this_thread::get_id());
    EXPECT_TRUE(deleted.IsOpen()) << "the task is deleted before RunNow returns";
    MSG msg{};
    ASSERT_TRUE(owner.Take(WM_TASK_NOTIFY, &msg));
    EXPECT_EQ(msg.wParam, 509u);
    EXPECT_EQ(msg.lParam, 77);
}

TEST(WorkerThreadTest, CancelAllSparesTheRunningTaskAndFlagsTheQueuedOnes) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "CancelAll");
    OwnerWindow owner;
    CWorkerThread worker(owner.Hwnd());
    ASSERT_TRUE(worker.Start());
    Gate started, release, done;
    std::mutex mutex;
    // Guarded by mutex, since the worker thread writes to it while the test thread reads it
    // afterwards.
    std::vector<std::pair<std::string, bool>> seen;  // task, its cancel flag when it ran
    const auto noteFlag = [&](std::string name) {
        return MakeTask([&, name](LambdaTask& task, CWorkerThread*) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.emplace_back(name, task.IsCanceled());
        });
    };

    worker.Enqueue(MakeTask([&](LambdaTask& task, CWorkerThread*) {
        started.Open();
        release.Wait();
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back("running", task.IsCanceled());
    }));
    worker.Enqueue(noteFlag("queued1"));
    worker.Enqueue(noteFlag("queued2"));
    ASSERT_TRUE(started.Wait());
    // CancelAll leaves the running task's flag false and sets it on both queued tasks. The
    // canceled tasks stay queued and still run. A task queued afterwards is not flagged. The owner
    // window receives a kNotifyCancelAll notification.
    worker.CancelAll();
    EXPECT_EQ(worker.GetQueuedCount(), 2u) << "canceled tasks stay queued";
    worker.Enqueue(noteFlag("after"));
    worker.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) { done.Open(); }));
    release.Open();
    ASSERT_TRUE(done.Wait());

    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, bool>>{
                  {"running", false}, {"queued1", true}, {"queued2", true}, {"after", false}}));
    MSG msg{};
    ASSERT_TRUE(owner.Take(WM_TASK_NOTIFY, &msg));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(CWorkerThread::kNotifyCancelAll));
}

// Stop(INFINITE) returns only after the running task has ended, here after its 100 ms sleep. After
// that, tasks queued on the worker never run, and a second Stop returns true at once.
TEST(WorkerThreadTest, StopWithoutLimitWaitsForTheRunningTaskAndEndsTheThread) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "Stop without limit");
    CWorkerThread worker(nullptr);
    ASSERT_TRUE(worker.Start());
    Gate started, finished, lateRan;
    worker.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) {
        started.Open();
        std::this_thread::sleep_for(100ms);
        finished.Open();
    }));
    ASSERT_TRUE(started.Wait());
    EXPECT_TRUE(worker.Stop(INFINITE));
    EXPECT_TRUE(finished.IsOpen()) << "Stop returned before the running task ended";

    worker.Enqueue(MakeTask([&](LambdaTask&, CWorkerThread*) { lateRan.Open(); }));
    // 50 ms is a grace period: a task still run by a live thread would usually have opened the
    // gate by then.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(lateRan.IsOpen()) << "a stopped worker still runs tasks";
    EXPECT_TRUE(worker.Stop(INFINITE)) << "a second Stop has nothing to wait for";
}

// Stop(50) returns false while the running task is blocked, and Start fails while that abandoned
// thread still runs. Destroying the worker waits for the thread. The queued task is then deleted
// without ever running.
TEST(WorkerThreadTest, TimedOutStopLeavesTheWorkerUsableAndQueuedTasksAreDeletedUnrun) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "timed-out Stop");
    Gate started, release, queuedRan, queuedDeleted, runningDone;
    auto worker = std::make_unique<CWorkerThread>(nullptr);
    ASSERT_TRUE(worker->Start());
    worker->Enqueue(MakeTask([&](LambdaTask&, CWorkerThread* runner) {
        started.Open();
        release.Wait();
        // The worker must still be alive for a task that outlived the Stop.
        EXPECT_EQ(runner->GetOwnerWindow(), nullptr);
        runningDone.Open();
    }));
    worker->Enqueue(
        MakeTask([&](LambdaTask&, CWorkerThread*) { queuedRan.Open(); }, &queuedDeleted));
    ASSERT_TRUE(started.Wait());

    EXPECT_FALSE(worker->Stop(50));
    EXPECT_FALSE(worker->Start()) << "the abandoned thread still runs";
    release.Open();
    // The running task reads its worker after the timed-out Stop, so the worker must outlive that
    // task; reset waits for it.
    worker.reset();  // waits for the abandoned thread
    EXPECT_TRUE(runningDone.IsOpen());
    EXPECT_TRUE(queuedDeleted.IsOpen());
    EXPECT_FALSE(queuedRan.IsOpen());
}

// When PostNotification succeeds with a unique_ptr, it takes the record (the pointer becomes null)
// and lParam carries it. The receiver adopts it to free it. After the window is destroyed, the
// post fails and the sender keeps the record.
TEST(WorkerThreadTest, ARecordPostedToAGoneWindowStaysWithTheSender) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "post to a gone window");
    struct Record {
        int value = 42;
    };
    OwnerWindow owner;
    CWorkerThread worker(owner.Hwnd());
    bool delivered = true;
    std::unique_ptr<Record> record = std::make_unique<Record>();
    auto post = [&](LambdaTask& task, CWorkerThread*) {
        delivered = task.PostNotification(501, record);
    };

    // RunNow runs the task on this thread, so the worker is never started.
    worker.RunNow(MakeTask(post));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(record, nullptr);
    MSG msg{};
    ASSERT_TRUE(owner.Take(WM_TASK_NOTIFY, &msg));
    // The receiver adopts the record, so it is freed at the end of the test.
    std::unique_ptr<Record> received(reinterpret_cast<Record*>(msg.lParam));
    EXPECT_EQ(received->value, 42);

    owner.Destroy();
    record = std::make_unique<Record>();
    worker.RunNow(MakeTask(post));
    EXPECT_FALSE(delivered);
    EXPECT_NE(record, nullptr) << "the sender still owns the record it could not post";
}

// Same rule for PostTaskDone: on success the TASKINFO goes out in wParam and is adopted by the
// receiver, with lParam 5. On failure the sender keeps it.
TEST(WorkerThreadTest, AFinishedTaskRecordPostedToAGoneWindowStaysWithTheSender) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "task record to a gone window");
    OwnerWindow owner;
    CWorkerThread worker(owner.Hwnd());
    bool delivered = true;
    std::unique_ptr<TASKINFO> info;
    auto post = [&](LambdaTask& task, CWorkerThread*) { delivered = task.PostTaskDone(info, 5); };

    info = std::make_unique<TASKINFO>(TASKINFO::kNetworkManager, 2000, 2001);
    TASKINFO* const sent = info.get();
    worker.RunNow(MakeTask(post));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(info, nullptr);
    MSG msg{};
    ASSERT_TRUE(owner.Take(WM_TASK_DONE, &msg));
    std::unique_ptr<TASKINFO> received(reinterpret_cast<TASKINFO*>(msg.wParam));
    EXPECT_EQ(received.get(), sent);
    EXPECT_EQ(msg.lParam, 5);

    owner.Destroy();
    info = std::make_unique<TASKINFO>(TASKINFO::kNetworkManager, 2000, 2001);
    worker.RunNow(MakeTask(post));
    EXPECT_FALSE(delivered);
    EXPECT_NE(info, nullptr) << "the sender still owns the record it could not post";
}

// With no owner window the post fails. An hWnd of -1 makes PeekMessageW look only at messages
// posted with a null window, so this checks that nothing was posted to the test thread itself.
TEST(WorkerThreadTest, TasksWithoutAWindowPostNothing) {
    nimbo::test::Watchdog wd(std::chrono::seconds(20), "no owner window");
    CWorkerThread worker(nullptr);
    BOOL posted = TRUE;
    worker.RunNow(MakeTask(
        [&](LambdaTask& task, CWorkerThread*) { posted = task.PostNotification(510, 0); }));
    EXPECT_FALSE(posted);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        << "a null owner must not turn into a post to the calling thread";
}

}  // namespace
