#pragma once

#include <vector>

namespace amp_dsp
{
// A real-input FFT of one power-of-two size. Everything it needs (twiddles, scratch) is made by the
// constructor; forward and inverse allocate nothing, lock nothing and call nothing outside this class,
// so the audio thread may run them. One object serves one thread at a time (its scratch is its own).
//
// Spectra are split: re[k] and im[k] for the bins k = 0 .. size / 2 (getNumBins() of each), in natural
// order; im[0] and im[size / 2] are 0 after forward. inverse is not scaled: inverse(forward(x)) gives
// size * x, so a caller that multiplies spectra folds the 1 / size into one of them.
class RealFft
{
public:
    static constexpr int minOrder = 4;  // 16 points
    static constexpr int maxOrder = 17; // 131072 points

    // order is limited to minOrder .. maxOrder.
    explicit RealFft(int order);

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    // input: getSize() samples; re, im: getNumBins() values each. input may not alias re or im.
    void forward(const float* input, float* re, float* im) noexcept;
    // re, im: getNumBins() values each (im[0] and im[size / 2] are ignored); output: getSize() samples.
    void inverse(const float* re, const float* im, float* output) noexcept;

private:
    void transformHalf(bool inverse) noexcept;

    int size = 0;
    int half = 0;
    std::vector<int> bitReversed;
    std::vector<float> cosTable, sinTable; // e^(-2 pi i k / half), k < half / 2
    std::vector<float> splitCos, splitSin; // e^(-2 pi i k / size), k <= half / 2
    std::vector<float> workRe, workIm;
};
} // namespace amp_dsp
