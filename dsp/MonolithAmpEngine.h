#pragma once

#include "dsp/AmpEngine.h"
#include "dsp/monolith/PreampGainLaw.h"
#include "dsp/wdf/WdfPassiveToneStack.h"
#include "dsp/wdf/WdfPowerStage.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfTriodeStage.h"
#include "wdflib/Flatten.h"

#include <algorithm>
#include <array>
#include <limits>

namespace amp_dsp
{
// The Monolith high-gain amplifier. Per channel the signal runs, in order, through three triode
// stages with the gain control's interstage gains between them, the passive tone stack, the master
// volume, the power stage and the output high-pass. The engine computes in double precision and
// reads and writes its float block in place. The circuits' values and the knob laws are the model's
// voicing (dsp/monolith/); the circuits themselves are dsp/wdf/'s.
class MonolithAmpEngine final : public AmpEngine
{
public:
    enum ParameterIndex
    {
        gain = 0,
        bass,
        middle,
        treble,
        hfDrive,
        master,
        masterBypass,
        numParameters
    };

    // Value of each parameter before the processor sends its first one.
    static constexpr std::array<float, numParameters> initialValues = {0.65f, 0.55f, 0.6f, 0.58f,
                                                                       0.5f,  0.6f,  0.0f};
    // Length of each parameter's linear glide.
    static constexpr std::array<double, numParameters> rampSeconds = {0.015, 0.02,  0.02, 0.02,
                                                                      0.015, 0.015, 0.015};

    // After a chord that stops dead at the most gainful and resonant settings (every knob at 10, input
    // and output +24 dB), a soft note played 2.5 s later comes out exactly as one played after 12 s, at
    // every oversampling variant; after 2 s it differs by a few steps of rounding (tools/rest). The
    // slowest state is the supply's sag envelope; the output itself is below 1e-7 after 0.46 s.
    static constexpr double settlingSeconds = 2.5;
    static_assert(settlingSeconds > 10.0 * *std::max_element(rampSeconds.begin(), rampSeconds.end()),
                  "the glides end long before the circuit has settled");

    MonolithAmpEngine();

    void prepare(const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void setParameter(int index, float value) override;
    void process(juce::dsp::AudioBlock<float>& block) override;
    float getSagLevel() const override;
    double getSettlingSeconds() const override { return settlingSeconds; }
    const char* getDescription() const override;

    double getSampleRate() const noexcept { return sampleRate; }
    float getStoredParameter(int index) const noexcept { return parameters[(size_t)index]; }

    // The per-sample values every channel shares, derived from the smoothed parameters.
    struct SampleControls
    {
        monolith::PreampGainLaw::InterstageGains interstage;
        double masterFactor = 0.0;
        double bass = 0.0, middle = 0.0, treble = 0.0, hfDrive = 0.0;
        // True when every value equals the previous sample's and the circuits already hold them, so
        // the tone and hf drive settings need not be applied again.
        bool repeatsPrevious = false;
    };

    // One channel's circuits, in signal order, holding its state between blocks (the channel pair runs
    // them). No state is shared between channels.
    struct Channel
    {
        Channel();

        wdf::WdfTriodeStage stage1, stage2, stage3;
        wdf::WdfPassiveToneStack toneStack;
        wdf::WdfPowerStage power;
        wdf::WdfRcHighPass outputHighPass{22.0e-9, 1.0e6};

        void prepare(double rate);
        void reset() noexcept;
    };

    // Both channels' circuits on the two lanes of a wdflib::Double2, for every block: each lane
    // computes exactly what a Channel's circuits compute, two at a time. The state lives in the Channels
    // between blocks; a block takes it over at its start and hands it back at its end (a mono block runs
    // channel 0 on both lanes and hands lane 1 to a spare Channel).
    //
    // The two channels' tone stacks normally hold the same knob positions, and then one two-lane
    // stack serves both. After mono blocks with moving knobs they may differ (each keeps the
    // positions its own tolerance rule stored); then the Channels' own stacks run, lane by lane.
    struct ChannelPair
    {
        ChannelPair();

        wdf::WdfTriodeStagePair stage1, stage2, stage3;
        wdf::WdfPassiveToneStackPair toneStack;
        wdf::WdfPowerStagePair power;
        wdf::WdfRcHighPassPair outputHighPass{22.0e-9, 1.0e6};
        bool sharedToneStack = false; // this block runs toneStack rather than the Channels' own

        void prepare(double rate);

        void takeOver(Channel& first, Channel& second) noexcept;
        void handBack(Channel& first, Channel& second) noexcept;

        // The most samples a chunk holds.
        static constexpr size_t maxChunk = 32;

        // The controls of a chunk's samples: one per sample, or one for all (stride 0) while they
        // repeat.
        struct ChunkControls
        {
            const SampleControls* values = nullptr;
            size_t stride = 1;
            const SampleControls& operator[](size_t n) const noexcept { return values[n * stride]; }
        };

        // A chunk of count (at most maxChunk) samples of first (lane 0) and second (lane 1), in
        // place, sample n with controls[n]; the tone stacks are first's and second's.
        //
        // beginChunk() runs the first stage over the chunk; finishChunk() runs the rest and
        // meanwhile the next chunk's beginChunk() part (nextCount samples of next, at most count,
        // none after the last chunk). Each stage runs over the whole chunk before the next one
        // starts: every stage still sees its samples in order, but the processor can overlap a
        // triode stage's curve with its grid network, and the next chunk's first stage with the
        // power stage, whose feedback makes each sample wait for the one before.
        void beginChunk(wdflib::Double2* samples, size_t count) noexcept;
        WDFLIB_FLATTEN void finishChunk(wdflib::Double2* samples, ChunkControls controls, size_t count,
                                        wdflib::Double2* next, size_t nextCount, Channel& first,
                                        Channel& second) noexcept;

    private:
        // finishChunk()'s last two steps, in circuit order: the tone stacks, then the power stage and
        // the output high-pass, with the next chunk's first stage woven in. Both are inline, defined
        // beside finishChunk(), their only caller, so that no second copy of their loops is built.
        inline void runToneStacks(wdflib::Double2* samples, ChunkControls controls, size_t count,
                                  Channel& first, Channel& second) noexcept;
        inline void runPowerStageBesideNextFirstStage(wdflib::Double2* samples, ChunkControls controls,
                                                      size_t count, wdflib::Double2* next,
                                                      size_t nextCount) noexcept;
    };

    // Reads a channel's circuits and a parameter's glide, for tests and benchmarks; the processor
    // needs neither.
    struct TestProbe
    {
        static const Channel& channel(const MonolithAmpEngine& engine, int index) noexcept
        {
            return engine.channels[(size_t)index];
        }
        static const juce::SmoothedValue<float>& smoother(const MonolithAmpEngine& engine, int index) noexcept
        {
            return engine.smoothers[(size_t)index];
        }
    };

private:
    // The smoother's target for a stored value: the bypass switch glides between 0 and 1 only.
    static float smootherTarget(int index, float value) noexcept;
    SampleControls nextControls(double gainTaperSpan, double masterLawSpan) noexcept;
    // Whether nextControls() would repeat the last controls: every smoother rests and nothing changed.
    bool controlsRepeat() const noexcept;

    // The knob laws are pure functions of their smoothed inputs, so while a smoother rests the last
    // result is reused instead of evaluating its power of ten again. NaN inputs force the first
    // evaluation.
    struct KnobLawResults
    {
        double gain = std::numeric_limits<double>::quiet_NaN();
        monolith::PreampGainLaw::InterstageGains interstage;
        double master = std::numeric_limits<double>::quiet_NaN();
        double masterGain = 0.0;
    };

    double sampleRate = 48000.0;
    std::array<Channel, 2> channels;
    // Receives lane 1 of a mono block, which ran a copy of channel 0; nothing reads it.
    Channel spareChannel;
    ChannelPair channelPair;
    std::array<float, numParameters> parameters = initialValues;
    std::array<juce::SmoothedValue<float>, numParameters> smoothers;
    KnobLawResults knobLaws;
    // The controls of the last sample; while every smoother rests they are the next sample's too.
    SampleControls lastControls;
    bool lastControlsCurrent = false; // false after a change of parameter, target or rate
};
} // namespace amp_dsp
