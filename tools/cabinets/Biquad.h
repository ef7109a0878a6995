#pragma once

namespace cabinets
{
// One second-order section in direct form II transposed, designed with the bilinear transform
// (the familiar audio-EQ cookbook shapes).
class Biquad
{
public:
    enum class Shape
    {
        lowPass,
        highPass,
        peak,
    };

    Biquad(Shape shape, double frequency, double q, double gainDb, double sampleRate);

    double process(double x) noexcept;

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};
} // namespace cabinets
