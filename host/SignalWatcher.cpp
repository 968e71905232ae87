#include "SignalWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace nimbo::host {

namespace {

// The write end of the live watcher's pipe, -1 when there is none; read by the signal handler.
std::atomic<int> g_signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free fd");

// The byte that tells the watcher thread to end; signal numbers are never 0.
constexpr unsigned char kStopByte = 0;

void OnSignal(int signal) {
    const int savedErrno = errno;
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a wake-up for the watcher; dropping this one loses nothing.
        [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

std::unique_ptr<SignalWatcher> SignalWatcher::Start(Handler handler, std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot create the signal pipe: ") + std::strerror(errno);
        return nullptr;
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK);
    int expected = -1;
    if (!g_signalPipe.compare_exchange_strong(expected, writeEnd.Get())) {
        error = "another signal watcher is running";
        return nullptr;
    }
    std::unique_ptr<SignalWatcher> watcher(
        new SignalWatcher(std::move(handler), std::move(readEnd), std::move(writeEnd)));

    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        if (sigaction(signal, &action, &watcher->m_previous[watcher->m_installed]) != 0) {
            error = std::string("cannot handle signal ") + std::to_string(signal) + ": " +
                    std::strerror(errno);
            return nullptr;
        }
        ++watcher->m_installed;
    }
    return watcher;
}

SignalWatcher::SignalWatcher(Handler handler, UniqueFd readEnd, UniqueFd writeEnd)
    : m_handler(std::move(handler)),
      m_readEnd(std::move(readEnd)),
      m_writeEnd(std::move(writeEnd)),
      m_thread([this] { Watch(); }) {}

SignalWatcher::~SignalWatcher() {
    for (int i = 0; i < m_installed; ++i) {
        sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    g_signalPipe.store(-1);
    // The pipe may be full of signal bytes; the thread drains it, so keep trying.
    while (write(m_writeEnd.Get(), &kStopByte, 1) != 1 && (errno == EINTR || errno == EAGAIN)) {
        std::this_thread::yield();
    }
    m_thread.join();
}

void SignalWatcher::Watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = read(m_readEnd.Get(), &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 1 || byte == kStopByte) {
            return;
        }
        m_handler(byte);
    }
}

}  // namespace nimbo::host
