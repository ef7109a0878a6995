#pragma once

#include <algorithm>
#include <cmath>

// Solves f(v) = 0 for an f that rises monotonically in v, with the root between lo and hi: bisection
// keeps the bracket, and Newton steps speed it up wherever they stay inside it. Used as the exact
// reference for the diode models.
template <typename F, typename DF> double solveMonotone(F f, DF df, double lo, double hi)
{
    double v = 0.5 * (lo + hi);
    for (int i = 0; i < 200; ++i)
    {
        const double fv = f(v);
        if (fv > 0.0)
            hi = v;
        else
            lo = v;
        double next = v - fv / df(v);
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        if (std::abs(next - v) < 1.0e-15 * std::max(1.0, std::abs(v)))
            return next;
        v = next;
    }
    return v;
}
