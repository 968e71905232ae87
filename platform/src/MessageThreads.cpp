#include "MessageThreads.h"

#include "MessageWindowRegistry.h"
#include "nimbo/System.h"

namespace nimbo::detail {

namespace {

// Trivially destructible, so still readable while the thread's other thread-locals end.
thread_local MessageQueue* t_queue = nullptr;
thread_local bool t_ended = false;

// Ends the thread's queue when the thread ends; constructed with the queue, so it is destroyed
// before any thread-local that existed earlier and after any made later.
class ThreadQueueReaper {
public:
    void Arm() {}
    ~ThreadQueueReaper();
};

thread_local ThreadQueueReaper t_reaper;

ThreadQueueReaper::~ThreadQueueReaper() {
    if (t_queue == nullptr) {
        return;
    }
    const auto queue = t_queue->shared_from_this();
    queue->Close();
    for (const auto& window :
         MessageWindowRegistry::Instance().WindowsOfThread(queue->ThreadId())) {
        DestroyWindow(window->Handle());
    }
    MessageThreads::Instance().Forget(queue->ThreadId());
    t_queue = nullptr;
    t_ended = true;
}

}  // namespace

MessageThreads& MessageThreads::Instance() {
    static auto* threads = new MessageThreads;
    return *threads;
}

std::shared_ptr<MessageQueue> MessageThreads::Current(bool create) {
    if (t_queue != nullptr) {
        return t_queue->shared_from_this();
    }
    if (!create || t_ended) {
        return nullptr;
    }
    auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    {
        std::lock_guard lock(m_mutex);
        m_queues[queue->ThreadId()] = queue;
    }
    t_queue = queue.get();
    t_reaper.Arm();
    return queue;
}

std::shared_ptr<MessageQueue> MessageThreads::Find(DWORD threadId) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_queues.find(threadId);
    return found == m_queues.end() ? nullptr : found->second;
}

void MessageThreads::Forget(DWORD threadId) {
    std::lock_guard lock(m_mutex);
    m_queues.erase(threadId);
}

}  // namespace nimbo::detail
