/*
 * Measures the built-in cabinet impulse responses and checks them against fixed expectations,
 * going from table lookup through header bytes, sample statistics and spectrum to the output of
 * the decoder and the resampler. The statistics and spectra work on the doubles that
 * embeddedSamples reads with its own arithmetic, so the decoder is compared with an independent
 * reading rather than with itself. That reading takes the data to start at byte 44 in 24-bit
 * samples, a layout the header test establishes. One index serves both getStockCabinet and
 * expectedCabinets, so their orders must agree.
 */
#include "dsp/cabinet/StockCabinet.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
using amp_dsp::getStockCabinet;

constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Starts from the last byte, the most significant, and shifts each earlier one in below it: 80 BB
// 00 00 gives 0xBB80, or 48000. With a count above 4 the high bytes would be shifted out of the
// 32-bit result.
std::uint32_t readLittleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | bytes[i];
    return v;
}

// Compares exactly four bytes, without a terminator, so "fmt " needs its trailing space.
bool hasTag(const unsigned char* bytes, const char* tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

// The samples of the embedded file, read straight from its 24-bit data chunk.
std::vector<double> embeddedSamples(int index)
{
    const auto cabinet = getStockCabinet(index);
    std::vector<double> h;
    // 6188 bytes less the 44 of the header leave 6144, or 2048 samples of 3 bytes. The condition
    // leaves out an incomplete sample at the end.
    for (int offset = 44; offset + 3 <= cabinet.size; offset += 3)
    {
        auto v = (std::int32_t)readLittleEndian(cabinet.data + offset, 3);
        // Bit 23 is the sign: 0xFFFFFF reads as 16777215, and less 16777216 it becomes -1.
        // Dividing by 2^23 then puts 0x800000 at exactly -1.0.
        if (v & 0x800000)
            v -= 0x1000000;
        h.push_back(v / 8388608.0);
    }
    return h;
}

// Evaluates the Fourier sum directly at one frequency, which therefore need not fall on an FFT
// bin, at the cost of a pass over the whole response per call.
double levelDb(const std::vector<double>& h, double frequency)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * pi * frequency * (double)n / rate);
    return 20.0 * std::log10(std::abs(sum));
}

// Mean power over a band, in dB relative to the 300..1500 Hz mean.
double bandDb(const std::vector<double>& h, double low, double high)
{
    const auto band = [&](double lo, double hi)
    {
        // Averages power rather than decibels, over 24 points evenly spaced in log frequency.
        // Dividing i by 23 puts the first and last points on the band's edges.
        double power = 0.0;
        for (int i = 0; i < 24; ++i)
            power += std::pow(10.0, levelDb(h, lo * std::pow(hi / lo, i / 23.0)) / 10.0);
        return 10.0 * std::log10(power / 24.0);
    };
    // Subtracting the midrange cancels the overall gain, so the result depends only on the shape
    // of the spectrum.
    return band(low, high) - band(300.0, 1500.0);
}

// Centre of the loudest 1/6-octave band between 1 and 6 kHz.
double loudestUpperMidBand(const std::vector<double>& h)
{
    double best = 0.0, bestLevel = -1000.0;
    // Centres move by 1/12 octave while each band reaches 1/12 octave to either side, so
    // neighbours overlap by half. The last of the 32 centres lies near 5993 Hz.
    for (double centre = 1000.0; centre <= 6000.0; centre *= std::pow(2.0, 1.0 / 12.0))
    {
        const double level =
            bandDb(h, centre * std::pow(2.0, -1.0 / 12.0), centre * std::pow(2.0, 1.0 / 12.0));
        if (level > bestLevel)
        {
            best = centre;
            bestLevel = level;
        }
    }
    return best;
}

// Adds up squares from the start until they reach the given fraction of the total. The result is a
// count, not an index: four equal samples and a fraction of 0.5 give 2. An empty response gives 0,
// an all-zero one gives 1 because 0 >= 0 holds at the first sample.
int samplesHoldingEnergy(const std::vector<double>& h, double fraction)
{
    double total = 0.0;
    for (double x : h)
        total += x * x;
    double running = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        running += h[i] * h[i];
        if (running >= fraction * total)
            return (int)i + 1;
    }
    return (int)h.size();
}

struct Expected
{
    const char* name;
    const char* description;
    int peakIndex;
    // Signed: the peak is found by magnitude but compared with its sign, so an inverted response
    // fails.
    double peakHeight;
    // Number of samples from the start that hold 99 % of the energy.
    int energySamples;
};

const Expected expectedCabinets[] = {
    {"1x12 Open Ceramic", "12-inch Ceramic", 8, 0.32, 154},
    {"1x12 Open Alnico", "12-inch Alnico", 8, 0.30, 137},
    {"4x12 Closed Heavy", "4x12 Heavy Ceramic", 10, 0.29, 303},
};
} // namespace

TEST(StockCabinetTable, RowsFollowTheStockIndexAndOtherIndicesGiveRowZero)
{
    for (int index = 0; index < 3; ++index)
    {
        const auto cabinet = getStockCabinet(index);
        EXPECT_EQ(cabinet.id, index);
        EXPECT_STREQ(cabinet.name, expectedCabinets[index].name);
        EXPECT_STREQ(cabinet.name, amp_dsp::stockCabinetNames[(size_t)index]);
        EXPECT_STREQ(cabinet.description, expectedCabinets[index].description);
        EXPECT_EQ(cabinet.size, 6188);
    }
    // Two rows must differ in their data, or the fallback check below could not tell row zero from
    // another.
    EXPECT_NE(getStockCabinet(0).data, getStockCabinet(1).data);
    for (int index : {3, -1, 42, std::numeric_limits<int>::min()})
        EXPECT_EQ(getStockCabinet(index).data, getStockCabinet(0).data) << index;
}

TEST(StockCabinetFiles, AreCanonicalMono24BitWavesAt48k)
{
    for (int index = 0; index < 3; ++index)
    {
        const auto* b = getStockCabinet(index).data;
        SCOPED_TRACE(expectedCabinets[index].name);
        EXPECT_TRUE(hasTag(b, "RIFF"));
        // The RIFF size leaves out its own 8 bytes of tag and length: 6188 - 8.
        EXPECT_EQ(readLittleEndian(b + 4, 4), 6180u);
        EXPECT_TRUE(hasTag(b + 8, "WAVE"));
        EXPECT_TRUE(hasTag(b + 12, "fmt "));
        EXPECT_EQ(readLittleEndian(b + 16, 4), 16u);
        EXPECT_EQ(readLittleEndian(b + 20, 2), 1u); // PCM
        EXPECT_EQ(readLittleEndian(b + 22, 2), 1u); // mono
        EXPECT_EQ(readLittleEndian(b + 24, 4), 48000u);
        // Bytes per second, 48000 frames of 3 bytes; the frame size itself follows.
        EXPECT_EQ(readLittleEndian(b + 28, 4), 144000u);
        EXPECT_EQ(readLittleEndian(b + 32, 2), 3u);
        EXPECT_EQ(readLittleEndian(b + 34, 2), 24u);
        EXPECT_TRUE(hasTag(b + 36, "data"));
        EXPECT_EQ(readLittleEndian(b + 40, 4), 6144u);
    }
}

TEST(StockCabinetFiles, HaveTheirPeakEnergyMeanAndSpread)
{
    for (int index = 0; index < 3; ++index)
    {
        const auto& e = expectedCabinets[index];
        SCOPED_TRACE(e.name);
        const auto h = embeddedSamples(index);
        ASSERT_EQ(h.size(), 2048u);

        size_t peak = 0;
        double energy = 0.0, sum = 0.0;
        for (size_t i = 0; i < h.size(); ++i)
        {
            // The strict comparison keeps the first of several equally high samples.
            peak = std::abs(h[i]) > std::abs(h[peak]) ? i : peak;
            energy += h[i] * h[i];
            sum += h[i];
        }
        EXPECT_EQ((int)peak, e.peakIndex);
        EXPECT_NEAR(h[peak], e.peakHeight, 0.005);
        // The three responses share one level: the root of their summed squares is 0.65.
        EXPECT_NEAR(std::sqrt(energy), 0.65, 1e-4);
        EXPECT_NEAR(sum / 2048.0, 0.0, 1e-6);
        EXPECT_EQ(samplesHoldingEnergy(h, 0.99), e.energySamples);
    }
}

// The broad shape a guitarist hears, band levels relative to the 300..1500 Hz midrange.
TEST(StockCabinetFiles, SoundLikeGuitarCabinets)
{
    for (int index = 0; index < 3; ++index)
    {
        SCOPED_TRACE(expectedCabinets[index].name);
        const auto h = embeddedSamples(index);
        EXPECT_LT(bandDb(h, 40.0, 60.0), -10.0) << "lows below the speaker's range are cut";
        EXPECT_LT(bandDb(h, 9000.0, 11000.0), -12.0) << "the top end falls away";
        EXPECT_LT(bandDb(h, 9000.0, 11000.0), bandDb(h, 5000.0, 6000.0) - 8.0) << "steeply above 5..6 kHz";
        EXPECT_GT(bandDb(h, 2000.0, 4000.0), 2.0) << "upper-mid presence";
        EXPECT_GT(bandDb(h, 2000.0, 4000.0), bandDb(h, 6000.0, 8000.0) + 5.0) << "presence peaks below 4 kHz";
        const double presence = loudestUpperMidBand(h);
        EXPECT_GE(presence, 2000.0) << "presence peak";
        EXPECT_LE(presence, 4000.0) << "presence peak";
    }

    const auto ceramic = embeddedSamples(0);
    const auto alnico = embeddedSamples(1);
    const auto closed = embeddedSamples(2);
    EXPECT_GT(bandDb(ceramic, 4000.0, 8000.0), bandDb(alnico, 4000.0, 8000.0) + 3.0) << "ceramic brighter";
    EXPECT_GT(bandDb(ceramic, 2000.0, 4000.0), bandDb(alnico, 2000.0, 4000.0) + 2.0)
        << "ceramic more aggressive";
    EXPECT_GT(bandDb(closed, 90.0, 115.0), 3.0) << "closed-back resonance near 100 Hz";
    EXPECT_GT(bandDb(closed, 90.0, 115.0), bandDb(closed, 250.0, 500.0) + 6.0) << "scooped lower mids";
    EXPECT_LT(bandDb(closed, 50.0, 60.0), bandDb(closed, 90.0, 115.0) - 12.0) << "tight below the resonance";
    EXPECT_LT(bandDb(ceramic, 90.0, 115.0), 0.0) << "open backs have no box resonance";
    EXPECT_LT(bandDb(alnico, 90.0, 115.0), 0.0) << "open backs have no box resonance";
    // The table gives 303 samples against 154, a gap of 149.
    EXPECT_GT(samplesHoldingEnergy(closed, 0.99), samplesHoldingEnergy(ceramic, 0.99) + 100)
        << "longest tail";
}

TEST(StockCabinetPreparation, DecodesToTheEmbeddedSamples)
{
    for (int index = 0; index < 3; ++index)
    {
        amp_dsp::IRLoadRequest request;
        request.stockIndex = index;
        juce::AudioBuffer<float> buffer;
        double sourceRate = 0.0;
        juce::String name;
        ASSERT_EQ(amp_dsp::decodeImpulseResponse(request, buffer, sourceRate, name),
                  amp_dsp::IRDecodeResult::decoded);

        const auto h = embeddedSamples(index);
        ASSERT_EQ(buffer.getNumSamples(), 2048);
        // A 24-bit sample fits a float exactly and one step is 2^-23, about 1.19e-7, so this
        // tolerance rejects an error of even a single step.
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR(buffer.getSample(0, i), h[(size_t)i], 1e-7) << index << " " << i;
    }
}

TEST(StockCabinetPreparation, AtAHostRateOf44100ItBecomes1882SamplesWithZeroMean)
{
    for (int index = 0; index < 3; ++index)
    {
        amp_dsp::IRLoadRequest request;
        request.stockIndex = index;
        juce::AudioBuffer<float> decoded;
        double sourceRate = 0.0;
        juce::String name;
        ASSERT_EQ(amp_dsp::decodeImpulseResponse(request, decoded, sourceRate, name),
                  amp_dsp::IRDecodeResult::decoded);

        const auto converted = amp_dsp::resampleImpulseResponse(decoded, sourceRate, 44100.0);
        ASSERT_EQ(converted.getNumChannels(), 1);
        // 2048 * 44100 / 48000 is 1881.6, rounded up.
        ASSERT_EQ(converted.getNumSamples(), 1882);
        double sum = 0.0;
        for (int i = 0; i < converted.getNumSamples(); ++i)
            sum += converted.getSample(0, i);
        EXPECT_NEAR(sum / 1882.0, 0.0, 1e-8) << index;
    }
}
