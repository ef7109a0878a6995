/*
 * Computes a real transform with a complex one of half the length, which both directions share as
 * transformHalf, working in place on workRe and workIm. The constructor limits the order and
 * builds every table and scratch array for that one size. forward loads the scratch, transforms it
 * and then separates the bins; inverse recombines the bins first and transforms afterwards. Both
 * overwrite the same scratch, so calls on one object must not overlap.
 */
#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp
{
// A plain radix-2 transform of the size / 2 complex points made of the even and odd samples, followed
// by the split step that turns it into the real input's spectrum.
RealFft::RealFft(int order)
{
    order = std::clamp(order, minOrder, maxOrder);
    size = 1 << order;
    half = size / 2;

    bitReversed.resize(static_cast<size_t>(half));
    const int bits = order - 1;
    // Reverses the low bits of each index. With half = 8 there are 3 bits, so 1 (001) maps to 4
    // (100) and 3 (011) to 6 (110).
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[static_cast<size_t>(i)] = r;
    }

    const double twoPi = 6.283185307179586476925286766559;
    cosTable.resize(static_cast<size_t>(half / 2));
    sinTable.resize(static_cast<size_t>(half / 2));
    for (int k = 0; k < half / 2; ++k)
    {
        cosTable[static_cast<size_t>(k)] = static_cast<float>(std::cos(twoPi * k / half));
        sinTable[static_cast<size_t>(k)] = static_cast<float>(-std::sin(twoPi * k / half));
    }
    // One entry more than half / 2, because the split steps of both directions also read the
    // quarter turn at k = half / 2.
    splitCos.resize(static_cast<size_t>(half / 2 + 1));
    splitSin.resize(static_cast<size_t>(half / 2 + 1));
    for (int k = 0; k <= half / 2; ++k)
    {
        splitCos[static_cast<size_t>(k)] = static_cast<float>(std::cos(twoPi * k / size));
        splitSin[static_cast<size_t>(k)] = static_cast<float>(-std::sin(twoPi * k / size));
    }
    workRe.resize(static_cast<size_t>(half));
    workIm.resize(static_cast<size_t>(half));
}

void RealFft::transformHalf(bool inverse) noexcept
{
    for (int i = 0; i < half; ++i)
    {
        const int j = bitReversed[static_cast<size_t>(i)];
        // Bit reversal is its own inverse, so each pair is swapped from its lower index only; a
        // second swap would undo the first.
        if (j > i)
        {
            std::swap(workRe[static_cast<size_t>(i)], workRe[static_cast<size_t>(j)]);
            std::swap(workIm[static_cast<size_t>(i)], workIm[static_cast<size_t>(j)]);
        }
    }

    const float direction = inverse ? -1.0f : 1.0f;
    for (int length = 2; length <= half; length *= 2)
    {
        // Shorter passes stride through the one table: with half = 8 and length = 4, step is 2 and
        // entries 0 and 2 are read.
        const int step = half / length;
        for (int start = 0; start < half; start += length)
            for (int k = 0; k < length / 2; ++k)
            {
                const auto wr = cosTable[static_cast<size_t>(k * step)];
                const auto wi = direction * sinTable[static_cast<size_t>(k * step)];
                const auto a = static_cast<size_t>(start + k);
                const auto b = a + static_cast<size_t>(length / 2);
                const auto tr = workRe[b] * wr - workIm[b] * wi;
                const auto ti = workRe[b] * wi + workIm[b] * wr;
                // Point b is written first, while point a still holds its old value.
                workRe[b] = workRe[a] - tr;
                workIm[b] = workIm[a] - ti;
                workRe[a] += tr;
                workIm[a] += ti;
            }
    }
}

void RealFft::forward(const float* input, float* re, float* im) noexcept
{
    for (int i = 0; i < half; ++i)
    {
        workRe[static_cast<size_t>(i)] = input[2 * i];
        workIm[static_cast<size_t>(i)] = input[2 * i + 1];
    }
    transformHalf(false);

    // X[k] = E[k] + W^k O[k], with E and O taken apart from Z[k] and conj(Z[half - k]).
    for (int k = 0; k <= half / 2; ++k)
    {
        // Bin 0 has no separate partner: half - 0 wraps to 0, so it pairs with itself and yields
        // both re[0] and re[half].
        const auto m = static_cast<size_t>((half - k) % half);
        const auto kk = static_cast<size_t>(k);
        const float zr = workRe[kk % static_cast<size_t>(half)], zi = workIm[kk % static_cast<size_t>(half)];
        const float cr = workRe[m], ci = -workIm[m];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const float orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
        const float wr = splitCos[kk], wi = splitSin[kk];
        const float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        re[k] = er + tr;
        im[k] = ei + ti;
        // The mirrored bin is the conjugate of E[k] - W^k O[k], so half the loop fills the whole
        // spectrum. At k = half / 2 both writes hit the same bin and agree up to rounding.
        const auto mk = static_cast<size_t>(half - k);
        re[mk] = er - tr;
        im[mk] = -(ei - ti);
    }
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void RealFft::inverse(const float* re, const float* im, float* output) noexcept
{
    // Z[k] = E[k] + i O[k], with E = (X[k] + conj X[half - k]) and O = (X[k] - conj X[half - k]) W^-k.
    for (int k = 0; k < half; ++k)
    {
        const auto kk = static_cast<size_t>(k);
        const auto mk = static_cast<size_t>(half - k);
        const float xr = re[kk], xi = k == 0 ? 0.0f : im[kk];
        const float yr = re[mk], yi = -(mk == static_cast<size_t>(half) ? 0.0f : im[mk]);
        // The factor 0.5 of forward is left out here. That 2, times the half of the unscaled
        // transform, makes the total gain size.
        const float er = xr + yr, ei = xi + yi;
        const float dr = xr - yr, di = xi - yi;
        // The table stops at a quarter turn, so later bins read it mirrored: with half = 8, k = 6
        // (135 degrees) uses entry 2 (45 degrees).
        const size_t t = kk <= static_cast<size_t>(half / 2) ? kk : static_cast<size_t>(half) - kk;
        const float wr = splitCos[t];
        // W^-k; past a quarter turn its cosine changes sign.
        const float wi = -splitSin[t];
        const float sr = kk <= static_cast<size_t>(half / 2) ? wr : -wr;
        const float orr = dr * sr - di * wi, oi = dr * wi + di * sr;
        workRe[kk] = er - oi;
        workIm[kk] = ei + orr;
    }
    transformHalf(true);
    for (int i = 0; i < half; ++i)
    {
        output[2 * i] = workRe[static_cast<size_t>(i)];
        output[2 * i + 1] = workIm[static_cast<size_t>(i)];
    }
}
} // namespace amp_dsp
