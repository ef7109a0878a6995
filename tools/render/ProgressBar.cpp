/*
 * Draws a text progress bar that rewrites a single line: each drawing starts with a carriage
 * return, and the closing step blanks the line if anything was drawn.
 */
#include "tools/render/ProgressBar.h"

#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace amp_render
{
ProgressBar::ProgressBar(std::ostream& stream, bool shouldShow)
    : out(stream), enabled(shouldShow), startTime(now())
{
}

bool ProgressBar::stderrIsTerminal()
{
#if JUCE_WINDOWS
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

double ProgressBar::now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

void ProgressBar::update(double fraction)
{
    const auto time = now();
    // A skipped call leaves lastDrawTime alone, so the redraw interval counts from the last real
    // drawing.
    if (!enabled || time - startTime < secondsBeforeShowing || time - lastDrawTime < secondsBetweenRedraws)
        return;

    lastDrawTime = time;
    draw(juce::jlimit(0.0, 1.0, fraction));
}

void ProgressBar::draw(double fraction)
{
    const auto filled = juce::roundToInt(fraction * width);
    const auto bar =
        juce::String::repeatedString("#", filled) + juce::String::repeatedString("-", width - filled);
    out << "\r[" << bar << "] " << juce::roundToInt(fraction * 100.0) << "%" << std::flush;
    shown = true;
}

void ProgressBar::finish()
{
    // At 100% the drawn text is 1 + 40 + 2 + 4 = 47 characters, so width + 8 = 48 spaces cover it.
    if (shown)
        out << "\r" << std::string(width + 8, ' ') << "\r" << std::flush;

    shown = false;
}
} // namespace amp_render
