#pragma once

#include <juce_dsp/juce_dsp.h>

namespace amp_dsp
{
// An amplifier model as the processor drives it: prepared for the (oversampled) rate, fed its model
// parameters at the start of every block, then run in place over the block. Every call comes from the
// processor, which serialises them; implementations need no locks.
class AmpEngine
{
public:
    virtual ~AmpEngine() = default;

    // Only the sample rate of the ProcessSpec is used. Must not allocate: the processor calls it on the audio
    // thread when the oversampling factor changes.
    virtual void prepare(const juce::dsp::ProcessSpec& spec) = 0;

    // Clears the signal state; parameters and tuning stay.
    virtual void reset() = 0;

    // index 0..6 (others are ignored); the value is clamped to 0..1.
    virtual void setParameter(int index, float value) = 0;

    // Processes at most the first two channels of the block in place.
    virtual void process(juce::dsp::AudioBlock<float>& block) = 0;

    // Supply sag of channel 0 in dB, between about -5.19 and 0.
    virtual float getSagLevel() const = 0;

    // How long, in seconds, the circuit takes after its input falls silent to come back within rounding
    // of its resting point, whatever it played and however its parameters stand, parameter glides
    // included. The processor stops running an engine that has had this long of silence, and starts it
    // again from where it stood.
    virtual double getSettlingSeconds() const = 0;

    virtual const char* getDescription() const = 0;
};
} // namespace amp_dsp
