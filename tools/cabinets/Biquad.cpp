/*
 * Turns a shape, frequency, Q and gain into five normalised coefficients once, in the constructor,
 * then filters one sample per call. The state carries over between calls, so each signal needs its
 * own object.
 */
#include "Biquad.h"

#include <cmath>

namespace cabinets
{
Biquad::Biquad(Shape shape, double frequency, double q, double gainDb, double sampleRate)
{
    const double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * frequency / sampleRate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    // The gain is split between numerator and denominator: 6 dB gives 1.41 here, and the peak's
    // centre gain is its square, about 2.
    const double amplitude = std::pow(10.0, gainDb / 40.0);

    double a0 = 1.0;
    switch (shape)
    {
    case Shape::lowPass:
        b0 = b2 = (1.0 - cosW) / 2.0;
        b1 = 1.0 - cosW;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    case Shape::highPass:
        b0 = b2 = (1.0 + cosW) / 2.0;
        b1 = -(1.0 + cosW);
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    case Shape::peak:
        b0 = 1.0 + alpha * amplitude;
        b1 = -2.0 * cosW;
        b2 = 1.0 - alpha * amplitude;
        a0 = 1.0 + alpha / amplitude;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha / amplitude;
        break;
    }

    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
}

double Biquad::process(double x) noexcept
{
    const double y = b0 * x + z1;
    // Needs the previous sample's z2, so z2 is updated after it.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}
} // namespace cabinets
