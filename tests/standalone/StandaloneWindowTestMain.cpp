#include "tests/host/XDisplayAccess.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The tests' windows go on a bare X server, where JUCE's first window would end the process with an
// X error (JUCE installs its error handler only in a JUCEApplication): Xlib is prepared first.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    host_checks::x11::prepareXlib();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
