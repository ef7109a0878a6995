#pragma once

#include "dsp/MonolithAmpEngine.h"
#include "plugin/MonolithParameterIDs.h"
#include "processor/ParameterSpec.h"

#include <array>
#include <limits>

// One of the Monolith model's own parameters: the engine parameter it drives, the parameter the host
// sees and the factor that takes the host's value to the engine's.
struct MonolithParameter
{
    using Engine = amp_dsp::MonolithAmpEngine;

    // The knobs run 0..10 in the host and 0..1 inside the engine.
    static constexpr float knobMaximum = 10.0f;
    static constexpr float knobInterval = 0.05f;
    static constexpr float knobToEngine = 0.1f;

    Engine::ParameterIndex index = Engine::gain;
    amp_ui::ParameterSpec host;
    float toEngine = 1.0f;

    static constexpr MonolithParameter knob(Engine::ParameterIndex index, const char* id, const char* name,
                                            float defaultValue)
    {
        return {index,
                amp_ui::ParameterSpec::continuous(id, name, 0.0f, knobMaximum, knobInterval, defaultValue),
                knobToEngine};
    }

    // The engine takes the switch's 0 or 1 as it is.
    static constexpr MonolithParameter toggle(Engine::ParameterIndex index, const char* id, const char* name)
    {
        return {index, amp_ui::ParameterSpec::toggle(id, name), 1.0f};
    }
};

// The model's parameters in host order, which is the engine's index order; the common ones follow them.
inline constexpr std::array<MonolithParameter, MonolithParameter::Engine::numParameters> monolithParameters =
    {
        MonolithParameter::knob(MonolithParameter::Engine::gain, MonolithParameterIDs::gain, "Gain", 6.5f),
        MonolithParameter::knob(MonolithParameter::Engine::bass, MonolithParameterIDs::bass, "Bass", 5.5f),
        MonolithParameter::knob(MonolithParameter::Engine::middle, MonolithParameterIDs::middle, "Middle",
                                6.0f),
        MonolithParameter::knob(MonolithParameter::Engine::treble, MonolithParameterIDs::treble, "Treble",
                                5.8f),
        MonolithParameter::knob(MonolithParameter::Engine::hfDrive, MonolithParameterIDs::hfDrive, "HF Drive",
                                5.0f),
        MonolithParameter::knob(MonolithParameter::Engine::master, MonolithParameterIDs::master,
                                "Master Volume", 6.0f),
        MonolithParameter::toggle(MonolithParameter::Engine::masterBypass, MonolithParameterIDs::masterBypass,
                                  "Master Bypass"),
};

// Row i drives engine parameter i, so the host's order, the engine's indices and the processor's
// array of raw values, all indexed alike, cannot drift apart; a missing row fails here too.
static_assert(
    []
    {
        for (std::size_t i = 0; i < monolithParameters.size(); ++i)
            if (static_cast<std::size_t>(monolithParameters[i].index) != i ||
                monolithParameters[i].host.id == nullptr)
                return false;
        return true;
    }(),
    "monolithParameters must list every engine parameter once, in index order");

// The engine starts, before the processor pushes anything, where each default puts it. Exact equality
// is out of reach: 6.5f * 0.1f and 5.8f * 0.1f round to the float next to the engine's 0.65f and 0.58f,
// so the check allows that one step.
static_assert(
    []
    {
        for (const auto& parameter : monolithParameters)
        {
            const float pushed = parameter.host.defaultValue * parameter.toEngine;
            const float initial = MonolithParameter::Engine::initialValues[parameter.index];
            const float difference = pushed > initial ? pushed - initial : initial - pushed;
            if (difference > std::numeric_limits<float>::epsilon() * initial)
                return false;
        }
        return true;
    }(),
    "the engine's initialValues must be the defaults of monolithParameters as pushModelParameters scales "
    "them");
