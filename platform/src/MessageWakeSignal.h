// The pollable face of a message queue: one descriptor (an epoll set of an eventfd and a
// timerfd) that is readable while the queue has input or a timer is due. Not thread-safe: the
// owning queue drives it under its lock, and the descriptors live as long as the object.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace nimbo::detail {

class MessageWakeSignal {
public:
    using Clock = std::chrono::steady_clock;

    // null when the kernel refuses a descriptor.
    static std::unique_ptr<MessageWakeSignal> Create();

    int Fd() const { return m_poll.Get(); }
    // Readable from now on while pending, until called with false.
    void SetInputPending(bool pending);
    // Readable from the given time on (never when empty), until called again.
    void SetTimerDue(std::optional<Clock::time_point> due);

private:
    class Descriptor {
    public:
        explicit Descriptor(int fd = -1) : m_fd(fd) {}
        ~Descriptor();
        Descriptor(Descriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
        Descriptor& operator=(Descriptor&&) = delete;
        int Get() const { return m_fd; }
        bool IsValid() const { return m_fd >= 0; }

    private:
        int m_fd;
    };

    MessageWakeSignal(Descriptor poll, Descriptor event, Descriptor timer);

    Descriptor m_poll;
    Descriptor m_event;
    Descriptor m_timer;
    bool m_pending = false;
    std::optional<Clock::time_point> m_armed;
};

}  // namespace nimbo::detail
