#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// A double's bits, for tests that compare results bit for bit or count units in the last place.
namespace cinderpeak_test
{
inline std::uint64_t bitsOf(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double fromBits(std::uint64_t bits)
{
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

/** Distance in units in the last place between two finite doubles, counting across zero. */
inline std::int64_t ulpsBetween(double a, double b)
{
    auto ordered = [](double x)
    {
        const auto bits = (std::int64_t)bitsOf(x);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t difference = ordered(a) - ordered(b);
    return difference < 0 ? -difference : difference;
}
} // namespace cinderpeak_test
