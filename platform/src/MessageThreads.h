// The message queues of the process's threads. A thread's queue is made on its first use and
// lives until the thread ends; then the queue is closed (posts fail, waiting senders get 0), the
// thread's windows are destroyed on it, and the queue is forgotten. Any thread.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "MessageQueue.h"
#include "nimbo/Message.h"

namespace nimbo::detail {

class MessageThreads {
public:
    static MessageThreads& Instance();

    // The calling thread's queue; made when create is set and there is none yet. While the
    // thread ends its windows the queue is still there, closed; after that, always null.
    std::shared_ptr<MessageQueue> Current(bool create);
    std::shared_ptr<MessageQueue> Find(DWORD threadId) const;
    // The thread has ended: its queue is no longer found.
    void Forget(DWORD threadId);

private:
    MessageThreads() = default;

    mutable std::mutex m_mutex;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> m_queues;
};

}  // namespace nimbo::detail
