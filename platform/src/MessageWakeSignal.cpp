#include "MessageWakeSignal.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace nimbo::detail {

namespace {

bool AddToPollSet(int pollFd, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

timespec ToTimespec(MessageWakeSignal::Clock::time_point when) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(when.time_since_epoch());
    timespec spec{};
    spec.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
    spec.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
    // An all-zero time would disarm the timer instead of firing it.
    if (spec.tv_sec == 0 && spec.tv_nsec == 0) {
        spec.tv_nsec = 1;
    }
    return spec;
}

}  // namespace

MessageWakeSignal::Descriptor::~Descriptor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

MessageWakeSignal::MessageWakeSignal(Descriptor poll, Descriptor event, Descriptor timer)
    : m_poll(std::move(poll)), m_event(std::move(event)), m_timer(std::move(timer)) {}

std::unique_ptr<MessageWakeSignal> MessageWakeSignal::Create() {
    Descriptor poll(::epoll_create1(EPOLL_CLOEXEC));
    Descriptor event(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    // steady_clock is CLOCK_MONOTONIC, so due times convert directly.
    Descriptor timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!poll.IsValid() || !event.IsValid() || !timer.IsValid() ||
        !AddToPollSet(poll.Get(), event.Get()) || !AddToPollSet(poll.Get(), timer.Get())) {
        return nullptr;
    }
    return std::unique_ptr<MessageWakeSignal>(
        new MessageWakeSignal(std::move(poll), std::move(event), std::move(timer)));
}

void MessageWakeSignal::SetInputPending(bool pending) {
    if (pending == m_pending) {
        return;
    }
    uint64_t count = 1;
    // Non-blocking; the eventfd counter is either 0 or 1 here, so neither call can fail for lack
    // of room or data.
    const ssize_t done = pending ? ::write(m_event.Get(), &count, sizeof count)
                                 : ::read(m_event.Get(), &count, sizeof count);
    m_pending = done == sizeof count ? pending : m_pending;
}

void MessageWakeSignal::SetTimerDue(std::optional<Clock::time_point> due) {
    if (due == m_armed) {
        return;
    }
    // Setting the time also clears an expiry not yet read.
    itimerspec spec{};
    if (due) {
        spec.it_value = ToTimespec(*due);
    }
    if (::timerfd_settime(m_timer.Get(), TFD_TIMER_ABSTIME, &spec, nullptr) == 0) {
        m_armed = due;
    }
}

}  // namespace nimbo::detail
