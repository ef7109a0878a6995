#pragma once

#include <cstdint>

namespace test_support
{
// A point of the Monolith window that no control covers, away from panel edges and text, and the
// colour (ARGB) it must show.
struct WindowPixel
{
    const char* area;
    int x;
    int y;
    std::uint32_t argb;
};

// One point or more in each of the window's areas. The window's unit tests read them from the window
// painted into an image, the VST3 host test from the X server.
inline constexpr WindowPixel monolithAreaPixels[] = {
    {"header", 3, 3, 0xff0f1115},
    {"header", 935, 58, 0xff0f1115},
    {"amplifier panel", 470, 86, 0xffc85f1c},
    {"amplifier panel", 25, 200, 0xffc85f1c},
    {"amplifier panel", 850, 230, 0xffc85f1c},
    {"signal-chain panel", 25, 345, 0xff181b21},
    {"signal-chain panel", 204, 345, 0xff181b21},
    {"signal-chain panel", 470, 290, 0xff181b21},
    {"cabinet panel", 470, 537, 0xff120f0d},
    {"cabinet panel", 650, 470, 0xff120f0d},
    {"cabinet panel", 270, 460, 0xff120f0d},
    {"background", 5, 280, 0xff16120f},
    {"background", 470, 280, 0xff16120f},
    {"background", 470, 553, 0xff16120f},
};
} // namespace test_support
