#include "plugin/QuitSignalWatcher.h"

#include "tests/support/ProcessorTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

using amp_ui::QuitSignalWatcher;

namespace
{
using Handler = void (*)(int);

Handler handlerOf(int signal)
{
    struct sigaction action
    {
    };
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

extern "C" void previousHandler(int) {}

class QuitSignalWatcherTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        struct sigaction action
        {
        };
        action.sa_handler = previousHandler;
        sigemptyset(&action.sa_mask);
        sigaction(GetParam(), &action, &before);
    }
    void TearDown() override { sigaction(GetParam(), &before, nullptr); }

    struct sigaction before
    {
    };
};
} // namespace

// The handler only wakes the message loop: the call comes from the loop, once, on the message thread.
// The handler is then the default one, so that a second signal ends a quit that hangs; the watcher
// gives back the handler it found.
TEST_P(QuitSignalWatcherTest, CallsBackOnceFromTheMessageLoop)
{
    int calls = 0;
    bool onMessageThread = false;
    {
        QuitSignalWatcher watcher(
            [&]
            {
                ++calls;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
        ASSERT_TRUE(watcher.isWatching());
        EXPECT_NE(handlerOf(GetParam()), previousHandler);

        ASSERT_EQ(std::raise(GetParam()), 0);
        EXPECT_EQ(calls, 0) << "called from the signal handler";
        EXPECT_EQ(handlerOf(GetParam()), SIG_DFL);

        test_support::deliverPendingMessages(1000);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMessageThread);
        test_support::deliverPendingMessages(100);
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(handlerOf(GetParam()), previousHandler);
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, QuitSignalWatcherTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info)
                         { return info.param == SIGINT ? std::string("SIGINT") : std::string("SIGTERM"); });
