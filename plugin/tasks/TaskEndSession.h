// Asks the password-check server to end the session whose cookies a logout has just forgotten,
// so that a copy of them left anywhere no longer logs in. Best effort: nothing waits for it and
// nothing is posted back, whatever the answer. Runs once on a worker thread.
#pragma once

#include <future>
#include <string>

#include "dispatch/Task.h"

class CTaskEndSession : public CTask {
public:
    // qt: the forgotten cookies, "Q=...\r\nT=...". The future is ready once the request has been
    // made, or when the task is dropped without running.
    explicit CTaskEndSession(std::u16string qt) : m_qt(std::move(qt)) {}
    std::future<void> Done() { return m_done.get_future(); }
    void Run(CWorkerThread* worker) override;

private:
    void EndSession() const;

    std::u16string m_qt;
    std::promise<void> m_done;
};
