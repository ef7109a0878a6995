#include "tools/render/ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>

using amp_render::ProgressBar;

// A render that is over in a moment, or output that is not a terminal, gets no bar at all; a long
// one gets a bar that is wiped at the end so the summary line starts clean.
TEST(ProgressBarTest, AppearsOnlyForLongRendersAndIsWipedAtTheEnd)
{
    std::ostringstream quick, disabled, slow;
    ProgressBar quickBar(quick, true);
    ProgressBar disabledBar(disabled, false);
    ProgressBar slowBar(slow, true);

    quickBar.update(0.5);
    quickBar.finish();
    EXPECT_EQ(quick.str(), "");

    juce::Thread::sleep(static_cast<int>(ProgressBar::secondsBeforeShowing * 1000.0) + 100);

    disabledBar.update(0.5);
    disabledBar.finish();
    EXPECT_EQ(disabled.str(), "");

    slowBar.update(0.5);
    EXPECT_NE(slow.str().find("50%"), std::string::npos) << slow.str();
    slowBar.finish();
    EXPECT_EQ(slow.str().back(), '\r');
}
