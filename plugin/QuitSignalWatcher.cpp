#include "plugin/QuitSignalWatcher.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#endif

namespace amp_ui
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr std::array<int, 2> quitSignals{SIGINT, SIGTERM};

// The handler reads the pipe's write end from here: a lock-free atomic is safe in a signal handler.
std::atomic<int> handlerWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The actions in place before ours (JUCE's own for SIGINT), given back as the watcher goes.
std::array<struct sigaction, quitSignals.size()> previousActions{};

extern "C" void writeQuitByte(int)
{
    const int savedErrno = errno;
    const int fd = handlerWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0)
    {
        const char byte = 1;
        // A full pipe already holds a request: nothing is lost when this write fails.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool makeNonBlockingCloseOnExec(int fd)
{
    const int statusFlags = ::fcntl(fd, F_GETFL);
    const int descriptorFlags = ::fcntl(fd, F_GETFD);
    return statusFlags >= 0 && descriptorFlags >= 0 && ::fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) == 0;
}
} // namespace
#endif

QuitSignalWatcher::QuitSignalWatcher(std::function<void()> onQuit) : onQuitSignal(std::move(onQuit))
{
    install();
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    uninstall();
}

#if JUCE_LINUX || JUCE_BSD
void QuitSignalWatcher::install()
{
    jassert(handlerWriteFd.load() < 0); // one watcher at a time

    int fds[2];
    if (::pipe(fds) != 0)
        return;
    readFd = fds[0];
    writeFd = fds[1];
    if (!makeNonBlockingCloseOnExec(readFd) || !makeNonBlockingCloseOnExec(writeFd))
    {
        uninstall();
        return;
    }

    juce::LinuxEventLoop::registerFdCallback(readFd, [this](int) { signalArrived(); });
    handlerWriteFd.store(writeFd);

    struct sigaction action
    {
    };
    action.sa_handler = writeQuitByte;
    sigemptyset(&action.sa_mask);
    // Restarted system calls spare the audio and JACK threads an EINTR they may not expect.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &action, &previousActions[i]);
    watching = true;
}

void QuitSignalWatcher::uninstall()
{
    // The handlers go first, so that none writes to a pipe about to close.
    if (watching)
        for (size_t i = 0; i < quitSignals.size(); ++i)
            ::sigaction(quitSignals[i], &previousActions[i], nullptr);
    handlerWriteFd.store(-1);

    if (readFd >= 0)
    {
        if (watching)
            juce::LinuxEventLoop::unregisterFdCallback(readFd);
        ::close(readFd);
    }
    if (writeFd >= 0)
        ::close(writeFd);
    readFd = writeFd = -1;
    watching = false;
}

void QuitSignalWatcher::signalArrived()
{
    char bytes[16];
    while (::read(readFd, bytes, sizeof(bytes)) > 0)
    {
    }
    if (onQuitSignal)
        onQuitSignal();
}
#else
void QuitSignalWatcher::install() {}
void QuitSignalWatcher::uninstall() {}
void QuitSignalWatcher::signalArrived() {}
#endif
} // namespace amp_ui
