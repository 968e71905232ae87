// What a process or thread handle of a started child refers to. Waiting works on both; only the
// process handle gives the exit code. Immutable; any thread.
#pragma once

#include <memory>

#include "ChildProcess.h"
#include "KernelObject.h"

namespace nimbo::detail {

class ChildProcessHandle : public KernelObject {
public:
    ChildProcessHandle(std::shared_ptr<ChildProcess> child, bool isThread)
        : m_child(std::move(child)), m_isThread(isThread) {}

    DWORD Wait(DWORD milliseconds) override { return m_child->Wait(milliseconds); }
    ChildProcess& Child() const { return *m_child; }
    bool IsThread() const { return m_isThread; }

private:
    const std::shared_ptr<ChildProcess> m_child;
    const bool m_isThread;
};

}  // namespace nimbo::detail
