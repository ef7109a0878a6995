#pragma once

namespace amp_dsp
{
// Every filter of the plug-in keeps its corner at or below 0.45 of its sample rate, where the
// bilinear transform's frequency warping is still mild and a corner can never reach Nyquist.
//
// T is the type the caller works in. The fraction is first rounded to T and the product is formed in
// double, so highestCorner<double> is 0.45 * rate and highestCorner<float> is
// (float)(rate * (double)0.45f), the value a float stage that multiplies by 0.45f gets.
template <typename T = double> constexpr T highestCorner(double sampleRate) noexcept
{
    constexpr T fraction = T(0.45);
    return static_cast<T>(sampleRate * static_cast<double>(fraction));
}
} // namespace amp_dsp
