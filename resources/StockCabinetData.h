#pragma once

// Written by tools/cabinets/cinderpeak-cabinets; regenerate rather than edit.

namespace amp_dsp::stock_cabinet_data
{
// Each built-in cabinet is a complete 48 kHz mono 24-bit WAV file of 2048 samples.
inline constexpr int wavSize = 6188;

// 1x12 Open Ceramic
extern const unsigned char openCeramic1x12[wavSize];
// 1x12 Open Alnico
extern const unsigned char openAlnico1x12[wavSize];
// 4x12 Closed Heavy
extern const unsigned char closedHeavy4x12[wavSize];
} // namespace amp_dsp::stock_cabinet_data
