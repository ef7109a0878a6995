#pragma once

#include <functional>

namespace amp_ui
{
// Turns SIGINT and SIGTERM into one call on the message thread, so that a Ctrl-C in the terminal or a
// session manager's SIGTERM ends the Standalone through its normal quit, which saves its settings.
//
// The handler itself does nothing but write a byte into a pipe (async-signal-safe); the pipe's read
// end wakes JUCE's Linux event loop, which makes the call. Each handler is reset as it runs
// (SA_RESETHAND): a second signal of the same kind, if the quit hangs, ends the process as it would
// have without us. At most one watcher exists at a time; it must be made and destroyed on the message
// thread, after the message manager exists. On platforms without JUCE's Linux event loop it watches
// nothing.
class QuitSignalWatcher final
{
public:
    explicit QuitSignalWatcher(std::function<void()> onQuitSignal);
    ~QuitSignalWatcher();

    QuitSignalWatcher(const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

    // Whether the handlers are in place (false where the platform has none, or the pipe failed).
    bool isWatching() const { return watching; }

private:
    void install();
    void uninstall();
    void signalArrived();

    std::function<void()> onQuitSignal;
    int readFd = -1;
    int writeFd = -1;
    bool watching = false;
};
} // namespace amp_ui
