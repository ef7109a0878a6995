/*
 * Checks the float FFT in both directions against references computed in double and against
 * spectra known in closed form. Random signals go through forwardOf and inverseOf, and the result
 * is compared with referenceSpectrum or with the input times the size. Small orders use the plain
 * sum as reference and large ones a double FFT, which is itself checked against the sum where both
 * are affordable. Further tests cover the limits of the order, exact repeatability and the absence
 * of allocations and locks.
 */
#include "dsp/cabinet/RealFft.h"

#include "tests/support/RealtimeExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace
{
using amp_dsp::RealFft;
using Spectrum = std::vector<std::complex<double>>;

constexpr double twoPi = 6.283185307179586476925286766559;

// The largest order whose reference is the direct sum; above it the double FFT below serves.
constexpr int largestDirectOrder = 10;

size_t toIndex(int i)
{
    return static_cast<size_t>(i);
}

// e^(-2 pi i k / n) for k < n, in double.
Spectrum unitRoots(int n)
{
    Spectrum roots(toIndex(n));
    // Each root is computed from its own angle. Multiplying one root up step by step would let
    // rounding errors build up along the table.
    for (int k = 0; k < n; ++k)
        roots[toIndex(k)] = std::polar(1.0, -twoPi * k / n);
    return roots;
}

// X[k] = sum x[t] e^(-2 pi i k t / n) for the bins 0 .. n / 2, summed directly.
Spectrum directDft(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    const Spectrum roots = unitRoots(n);
    Spectrum spectrum(toIndex(n / 2 + 1));
    // The roots repeat after n, so the index is taken modulo n: for n = 16, k = 3 and t = 7 the
    // product 21 uses root 5. At order 10 the product stays below 524288, well within an int.
    for (int k = 0; k <= n / 2; ++k)
        for (int t = 0; t < n; ++t)
            spectrum[toIndex(k)] += static_cast<double>(x[toIndex(t)]) * roots[toIndex(k * t % n)];
    return spectrum;
}

// An iterative radix-2 complex FFT in double (bit reversal, then butterflies), for the bins 0 .. n / 2.
Spectrum doubleFft(const std::vector<float>& x)
{
    // The size must be a power of two, since both the bit reversal and the doubling stages rely on
    // it.
    const int n = static_cast<int>(x.size());
    Spectrum a(x.begin(), x.end());
    // Here j counts along as the bit-reversed i. Adding one starts at the top bit and carries
    // downwards: for n = 8, i = 1, 2, 3 give j = 4, 2, 6.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        // Each pair is met twice, once from either side. Swapping only when i is the smaller keeps
        // the second meeting from undoing the first.
        if (i < j)
            std::swap(a[toIndex(i)], a[toIndex(j)]);
    }
    const Spectrum roots = unitRoots(n);
    // Each stage joins neighbouring transforms of half the length into one. A stage of length 4 in
    // a size of 16 needs every fourth root, so k = 1 uses root 4, which is -i.
    for (int length = 2; length <= n; length *= 2)
        for (int start = 0; start < n; start += length)
            for (int k = 0; k < length / 2; ++k)
            {
                // Both values are read before either place is written, because the results go back
                // to the same two places.
                const auto even = a[toIndex(start + k)];
                const auto odd = a[toIndex(start + k + length / 2)] * roots[toIndex(k * (n / length))];
                a[toIndex(start + k)] = even + odd;
                a[toIndex(start + k + length / 2)] = even - odd;
            }
    // The input is real, so the bins above n / 2 are conjugates of those kept and add nothing to
    // the comparison.
    a.resize(toIndex(n / 2 + 1));
    return a;
}

Spectrum referenceSpectrum(const std::vector<float>& x)
{
    // Order 10, with 1024 samples, still uses the sum; order 11 is the first to use the FFT.
    return x.size() <= (size_t{1} << largestDirectOrder) ? directDft(x) : doubleFft(x);
}

std::vector<float> randomSignal(int size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> x(toIndex(size));
    for (auto& v : x)
        v = sample(random);
    return x;
}

// Real and imaginary parts lie in separate arrays, as RealFft takes and returns them.
struct SplitSpectrum
{
    std::vector<float> re, im;
};

// The outputs start as NaN, so that a bin or sample left unwritten shows.
SplitSpectrum forwardOf(RealFft& fft, const std::vector<float>& x)
{
    const auto bins = toIndex(fft.getNumBins());
    SplitSpectrum s{std::vector<float>(bins, std::nanf("")), std::vector<float>(bins, std::nanf(""))};
    fft.forward(x.data(), s.re.data(), s.im.data());
    return s;
}

std::vector<float> inverseOf(RealFft& fft, const SplitSpectrum& s)
{
    std::vector<float> x(toIndex(fft.getSize()), std::nanf(""));
    fft.inverse(s.re.data(), s.im.data(), x.data());
    return x;
}

// The RMS of the difference over the RMS of the reference.
double relativeRmsError(const SplitSpectrum& got, const Spectrum& expected)
{
    // A NaN left in the result makes the sums NaN, and the EXPECT_LT on them then fails. The
    // reference must not be all zero, or the division has no meaning.
    double error = 0.0, power = 0.0;
    for (size_t k = 0; k < expected.size(); ++k)
    {
        error += std::norm(std::complex<double>(got.re[k], got.im[k]) - expected[k]);
        power += std::norm(expected[k]);
    }
    return std::sqrt(error / power);
}

double relativeRmsError(const std::vector<float>& got, const std::vector<double>& expected)
{
    double error = 0.0, power = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The float is widened to double before the subtraction, so the measurement adds no float
        // rounding of its own.
        error += (got[i] - expected[i]) * (got[i] - expected[i]);
        power += expected[i] * expected[i];
    }
    return std::sqrt(error / power);
}

// What a good float FFT keeps to: rounding grows with the number of stages.
double errorBound(int order)
{
    // This gives 4e-7 at order 4 and 1.7e-6 at order 17, as a ratio of RMS values.
    return 1e-7 * order;
}

// The parameter is the order, from which the tests also derive their seeds, so that each order
// gets a signal of its own.
class RealFftOrderTest : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST(RealFftReferenceTest, DoubleFftAgreesWithTheDirectSum)
{
    // The large orders are checked against doubleFft alone, so it is checked here where both exist.
    const auto x = randomSignal(1 << largestDirectOrder, 7);
    const Spectrum direct = directDft(x), fast = doubleFft(x);
    double error = 0.0, power = 0.0;
    for (size_t k = 0; k < direct.size(); ++k)
        error += std::norm(fast[k] - direct[k]), power += std::norm(direct[k]);
    // The limit is over a million times tighter than the smallest errorBound, so the reference's
    // own error does not count in the float tests.
    EXPECT_LT(std::sqrt(error / power), 1e-13);
}

TEST_P(RealFftOrderTest, ForwardMatchesTheDoubleReference)
{
    const int order = GetParam();
    RealFft fft(order);
    ASSERT_EQ(fft.getSize(), 1 << order);
    ASSERT_EQ(fft.getNumBins(), (1 << order) / 2 + 1);

    const auto x = randomSignal(fft.getSize(), static_cast<unsigned>(order));
    const auto spectrum = forwardOf(fft, x);
    EXPECT_LT(relativeRmsError(spectrum, referenceSpectrum(x)), errorBound(order));
    // The first and last bins of a real signal have no imaginary part. Exact zeros are required
    // here, not merely small values.
    EXPECT_EQ(spectrum.im.front(), 0.0f);
    EXPECT_EQ(spectrum.im.back(), 0.0f);
}

TEST_P(RealFftOrderTest, InverseOfForwardGivesSizeTimesTheInputAndLeavesNoState)
{
    const int order = GetParam();
    RealFft fft(order);
    const auto x = randomSignal(fft.getSize(), 100u + static_cast<unsigned>(order));
    const auto spectrum = forwardOf(fft, x);
    const auto back = inverseOf(fft, spectrum);

    std::vector<double> scaled(x.size());
    // The inverse does not divide by the size, so a round trip at order 4 returns 16 times the
    // input.
    for (size_t i = 0; i < x.size(); ++i)
        scaled[i] = static_cast<double>(fft.getSize()) * x[i];
    // The bound is doubled because the error of the forward transform adds to that of the inverse.
    EXPECT_LT(relativeRmsError(back, scaled), 2.0 * errorBound(order));

    // The scratch carries nothing from one call to the next: the same input gives the same bits.
    const auto again = forwardOf(fft, x);
    EXPECT_EQ(again.re, spectrum.re);
    EXPECT_EQ(again.im, spectrum.im);
    EXPECT_EQ(inverseOf(fft, again), back);
}

TEST_P(RealFftOrderTest, InverseIgnoresTheImaginaryPartsOfDcAndNyquist)
{
    const int order = GetParam();
    RealFft fft(order);
    auto spectrum = forwardOf(fft, randomSignal(fft.getSize(), 200u + static_cast<unsigned>(order)));
    const auto clean = inverseOf(fft, spectrum);
    // The values are arbitrary and not zero. The output must stay equal in each sample, so these
    // two entries may not enter the result at all.
    spectrum.im.front() = 3.5f;
    spectrum.im.back() = -1.25f;
    EXPECT_EQ(inverseOf(fft, spectrum), clean);
}

// Range leaves out its end, hence the + 1 that brings in the largest order.
INSTANTIATE_TEST_SUITE_P(EveryOrder, RealFftOrderTest,
                         ::testing::Range(RealFft::minOrder, RealFft::maxOrder + 1));

namespace
{
// A signal whose spectrum is known in closed form, at a size.
struct AnalyticCase
{
    const char* name;
    double (*sample)(int t, int size);
    std::complex<double> (*bin)(int k, int size);
};

// The bin must lie strictly between 0 and size / 2, which is 8 at the smallest size. At either end
// a cosine would put its whole weight in one bin and a sine would vanish.
constexpr int someBin = 3;

// A cosine shares its weight between bin 3 and its mirror image above the kept bins, so bin 3
// holds size / 2, which is 8 at size 16. The sine gives the same amount as -8i.
const AnalyticCase analyticCases[] = {
    {"impulse", [](int t, int) { return t == 0 ? 1.0 : 0.0; },
     [](int, int) { return std::complex<double>(1.0); }},
    {"delayed impulse", [](int t, int) { return t == 5 ? 1.0 : 0.0; },
     [](int k, int size) { return std::polar(1.0, -twoPi * k * 5 / size); }},
    {"dc", [](int, int) { return 1.0; },
     [](int k, int size) { return std::complex<double>(k == 0 ? size : 0.0); }},
    {"nyquist", [](int t, int) { return t % 2 == 0 ? 1.0 : -1.0; },
     [](int k, int size) { return std::complex<double>(k == size / 2 ? size : 0.0); }},
    {"cosine at one bin", [](int t, int size) { return std::cos(twoPi * someBin * t / size); },
     [](int k, int size) { return std::complex<double>(k == someBin ? size / 2.0 : 0.0); }},
    {"sine at one bin", [](int t, int size) { return std::sin(twoPi * someBin * t / size); },
     [](int k, int size) { return std::complex<double>(0.0, k == someBin ? -size / 2.0 : 0.0); }},
};
} // namespace

TEST(RealFftAnalyticTest, KnownSignalsGiveTheirSpectraBothWays)
{
    for (int order : {RealFft::minOrder, 11, RealFft::maxOrder})
        for (const auto& c : analyticCases)
        {
            SCOPED_TRACE(testing::Message() << c.name << " at order " << order);
            RealFft fft(order);
            const int size = fft.getSize();
            std::vector<float> x(toIndex(size));
            std::vector<double> exactX(x.size());
            for (int t = 0; t < size; ++t)
                x[toIndex(t)] = static_cast<float>(exactX[toIndex(t)] = c.sample(t, size));

            const auto spectrum = forwardOf(fft, x);
            // Most of the expected bins are zero, so an error relative to each bin would be
            // undefined. The worst error is held against the largest bin instead.
            double peak = 0.0, worst = 0.0;
            SplitSpectrum exact{std::vector<float>(toIndex(fft.getNumBins())),
                                std::vector<float>(toIndex(fft.getNumBins()))};
            for (int k = 0; k < fft.getNumBins(); ++k)
            {
                const auto expected = c.bin(k, size);
                exact.re[toIndex(k)] = static_cast<float>(expected.real());
                exact.im[toIndex(k)] = static_cast<float>(expected.imag());
                peak = std::max(peak, std::abs(expected));
                const std::complex<double> got(spectrum.re[toIndex(k)], spectrum.im[toIndex(k)]);
                worst = std::max(worst, std::abs(got - expected));
            }
            EXPECT_LT(worst, 1e-6 * peak);

            // From the exact spectrum back to size times the signal (whose peak is 1).
            const auto back = inverseOf(fft, exact);
            double worstBack = 0.0;
            for (int t = 0; t < size; ++t)
                worstBack = std::max(worstBack, std::abs(back[toIndex(t)] - size * exactX[toIndex(t)]));
            EXPECT_LT(worstBack, 1e-6 * size);
        }
}

TEST(RealFftTest, OrderIsLimitedToTheSupportedRange)
{
    // Orders outside the range are moved to its nearest end: 3 gives the size of order 4, and 18
    // that of order 17.
    const struct
    {
        int order, size;
    } cases[] = {{-1, 16},     {3, 16},     {RealFft::minOrder, 16}, {RealFft::maxOrder, 131072},
                 {18, 131072}, {40, 131072}};
    for (const auto& c : cases)
    {
        RealFft fft(c.order);
        EXPECT_EQ(fft.getSize(), c.size) << "order " << c.order;
        EXPECT_EQ(fft.getNumBins(), c.size / 2 + 1) << "order " << c.order;
    }
}

TEST(RealFftTest, ForwardAndInverseNeitherAllocateNorLock)
{
    for (int order : {RealFft::minOrder, 9, 10, RealFft::maxOrder})
    {
        RealFft fft(order);
        // The buffers are allocated before the guard is created, so that it watches only the two
        // transforms.
        const auto x = randomSignal(fft.getSize(), 1);
        std::vector<float> re(toIndex(fft.getNumBins())), im(re.size()), y(x.size());
        RealtimeGuard guard;
        fft.forward(x.data(), re.data(), im.data());
        fft.inverse(re.data(), im.data(), y.data());
        expectRealtimeSafe(guard);
    }
}
