#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"

#include "tests/dsp/cabinet/irprep/CabinetLikeResponses.h"
#include "tests/dsp/cabinet/irprep/TestWavFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using amp_dsp::ImpulseResponseLimits;
using amp_dsp::IRDecodeResult;
using irprep_test::TestResponse;

// The verdict on a response stored as a 32-bit float file, as the loader reaches it.
class EnergyBoundTest : public testing::Test
{
protected:
    IRDecodeResult verdictOn(const TestResponse& response)
    {
        const auto file =
            scratch.write("response.wav", irprep_test::makeWavBytes(response.channels, response.rate,
                                                                    irprep_test::SampleFormat::float32));
        amp_dsp::IRLoadRequest request;
        request.isFile = true;
        request.path = file.getFullPathName();
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
        return amp_dsp::decodeImpulseResponse(request, buffer, rate, name);
    }

    irprep_test::ScratchFolder scratch;
};

std::string describe(const TestResponse& response)
{
    std::string text = response.name + ": peak " + std::to_string(irprep_test::peakOf(response)) + ", energy";
    for (const auto energy : irprep_test::referredEnergies(response))
        text += " " + std::to_string(energy);
    return text;
}

TestResponse constant(int length, int rate, float value)
{
    return {"all ones, " + std::to_string(length) + " samples at " + std::to_string(rate) + " Hz",
            {std::vector<float>(static_cast<size_t>(length), value)},
            rate};
}

// White noise uniform over full scale: every sample within the peak bound, 2 s long.
TestResponse fullScaleNoise(int rate)
{
    juce::Random random(rate);
    std::vector<float> samples(static_cast<size_t>(2 * rate));
    for (auto& x : samples)
        x = 2.0f * random.nextFloat() - 1.0f;
    return {"full-scale noise, 2 s at " + std::to_string(rate) + " Hz", {samples}, rate};
}
} // namespace

// Responses of the kinds cabinet files hold load even at the loudest the peak bound allows; noise and
// flat responses, which pass every per-sample check, are refused for their energy, per channel.
TEST_F(EnergyBoundTest, CabinetsAtThePeakBoundLoadAndNoiseAndFlatResponsesAreRefused)
{
    std::vector<std::pair<TestResponse, IRDecodeResult>> cases;
    for (auto& response : irprep_test::cabinetLikeResponsesAtThePeakBound())
        cases.emplace_back(std::move(response), IRDecodeResult::decoded);

    cases.emplace_back(fullScaleNoise(48000), IRDecodeResult::energyAboveBound); // the file
    cases.emplace_back(fullScaleNoise(44100), IRDecodeResult::energyAboveBound);
    cases.emplace_back(constant(96000, 48000, 1.0f), IRDecodeResult::energyAboveBound);
    // The shortest all-ones responses refused, at two rates: sqrt(n * rate / 48000) just above the bound.
    const auto shortestRefused = [](int rate)
    {
        const auto limit = ImpulseResponseLimits::maxEnergy;
        return static_cast<int>(limit * limit * ImpulseResponseLimits::energyReferenceRate / rate) + 1;
    };
    cases.emplace_back(constant(shortestRefused(48000), 48000, 1.0f), IRDecodeResult::energyAboveBound);
    cases.emplace_back(constant(shortestRefused(96000), 96000, 1.0f), IRDecodeResult::energyAboveBound);
    cases.emplace_back(constant(shortestRefused(96000) - 1, 96000, 1.0f), IRDecodeResult::decoded);
    // One channel above the bound is enough.
    auto pair = irprep_test::cabinetLikeResponsesAtThePeakBound().front();
    pair.name = "a stock cabinet beside a constant at the peak bound";
    pair.channels.push_back(std::vector<float>(pair.channels.front().size(), ImpulseResponseLimits::maxPeak));
    cases.emplace_back(pair, IRDecodeResult::energyAboveBound);

    for (const auto& [response, expected] : cases)
    {
        ASSERT_LE(irprep_test::peakOf(response), ImpulseResponseLimits::maxPeak) << response.name;
        EXPECT_EQ(verdictOn(response), expected) << describe(response);
    }
}

// The same response recorded at 44.1, 48, 96 or 192 kHz gets the same verdict: just under the bound it
// loads at every rate, just over it it is refused at every rate. The response is a room-like decaying
// noise, whose energy rather than its peak reaches the bound (a cabinet-like response scaled to the
// energy bound would pass the peak bound first).
TEST_F(EnergyBoundTest, TheVerdictDoesNotDependOnTheSourceRate)
{
    const TestResponse room{"room", {irprep_test::decayingNoise(48000, 48000, 0.5, 6000.0, 1.0, 9)}, 48000};
    const auto energyAt48k = irprep_test::referredEnergies(room).front();

    for (const auto rate : {44100, 48000, 96000, 192000})
    {
        juce::AudioBuffer<float> buffer(1, static_cast<int>(room.channels.front().size()));
        buffer.copyFrom(0, 0, room.channels.front().data(), buffer.getNumSamples());
        const auto converted =
            rate == room.rate ? buffer : amp_dsp::resampleImpulseResponse(buffer, room.rate, rate);
        const TestResponse copy{
            "room at " + std::to_string(rate) + " Hz",
            {{converted.getReadPointer(0), converted.getReadPointer(0) + converted.getNumSamples()}},
            rate};

        for (const auto& [fraction, expected] :
             {std::pair{0.98, IRDecodeResult::decoded}, std::pair{1.02, IRDecodeResult::energyAboveBound}})
        {
            auto scaled = copy;
            irprep_test::scale(scaled, fraction * ImpulseResponseLimits::maxEnergy / energyAt48k);
            ASSERT_LT(irprep_test::peakOf(scaled), ImpulseResponseLimits::maxPeak) << scaled.name;
            EXPECT_EQ(verdictOn(scaled), expected)
                << describe(scaled) << " at " << fraction << " of the bound";
        }
    }
}
