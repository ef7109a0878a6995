#pragma once

#include "dsp/AmpEngine.h"
#include "dsp/wdf/PreampGainLaw.h"
#include "dsp/wdf/WdfPassiveToneStack.h"
#include "dsp/wdf/WdfPowerStage.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfTriodeStage.h"

#include <array>
#include <limits>

namespace amp_dsp
{
// The Monolith high-gain amplifier. Per channel the signal runs, in order, through three triode
// stages with the gain control's interstage gains between them, the passive tone stack, the master
// volume, the power stage and the output high-pass. The engine computes in double precision and
// reads and writes its float block in place.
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
    // The output high-pass keeps the power stage's DC and subsonics out of the cabinet.
    static constexpr double outputHighPassHz = 12.0;
    static constexpr double outputHighPassResistance = 100.0e3;

    MonolithAmpEngine();

    void prepare(const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void setParameter(int index, float value) override;
    void process(juce::dsp::AudioBlock<float>& block) override;
    float getSagLevel() const override;
    const char* getDescription() const override;

    double getSampleRate() const noexcept { return sampleRate; }
    float getStoredParameter(int index) const noexcept { return parameters[(size_t)index]; }
    const juce::SmoothedValue<float>& getSmoother(int index) const noexcept
    {
        return smoothers[(size_t)index];
    }

    // The per-sample values every channel shares, derived from the smoothed parameters.
    struct SampleControls
    {
        wdf::InterstageGains interstage;
        double masterFactor = 0.0;
        double bass = 0.0, middle = 0.0, treble = 0.0, hfDrive = 0.0;
    };

    // One channel's circuits, in signal order. No state is shared between channels.
    struct Channel
    {
        Channel();

        wdf::WdfTriodeStage stage1, stage2, stage3;
        wdf::WdfPassiveToneStack toneStack;
        wdf::WdfPowerStage power;
        wdf::WdfRcHighPass outputHighPass{22.0e-9, 1.0e6};

        void prepare(double rate);
        void reset() noexcept;

        double process(double x, const SampleControls& controls) noexcept;

        /** One sample through each of two channels, x0 into first and x1 into second, both replaced
            by the outputs. Each channel performs exactly the operations of process(); the two are
            stepped through every stage together so that the processor overlaps their work. */
        static void processPair(Channel& first, Channel& second, double& x0, double& x1,
                                const SampleControls& controls) noexcept;

    private:
        void applyControls(const SampleControls& controls) noexcept;
    };

    const Channel& getChannel(int index) const noexcept { return channels[(size_t)index]; }

private:
    // The smoother's target for a stored value: the bypass switch glides between 0 and 1 only.
    static float smootherTarget(int index, float value) noexcept;
    SampleControls nextControls(double preampTaperSpan, double masterLawSpan) noexcept;

    // The knob laws are pure functions of their smoothed inputs, so while a smoother rests the last
    // result is reused instead of evaluating its power of ten again. NaN inputs force the first
    // evaluation.
    struct KnobLawResults
    {
        double gain = std::numeric_limits<double>::quiet_NaN();
        wdf::InterstageGains interstage;
        double master = std::numeric_limits<double>::quiet_NaN();
        double masterLaw = 0.0;
    };

    double sampleRate = 48000.0;
    std::array<Channel, 2> channels;
    std::array<float, numParameters> parameters = initialValues;
    std::array<juce::SmoothedValue<float>, numParameters> smoothers;
    KnobLawResults knobLaws;
};
} // namespace amp_dsp
