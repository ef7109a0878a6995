/*
 * Runs a callable on a thread of its own and blocks the caller until it returns.
 */
#include "tests/support/SmallStackThread.h"

namespace test_support
{
SmallStackThread::SmallStackThread(std::function<void()> workToRun)
    : juce::Thread("small stack", stackBytes), work(std::move(workToRun))
{
}

void SmallStackThread::run()
{
    work();
}

void SmallStackThread::runToCompletion(std::function<void()> work)
{
    SmallStackThread thread(std::move(work));
    thread.startThread();
    // -1 waits without a timeout.
    thread.waitForThreadToExit(-1);
}
} // namespace test_support
