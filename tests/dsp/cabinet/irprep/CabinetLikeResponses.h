#pragma once

#include <string>
#include <vector>

namespace irprep_test
{
// A response as a file holds it: one or two channels of one length, at a rate.
struct TestResponse
{
    std::string name;
    std::vector<std::vector<float>> channels;
    int rate = 48000;
};

// Responses of the kinds real cabinet files hold, built from the stock cabinets: the three stock
// cabinets, a closed-back cabinet with a room tail, an open-back one with a long decaying tail, a
// two-microphone stereo pair and the room-tail cabinet at 96 kHz. Each is scaled so that its largest
// sample sits at the reader's peak bound, the loudest such a file may be.
std::vector<TestResponse> cabinetLikeResponsesAtThePeakBound();

// Exponentially decaying noise, low-passed like a room's diffuse tail (two one-pole sections):
// starting at initialLevel (RMS), falling by 60 dB in rt60 seconds.
std::vector<float> decayingNoise(int length, int rate, double rt60, double lowPassHz, double initialLevel,
                                 int seed);

// Each channel's gain on a white input referred to 48 kHz, sqrt(sum h^2 * rate / 48000), computed
// here in double precision independently of the reader.
std::vector<double> referredEnergies(const TestResponse& response);

// The largest magnitude over all channels.
float peakOf(const TestResponse& response);

void scale(TestResponse& response, double gain);
} // namespace irprep_test
