#include "tools/render/DemoPhrase.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using amp_render::DemoPhrase;

namespace
{
constexpr double rate = DemoPhrase::sampleRate;

// Rendered once: the phrase takes a moment and every test only reads it.
const juce::AudioBuffer<float>& phrase()
{
    static const auto audio = DemoPhrase::render();
    return audio;
}

double centsBetween(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}
} // namespace

TEST(DemoPhraseTest, IsAnEightSecondMonoDiSignalAtMinusSixDecibelsPeak)
{
    const auto& audio = phrase();
    ASSERT_EQ(audio.getNumChannels(), 1);
    EXPECT_NEAR(audio.getNumSamples() / rate, 8.0, 0.5);
    EXPECT_NEAR(TestAudio::peakDecibels(audio, rate, 0.0, 8.0), -6.0, 1.5);

    // A DI track is dense, not a few spikes: its RMS sits well under its peak, but not far under.
    const auto rms = TestAudio::rmsDecibels(audio, rate, 0.0, 8.0);
    EXPECT_GT(rms, -28.0);
    EXPECT_LT(rms, -12.0);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_TRUE(std::isfinite(audio.getSample(0, i))) << "sample " << i;
}

TEST(DemoPhraseTest, IsTheSameOnEveryCall)
{
    const auto again = DemoPhrase::render();
    ASSERT_EQ(again.getNumSamples(), phrase().getNumSamples());
    for (int i = 0; i < again.getNumSamples(); ++i)
        ASSERT_EQ(again.getSample(0, i), phrase().getSample(0, i)) << "sample " << i;
}

// The single notes of the opening lick, measured while each one rings on its own. A loop tuned to
// whole samples, or one that forgets its filters' delay, is a few cents off at these pitches.
TEST(DemoPhraseTest, SingleNotesAreInTune)
{
    struct Note
    {
        const char* name;
        double start;
        double end;
        double frequency;
    };

    const Note notes[] = {
        {"A3", 0.06, 0.45, 220.0},
        {"E4", 1.06, 1.45, 329.63},
        {"G4", 1.56, 1.72, 392.0},
    };

    for (const auto& note : notes)
        EXPECT_NEAR(centsBetween(TestAudio::pitchOf(phrase(), rate, note.start, note.end), note.frequency),
                    0.0, 3.0)
            << note.name;
}

// Palm-muted chugs stop almost at once; the closing chord is left to ring.
TEST(DemoPhraseTest, PalmMutesDieQuicklyAndTheLastChordRings)
{
    const auto chugAttack = TestAudio::rmsDecibels(phrase(), rate, 4.0, 4.04);
    const auto chugEnd = TestAudio::rmsDecibels(phrase(), rate, 4.19, 4.24);
    EXPECT_LT(chugEnd, chugAttack - 15.0);

    const auto chordStart = TestAudio::rmsDecibels(phrase(), rate, 5.6, 6.0);
    const auto chordLater = TestAudio::rmsDecibels(phrase(), rate, 7.0, 7.4);
    EXPECT_GT(chordLater, chordStart - 20.0);
}
