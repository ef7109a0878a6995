#include "tests/support/RealtimeGuard.h"

#include "dsp/MonolithAmpEngine.h"
#include "wdflib/Double2.h"
#include "wdflib/KneeNorm.h"

#include "tests/support/FloatBits.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using amp_dsp::MonolithAmpEngine;
using cinderpeak_test::bitsOf;
using cinderpeak_test::fromBits;
using cinderpeak_test::ulpsBetween;
using wdflib::kneeNorm;
using Curve = amp_dsp::wdf::TriodeCurveConstants;
using wdflib::Double2;
using wdflib::kneeNormExponent;
using wdflib::kneeNormInverseExponent;

constexpr double infinity = std::numeric_limits<double>::infinity();

// The expression the curve's cut-off side is built on, as the C library evaluates it.
double byPowers(double z)
{
    return std::pow(1.0 + std::pow(z, kneeNormExponent), kneeNormInverseExponent);
}

// (1 + z^p)^q for the two double constants, in long double. Above 1 it is taken as
// z^(p q) (1 + z^-p)^q, which is the same value and does not overflow; p q is kept as it is, since
// the doubles' product is not exactly 1.
static_assert(std::numeric_limits<long double>::digits >= 64, "the reference needs extended precision");
long double exactKnee(double z)
{
    const long double p = kneeNormExponent;
    const long double q = kneeNormInverseExponent;
    const long double x = z;
    if (z < 1.0)
        return std::pow(1.0L + std::pow(x, p), q);
    return std::pow(x, p * q) * std::pow(1.0L + std::pow(x, -p), q);
}

// Distance of a double from a long double reference, in units in the last place of the reference's
// binade.
double ulpsFrom(double value, long double reference)
{
    int exponent = 0;
    std::frexp((double)reference, &exponent);
    const long double ulp = std::ldexp(1.0L, exponent - 53);
    return (double)(std::fabs((long double)value - reference) / ulp);
}

// The largest errors of kneeNorm over a set of arguments, against the powers and the exact value.
struct ErrorSurvey
{
    double worstAgainstPowers = 0.0;
    double worstAgainstExact = 0.0;
    double argumentOfWorstAgainstPowers = 0.0;
    double argumentOfWorstAgainstExact = 0.0;
    int count = 0;

    void add(double z)
    {
        const double value = kneeNorm(z);
        const double againstPowers = (double)ulpsBetween(value, byPowers(z));
        const double againstExact = ulpsFrom(value, exactKnee(z));
        if (againstPowers > worstAgainstPowers)
        {
            worstAgainstPowers = againstPowers;
            argumentOfWorstAgainstPowers = z;
        }
        if (againstExact > worstAgainstExact)
        {
            worstAgainstExact = againstExact;
            argumentOfWorstAgainstExact = z;
        }
        ++count;
    }
};

void expectWithinBounds(const ErrorSurvey& survey)
{
    EXPECT_LE(survey.worstAgainstPowers, 4.0) << "at z = " << survey.argumentOfWorstAgainstPowers;
    EXPECT_LE(survey.worstAgainstExact, 2.0) << "at z = " << survey.argumentOfWorstAgainstExact;
}

ErrorSurvey surveyOf(const std::vector<double>& arguments)
{
    ErrorSurvey survey;
    for (double z : arguments)
        survey.add(z);
    return survey;
}

constexpr int sweepPoints = 100000;

// 1e-300 to 1e6: both sides of 1, the tiny and the large.
std::vector<double> logarithmicSweep()
{
    std::vector<double> zs;
    for (int n = 0; n < sweepPoints; ++n)
        zs.push_back(std::pow(10.0, -300.0 + 306.0 * n / (sweepPoints - 1)));
    return zs;
}

// 0 to 64: the range the engine uses, evenly.
std::vector<double> linearSweep()
{
    std::vector<double> zs;
    for (int n = 0; n <= sweepPoints; ++n)
        zs.push_back(64.0 * n / sweepPoints);
    return zs;
}

// 0.1 to 10: the knee itself.
std::vector<double> sweepAroundOne()
{
    std::vector<double> zs;
    for (int n = 0; n < sweepPoints; ++n)
        zs.push_back(std::pow(10.0, -1.0 + 2.0 * n / (sweepPoints - 1)));
    return zs;
}

void addWithNeighbours(std::vector<double>& zs, double z)
{
    zs.push_back(std::nextafter(z, 0.0));
    zs.push_back(z);
    zs.push_back(std::nextafter(z, infinity));
}

// The arguments on either side of each edge of the function's tables: powers of two and the 32 cells
// of every octave out to beyond the largest it distinguishes...
std::vector<double> cellEdges()
{
    std::vector<double> zs;
    for (int octave = -430; octave <= 430; ++octave)
        for (int cell = 0; cell < 32; ++cell)
            addWithNeighbours(zs, std::ldexp(1.0 + cell / 32.0, octave));
    return zs;
}

// ... and the z whose z^2.2 or z^-2.2 falls between two of the 32 nodes of [0, 1].
std::vector<double> nodeMidpoints()
{
    std::vector<double> zs;
    for (int node = 0; node < 32; ++node)
    {
        const double midpoint = (node + 0.5) / 32.0;
        addWithNeighbours(zs, std::pow(midpoint, 1.0 / kneeNormExponent));
        addWithNeighbours(zs, std::pow(midpoint, -1.0 / kneeNormExponent));
    }
    return zs;
}

struct Sweep
{
    const char* name;
    std::vector<double> (*arguments)();
};
const std::vector<Sweep> denseSweeps = {{"logarithmic sweep", logarithmicSweep},
                                        {"linear sweep", linearSweep},
                                        {"sweep around 1", sweepAroundOne}};
const std::vector<Sweep> tableEdgeSweeps = {{"octaves and cells", cellEdges},
                                            {"node midpoints", nodeMidpoints}};

TEST(KneeNorm, StaysCloseToThePowersAndTheExactValueOverDenseSweeps)
{
    for (const auto& sweep : denseSweeps)
    {
        SCOPED_TRACE(sweep.name);
        expectWithinBounds(surveyOf(sweep.arguments()));
    }
}

TEST(KneeNorm, StaysCloseToThePowersAtTheEdgesOfItsTables)
{
    for (const auto& sweep : tableEdgeSweeps)
    {
        SCOPED_TRACE(sweep.name);
        expectWithinBounds(surveyOf(sweep.arguments()));
    }
}

TEST(KneeNorm, KeepsTheSpecialValuesOfThePowers)
{
    struct Case
    {
        const char* name;
        double z;
        double expected;
    };
    const double smallestNormal = std::numeric_limits<double>::min();
    const double smallestSubnormal = std::numeric_limits<double>::denorm_min();
    for (const auto& c : {Case{"zero", 0.0, 1.0}, Case{"negative zero", -0.0, 1.0},
                          Case{"smallest subnormal", smallestSubnormal, 1.0},
                          Case{"subnormal", 1.0e-310, 1.0}, Case{"smallest normal", smallestNormal, 1.0},
                          Case{"tiny", 1.0e-100, 1.0}, Case{"infinity", infinity, infinity}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kneeNorm(c.z), c.expected);
        EXPECT_EQ(byPowers(c.z), c.expected);
    }

    EXPECT_TRUE(std::isnan(kneeNorm(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(kneeNorm(-1.0))) << "the powers give NaN below 0";
    EXPECT_TRUE(std::isnan(kneeNorm(-infinity)));
}

TEST(KneeNorm, StaysFiniteAndExactWhereThePowersOverflow)
{
    // z^2.2 overflows above about 1.8e140, so the powers give infinity there; the knee is about z.
    // (At the largest double, z^(p q) itself exceeds the range, and infinity is the right result.)
    for (double z : {1.0e141, 1.0e200, 1.0e300, 1.0e307})
    {
        SCOPED_TRACE(z);
        EXPECT_EQ(byPowers(z), infinity);
        const double value = kneeNorm(z);
        ASSERT_TRUE(std::isfinite(value));
        // long double carries p q to 64 bits only, which at ln z ~ 700 leaves a few tenths of an ulp.
        EXPECT_LE(ulpsFrom(value, exactKnee(z)), 2.0);
    }
    EXPECT_EQ(kneeNorm(std::numeric_limits<double>::max()), infinity);
}

// Every z that the triode stages' cut-off sides receive while the engine runs a signal, recovered
// from the stages' grid voltages with copies of their shelf sections.
std::vector<double> engineCutoffArguments(const juce::AudioBuffer<float>& signal, float gain)
{
    using Circuit = amp_dsp::wdf::TriodeGridCircuit;
    constexpr double rate = 192000.0;

    MonolithAmpEngine engine;
    engine.setParameter(MonolithAmpEngine::gain, gain); // prepare takes it without a glide
    engine.prepare({rate, 2048, 2});

    std::array<std::array<amp_dsp::wdf::WdfRcHighPass, 3>, 2> shelves;
    const auto stagesOf = [&engine](int c)
    {
        const auto& channel = MonolithAmpEngine::TestProbe::channel(engine, c);
        return std::array<const amp_dsp::wdf::WdfTriodeStage*, 3>{&channel.stage1, &channel.stage2,
                                                                  &channel.stage3};
    };
    for (int c = 0; c < 2; ++c)
        for (size_t s = 0; s < 3; ++s)
        {
            shelves[(size_t)c][s].prepare(rate);
            shelves[(size_t)c][s].setCutoff(stagesOf(c)[s]->getParameters().shelfCutoffHz,
                                            Circuit::filterResistance);
        }

    std::vector<double> arguments;
    juce::AudioBuffer<float> one(2, 1);
    for (int n = 0; n < signal.getNumSamples(); ++n)
    {
        for (int c = 0; c < 2; ++c)
            one.setSample(c, 0, signal.getSample(c, n));
        juce::dsp::AudioBlock<float> block(one);
        engine.process(block);

        for (int c = 0; c < 2; ++c)
            for (size_t s = 0; s < 3; ++s)
            {
                const auto& stage = *stagesOf(c)[s];
                const auto& p = stage.getParameters();
                const double vg = amp_dsp::wdf::WdfTriodeStage::TestProbe::gridVoltage(stage);
                const double u = p.bias + vg + p.shelfAmount * shelves[(size_t)c][s].process(vg);
                if (u < 0.0)
                    arguments.push_back(Curve::cutoffSlope * p.drive * -u / p.negativeHeadroom);
            }
    }
    return arguments;
}

juce::AudioBuffer<float> loudSine(int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample(c, n, std::sin(2.0f * 3.14159265f * 110.0f * (float)n / 192000.0f));
    return buffer;
}

juce::AudioBuffer<float> fullScaleNoise(int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    juce::Random random(20240611);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample(c, n, 2.0f * random.nextFloat() - 1.0f);
    return buffer;
}

TEST(KneeNorm, StaysCloseToThePowersOnEveryArgumentTheEngineGivesIt)
{
    constexpr int samples = 4096; // two cycles of the tone at 192 kHz
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> signal;
        float gain;
    };
    const float defaultGain = MonolithAmpEngine::initialValues[MonolithAmpEngine::gain];
    for (const auto& c : {Case{"sine, default gain", loudSine(samples), defaultGain},
                          Case{"sine, full gain", loudSine(samples), 1.0f},
                          Case{"noise, default gain", fullScaleNoise(samples), defaultGain},
                          Case{"noise, full gain", fullScaleNoise(samples), 1.0f}})
    {
        SCOPED_TRACE(c.name);
        ErrorSurvey survey;
        double largest = 0.0;
        for (double z : engineCutoffArguments(c.signal, c.gain))
        {
            survey.add(z);
            largest = std::max(largest, z);
        }
        // Each stage spends a good part of a loud signal on its cut-off side, deep into the knee.
        EXPECT_GT(survey.count, samples);
        EXPECT_GT(largest, 1.0);
        expectWithinBounds(survey);
    }
}
// The two-lane form against the scalar one, lane by lane and bit for bit.

std::string exactly(double x)
{
    std::ostringstream text;
    text << std::hexfloat << x;
    return text.str();
}

// Pairs of arguments through kneeNorm (Double2), each lane checked against kneeNorm (double) of its own
// argument; the first pair that differs is kept for the report.
struct LaneComparison
{
    int mismatches = 0;
    double firstLane0 = 0.0;
    double firstLane1 = 0.0;

    void add(double lane0, double lane1)
    {
        const Double2 result = kneeNorm(Double2(lane0, lane1));
        const bool same = bitsOf(result.lane0()) == bitsOf(kneeNorm(lane0)) &&
                          bitsOf(result.lane1()) == bitsOf(kneeNorm(lane1));
        if (!same && mismatches++ == 0)
        {
            firstLane0 = lane0;
            firstLane1 = lane1;
        }
    }
};

void expectLanesMatch(const LaneComparison& comparison)
{
    EXPECT_EQ(comparison.mismatches, 0) << "first at lanes (" << exactly(comparison.firstLane0) << ", "
                                        << exactly(comparison.firstLane1) << ")";
}

// Each argument beside three others: the next one (close, mostly on the same side of 1), the one half
// the sweep away and the one at the mirrored place (far apart: in the logarithmic sweep 1e-300 beside
// 1e6, so the lanes take different rows of the tables and different series).
LaneComparison compareLanesOver(const std::vector<double>& zs)
{
    LaneComparison comparison;
    const size_t count = zs.size();
    for (size_t i = 0; i < count; ++i)
    {
        comparison.add(zs[i], zs[(i + 1) % count]);
        comparison.add(zs[i], zs[(i + count / 2) % count]);
        comparison.add(zs[i], zs[count - 1 - i]);
    }
    return comparison;
}

TEST(KneeNormTwoLanes, MatchesTheScalarFormBitForBitInEachLaneOverTheSweeps)
{
    for (const auto* sweeps : {&denseSweeps, &tableEdgeSweeps})
        for (const auto& sweep : *sweeps)
        {
            SCOPED_TRACE(sweep.name);
            expectLanesMatch(compareLanesOver(sweep.arguments()));
        }
}

// Zeros, subnormals, the ends of the octaves the tables tell apart (2^+-64), where the powers overflow,
// the largest doubles, infinities, negatives and NaNs of either sign, quiet and signalling, with payloads.
std::vector<double> specialValues()
{
    using Limits = std::numeric_limits<double>;
    return {0.0,
            -0.0,
            Limits::denorm_min(),
            1.0e-310,
            Limits::min(),
            std::nextafter(1.0, 0.0),
            1.0,
            std::nextafter(1.0, 2.0),
            std::ldexp(1.0, -64),
            std::ldexp(1.0, -65),
            std::ldexp(1.0, 64),
            std::ldexp(1.0, 65),
            1.0e141,
            1.0e300,
            Limits::max(),
            infinity,
            -infinity,
            -1.0,
            -1.0e-310,
            -Limits::denorm_min(),
            -Limits::max(),
            Limits::quiet_NaN(),
            -Limits::quiet_NaN(),
            Limits::signaling_NaN(),
            fromBits(0x7ff8000000000123ull),
            fromBits(0xfff4000000000abcull)};
}

TEST(KneeNormTwoLanes, MatchesTheScalarFormBitForBitOnSpecialValues)
{
    const auto specials = specialValues();
    {
        SCOPED_TRACE("special values in both lanes");
        LaneComparison comparison;
        for (double lane0 : specials)
            for (double lane1 : specials)
                comparison.add(lane0, lane1);
        expectLanesMatch(comparison);
    }
    {
        // One lane outside the domain while the other is inside takes the guard's selection.
        SCOPED_TRACE("special values beside ordinary arguments");
        const auto ordinary = logarithmicSweep();
        LaneComparison comparison;
        for (double special : specials)
            for (size_t i = 0; i < ordinary.size(); i += 97)
            {
                comparison.add(special, ordinary[i]);
                comparison.add(ordinary[i], special);
            }
        expectLanesMatch(comparison);
    }
}

// The triode stages call both forms per sample on the audio thread.
TEST(KneeNormTwoLanes, NeitherFormAllocatesNorLocks)
{
    const auto zs = sweepAroundOne();
    const auto specials = specialValues();
    double sink = 0.0;
    RealtimeGuard guard;
    for (size_t i = 0; i + 1 < zs.size(); i += 2)
    {
        const Double2 both = kneeNorm(Double2(zs[i], specials[i % specials.size()]));
        sink += kneeNorm(zs[i + 1]) + both.lane0();
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(guard.locks(), 0);
    EXPECT_EQ(guard.waits(), 0);
    EXPECT_TRUE(std::isfinite(sink));
}
} // namespace
