#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace host_checks
{
// An area of a window as the screen shows it, row by row, each pixel 0xffRRGGBB.
struct ScreenPixels
{
    int width = 0;
    int height = 0;
    std::vector<juce::uint32> argb;

    juce::uint32 getPixel(int x, int y) const { return argb[(size_t)(y * width + x)]; }
};
} // namespace host_checks
