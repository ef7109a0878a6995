#include "dsp/cabinet/RealFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The real transform of size points runs a complex transform of half = size / 2 points (the even
// samples as real parts, the odd ones as imaginary parts) and a split step that turns its spectrum
// into the real input's. The complex transform is a Stockham radix-4 decimation in frequency on split
// arrays: every stage reads one buffer and writes the other, so no bit reversal is needed, and past the
// first stage its inner loop runs along contiguous points that share one twiddle, which the compiler
// turns into packed arithmetic. The inverse runs the same forward transform on the spectrum with real
// and imaginary parts exchanged, and exchanges them back on the way out.
namespace amp_dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// The four outputs of a radix-4 butterfly before their twiddles, from points a, b, c, d a quarter of
// the stage's length apart.
struct Butterfly4
{
    float y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
};

inline Butterfly4 butterfly4(float ar, float ai, float br, float bi, float cr, float ci, float dr,
                             float di) noexcept
{
    const float apcR = ar + cr, apcI = ai + ci;
    const float amcR = ar - cr, amcI = ai - ci;
    const float bpdR = br + dr, bpdI = bi + di;
    const float bmdR = br - dr, bmdI = bi - di;
    // y1 = (a - c) - i (b - d), y3 = (a - c) + i (b - d)
    return {apcR + bpdR, apcI + bpdI, amcR + bmdI, amcI - bmdR,
            apcR - bpdR, apcI - bpdI, amcR - bmdI, amcI + bmdR};
}

// The first stage (length half, stride 1). Points are taken from either the interleaved real input
// (real part from even samples, imaginary part from odd) or split arrays; the loop runs along p, which
// the twiddles follow, and its outputs land four apart.
template <bool interleavedInput>
void firstRadix4Stage(int m, const float* __restrict tw, const float* __restrict xr,
                      const float* __restrict xi, float* __restrict yr, float* __restrict yi) noexcept
{
    const float* const w1r = tw;
    const float* const w1i = tw + m;
    const float* const w2r = tw + 2 * m;
    const float* const w2i = tw + 3 * m;
    const float* const w3r = tw + 4 * m;
    const float* const w3i = tw + 5 * m;
    for (int p = 0; p < m; ++p)
    {
        Butterfly4 b;
        if constexpr (interleavedInput)
            b = butterfly4(xr[2 * p], xr[2 * p + 1], xr[2 * (p + m)], xr[2 * (p + m) + 1],
                           xr[2 * (p + 2 * m)], xr[2 * (p + 2 * m) + 1], xr[2 * (p + 3 * m)],
                           xr[2 * (p + 3 * m) + 1]);
        else
            b = butterfly4(xr[p], xi[p], xr[p + m], xi[p + m], xr[p + 2 * m], xi[p + 2 * m], xr[p + 3 * m],
                           xi[p + 3 * m]);
        yr[4 * p] = b.y0r;
        yi[4 * p] = b.y0i;
        yr[4 * p + 1] = b.y1r * w1r[p] - b.y1i * w1i[p];
        yi[4 * p + 1] = b.y1r * w1i[p] + b.y1i * w1r[p];
        yr[4 * p + 2] = b.y2r * w2r[p] - b.y2i * w2i[p];
        yi[4 * p + 2] = b.y2r * w2i[p] + b.y2i * w2r[p];
        yr[4 * p + 3] = b.y3r * w3r[p] - b.y3i * w3i[p];
        yi[4 * p + 3] = b.y3r * w3i[p] + b.y3i * w3r[p];
    }
}

struct Twiddles3
{
    float w1r, w1i, w2r, w2i, w3r, w3i;
};

// count contiguous butterflies that share one set of twiddles (none in the last stage), from points
// quarter apart in x into the four runs y0 .. y3. Every run has a pointer of its own, so that the
// compiler knows they do not overlap and packs the loop without run-time checks.
template <bool twiddled>
void butterflyRun(int count, int quarter, Twiddles3 w, const float* __restrict xr, const float* __restrict xi,
                  float* __restrict y0r, float* __restrict y0i, float* __restrict y1r, float* __restrict y1i,
                  float* __restrict y2r, float* __restrict y2i, float* __restrict y3r,
                  float* __restrict y3i) noexcept
{
    for (int q = 0; q < count; ++q)
    {
        const auto b = butterfly4(xr[q], xi[q], xr[q + quarter], xi[q + quarter], xr[q + 2 * quarter],
                                  xi[q + 2 * quarter], xr[q + 3 * quarter], xi[q + 3 * quarter]);
        y0r[q] = b.y0r;
        y0i[q] = b.y0i;
        if constexpr (twiddled)
        {
            y1r[q] = b.y1r * w.w1r - b.y1i * w.w1i;
            y1i[q] = b.y1r * w.w1i + b.y1i * w.w1r;
            y2r[q] = b.y2r * w.w2r - b.y2i * w.w2i;
            y2i[q] = b.y2r * w.w2i + b.y2i * w.w2r;
            y3r[q] = b.y3r * w.w3r - b.y3i * w.w3i;
            y3i[q] = b.y3r * w.w3i + b.y3i * w.w3r;
        }
        else
        {
            y1r[q] = b.y1r;
            y1i[q] = b.y1i;
            y2r[q] = b.y2r;
            y2i[q] = b.y2i;
            y3r[q] = b.y3r;
            y3i[q] = b.y3i;
        }
    }
}

// The inverse's last stage of length 4: the four runs interleaved, real and imaginary parts exchanged.
void swappedInterleavedButterflyRun(int count, const float* __restrict xr, const float* __restrict xi,
                                    float* __restrict y0, float* __restrict y1, float* __restrict y2,
                                    float* __restrict y3) noexcept
{
    for (int q = 0; q < count; ++q)
    {
        const auto b = butterfly4(xr[q], xi[q], xr[q + count], xi[q + count], xr[q + 2 * count],
                                  xi[q + 2 * count], xr[q + 3 * count], xi[q + 3 * count]);
        y0[2 * q] = b.y0i;
        y0[2 * q + 1] = b.y0r;
        y1[2 * q] = b.y1i;
        y1[2 * q + 1] = b.y1r;
        y2[2 * q] = b.y2i;
        y2[2 * q + 1] = b.y2r;
        y3[2 * q] = b.y3i;
        y3[2 * q + 1] = b.y3r;
    }
}

// A stage of length 4 m at stride s (s >= 4): for each p, s contiguous butterflies share one twiddle.
void radix4Stage(int m, int s, const float* tw, const float* xr, const float* xi, float* yr,
                 float* yi) noexcept
{
    for (int p = 0; p < m; ++p)
    {
        const Twiddles3 w{tw[p], tw[m + p], tw[2 * m + p], tw[3 * m + p], tw[4 * m + p], tw[5 * m + p]};
        float* const y0r = yr + 4 * s * p;
        float* const y0i = yi + 4 * s * p;
        butterflyRun<true>(s, s * m, w, xr + s * p, xi + s * p, y0r, y0i, y0r + s, y0i + s, y0r + 2 * s,
                           y0i + 2 * s, y0r + 3 * s, y0i + 3 * s);
    }
}

// The last stage when it has length 4 (no twiddles), at stride s: into split arrays, or for the
// inverse interleaved into yr.
template <bool swappedInterleavedOutput>
void lastRadix4Stage(int s, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    if constexpr (swappedInterleavedOutput)
        swappedInterleavedButterflyRun(s, xr, xi, yr, yr + 2 * s, yr + 4 * s, yr + 6 * s);
    else
        butterflyRun<false>(s, s, {}, xr, xi, yr, yi, yr + s, yi + s, yr + 2 * s, yi + 2 * s, yr + 3 * s,
                            yi + 3 * s);
}

// The last stage when half is an odd power of two: length 2, no twiddles, at stride s.
void radix2Run(int s, const float* __restrict xr, const float* __restrict xi, float* __restrict y0r,
               float* __restrict y0i, float* __restrict y1r, float* __restrict y1i) noexcept
{
    for (int q = 0; q < s; ++q)
    {
        y0r[q] = xr[q] + xr[q + s];
        y0i[q] = xi[q] + xi[q + s];
        y1r[q] = xr[q] - xr[q + s];
        y1i[q] = xi[q] - xi[q + s];
    }
}

void swappedInterleavedRadix2Run(int s, const float* __restrict xr, const float* __restrict xi,
                                 float* __restrict y0, float* __restrict y1) noexcept
{
    for (int q = 0; q < s; ++q)
    {
        y0[2 * q] = xi[q] + xi[q + s];
        y0[2 * q + 1] = xr[q] + xr[q + s];
        y1[2 * q] = xi[q] - xi[q + s];
        y1[2 * q + 1] = xr[q] - xr[q + s];
    }
}

template <bool swappedInterleavedOutput>
void lastRadix2Stage(int s, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    if constexpr (swappedInterleavedOutput)
        swappedInterleavedRadix2Run(s, xr, xi, yr, yr + 2 * s);
    else
        radix2Run(s, xr, xi, yr, yi, yr + s, yi + s);
}

struct SplitBuffer
{
    float* re;
    float* im;
};

// The forward complex transform of half points from xr, xi (interleaved in xr, or split). first and
// second are scratch, first not holding the input; the stages alternate between them. A split result
// is left in one of them, the one returned; an interleaved one, with parts exchanged, goes to output.
template <bool interleavedInput, bool swappedInterleavedOutput>
SplitBuffer complexForward(int half, const float* twiddles, const float* xr, const float* xi,
                           SplitBuffer first, SplitBuffer second, float* output) noexcept
{
    int length = half;
    firstRadix4Stage<interleavedInput>(length / 4, twiddles, xr, xi, first.re, first.im);
    twiddles += 6 * (length / 4);
    length /= 4;
    int stride = 4;
    SplitBuffer from = first, to = second;
    for (; length >= 8; length /= 4, stride *= 4)
    {
        radix4Stage(length / 4, stride, twiddles, from.re, from.im, to.re, to.im);
        twiddles += 6 * (length / 4);
        std::swap(from, to);
    }
    const SplitBuffer result = swappedInterleavedOutput ? SplitBuffer{output, nullptr} : to;
    if (length == 4)
        lastRadix4Stage<swappedInterleavedOutput>(stride, from.re, from.im, result.re, result.im);
    else
        lastRadix2Stage<swappedInterleavedOutput>(stride, from.re, from.im, result.re, result.im);
    return result;
}

// The spectrum X of the real input from the spectrum Z of its even and odd samples taken as complex
// points: X[k] = E[k] + W^k O[k] with E[k] = (Z[k] + conj Z[half - k]) / 2,
// O[k] = (Z[k] - conj Z[half - k]) / 2i, W = e^(-2 pi i / size); X[half - k] follows from the same E
// and O. The run takes count bins k upwards from z, w and x, and the bins half - k downwards from
// zDown and xDown, each through a pointer of its own.
void splitForwardRun(int count, const float* __restrict zr, const float* __restrict zi,
                     const float* __restrict zrDown, const float* __restrict ziDown,
                     const float* __restrict wr, const float* __restrict wi, float* __restrict re,
                     float* __restrict im, float* __restrict reDown, float* __restrict imDown) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const float zkr = zr[k], zki = zi[k], zjr = zrDown[-k], zji = ziDown[-k];
        const float er = 0.5f * (zkr + zjr), ei = 0.5f * (zki - zji);
        const float orr = 0.5f * (zki + zji), oi = 0.5f * (zjr - zkr);
        const float tr = wr[k] * orr - wi[k] * oi, ti = wr[k] * oi + wi[k] * orr;
        re[k] = er + tr;
        im[k] = ei + ti;
        reDown[-k] = er - tr;
        imDown[-k] = ti - ei;
    }
}

void splitForward(int half, const float* zr, const float* zi, const float* wr, const float* wi, float* re,
                  float* im) noexcept
{
    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[half] = zr[0] - zi[0];
    im[half] = 0.0f;
    re[half / 2] = zr[half / 2];
    im[half / 2] = -zi[half / 2];
    const int down = half - 1;
    splitForwardRun(half / 2 - 1, zr + 1, zi + 1, zr + down, zi + down, wr + 1, wi + 1, re + 1, im + 1,
                    re + down, im + down);
}

// The inverse of splitForward, unscaled (twice Z): Z[k] = E[k] + i O[k] with
// E[k] = X[k] + conj X[half - k], O[k] = (X[k] - conj X[half - k]) W^-k, in runs as there.
void splitInverseRun(int count, const float* __restrict re, const float* __restrict im,
                     const float* __restrict reDown, const float* __restrict imDown,
                     const float* __restrict wr, const float* __restrict wi, float* __restrict zr,
                     float* __restrict zi, float* __restrict zrDown, float* __restrict ziDown) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const float xkr = re[k], xki = im[k], xjr = reDown[-k], xji = imDown[-k];
        const float er = xkr + xjr, ei = xki - xji;
        const float dr = xkr - xjr, di = xki + xji;
        const float orr = dr * wr[k] + di * wi[k], oi = di * wr[k] - dr * wi[k];
        zr[k] = er - oi;
        zi[k] = ei + orr;
        zrDown[-k] = er + oi;
        ziDown[-k] = orr - ei;
    }
}

void splitInverse(int half, const float* re, const float* im, const float* wr, const float* wi, float* zr,
                  float* zi) noexcept
{
    zr[0] = re[0] + re[half];
    zi[0] = re[0] - re[half];
    zr[half / 2] = 2.0f * re[half / 2];
    zi[half / 2] = -2.0f * im[half / 2];
    const int down = half - 1;
    splitInverseRun(half / 2 - 1, re + 1, im + 1, re + down, im + down, wr + 1, wi + 1, zr + 1, zi + 1,
                    zr + down, zi + down);
}
} // namespace

RealFft::RealFft(int order)
{
    order = std::clamp(order, minOrder, maxOrder);
    size = 1 << order;
    half = size / 2;
    makeStageTwiddles();
    makeSplitTwiddles();
    scratch.resize(static_cast<size_t>(4 * half));
}

void RealFft::makeStageTwiddles()
{
    for (int length = half; length >= 8; length /= 4)
    {
        const int m = length / 4;
        for (int power = 1; power <= 3; ++power)
        {
            for (int p = 0; p < m; ++p)
                stageTwiddles.push_back(static_cast<float>(std::cos(twoPi * power * p / length)));
            for (int p = 0; p < m; ++p)
                stageTwiddles.push_back(static_cast<float>(-std::sin(twoPi * power * p / length)));
        }
    }
}

void RealFft::makeSplitTwiddles()
{
    splitCos.resize(static_cast<size_t>(half / 2 + 1));
    splitSin.resize(static_cast<size_t>(half / 2 + 1));
    for (int k = 0; k <= half / 2; ++k)
    {
        splitCos[static_cast<size_t>(k)] = static_cast<float>(std::cos(twoPi * k / size));
        splitSin[static_cast<size_t>(k)] = static_cast<float>(-std::sin(twoPi * k / size));
    }
}

void RealFft::forward(const float* input, float* re, float* im) noexcept
{
    float* const work = scratch.data();
    const SplitBuffer a{work, work + half}, b{work + 2 * half, work + 3 * half};
    const auto z = complexForward<true, false>(half, stageTwiddles.data(), input, nullptr, a, b, nullptr);
    splitForward(half, z.re, z.im, splitCos.data(), splitSin.data(), re, im);
}

void RealFft::inverse(const float* re, const float* im, float* output) noexcept
{
    float* const work = scratch.data();
    const SplitBuffer a{work, work + half}, b{work + 2 * half, work + 3 * half};
    splitInverse(half, re, im, splitCos.data(), splitSin.data(), a.re, a.im);
    // The parts exchanged: the forward transform of i conj Z is i conj of its inverse.
    complexForward<false, true>(half, stageTwiddles.data(), a.im, a.re, b, a, output);
}
} // namespace amp_dsp
