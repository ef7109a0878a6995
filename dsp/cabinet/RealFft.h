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
    void makeStageTwiddles();
    void makeSplitTwiddles();

    int size = 0;
    int half = 0; // the points of the complex transform inside
    // For each radix-4 stage of length n, longest first: w^p, w^2p and w^3p (w = e^(-2 pi i / n)) for
    // p < n / 4, as six runs of n / 4 values: real of w^p, imaginary of w^p, real of w^2p, ...
    std::vector<float> stageTwiddles;
    std::vector<float> splitCos, splitSin; // e^(-2 pi i k / size), k <= half / 2
    std::vector<float> scratch;            // two split buffers of half complex points
};
} // namespace amp_dsp
