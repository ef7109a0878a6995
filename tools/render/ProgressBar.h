#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace amp_render
{
// A one-line progress bar for renders long enough to wait for. It appears only after a moment has
// passed, redraws a few times a second and is wiped by finish(), so quick renders and output that is
// not a terminal stay free of it.
class ProgressBar
{
public:
    static constexpr double secondsBeforeShowing = 0.5;
    static constexpr double secondsBetweenRedraws = 0.1;
    static constexpr int width = 40;

    ProgressBar(std::ostream& stream, bool enabled);

    void update(double fraction);
    void finish();

    // Whether the standard error stream is a terminal, where a redrawn line makes sense.
    static bool stderrIsTerminal();

private:
    static double now();
    void draw(double fraction);

    std::ostream& out;
    bool enabled = false;
    bool shown = false;
    double startTime = 0.0;
    double lastDrawTime = 0.0;
};
} // namespace amp_render
