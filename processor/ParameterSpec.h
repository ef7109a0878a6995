#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace juce
{
class RangedAudioParameter;
}

namespace amp_ui
{
// One host parameter as the plug-in publishes it: identifier, name, range, step, skew, default and
// unit. The tables of the common parameters and of each model's own hold one of these per parameter,
// and the layout the host sees is made from them, so each of these facts is written once.
struct ParameterSpec
{
    enum class Kind
    {
        continuous,
        choice,
        toggle
    };

    Kind kind = Kind::continuous;
    const char* id = nullptr;
    const char* name = "";
    // In the parameter's own units; a choice runs over its indices and a toggle over 0 and 1.
    float start = 0.0f;
    float end = 1.0f;
    float interval = 1.0f;
    // The value that sits at the middle of the normalised range; none leaves the range linear.
    std::optional<float> skewCentre;
    float defaultValue = 0.0f;
    const char* label = "";
    // A choice's texts, in index order.
    const char* const* choiceTexts = nullptr;
    std::size_t numChoices = 0;

    static constexpr ParameterSpec continuous(const char* id, const char* name, float start, float end,
                                              float interval, float defaultValue, const char* label = "")
    {
        return {Kind::continuous, id, name, start, end, interval, std::nullopt, defaultValue, label};
    }

    // A continuous parameter whose normalised range puts centre at its middle.
    static constexpr ParameterSpec skewed(const char* id, const char* name, float start, float end,
                                          float interval, float centre, float defaultValue, const char* label)
    {
        return {Kind::continuous, id, name, start, end, interval, centre, defaultValue, label};
    }

    template <std::size_t count>
    static constexpr ParameterSpec choice(const char* id, const char* name,
                                          const std::array<const char*, count>& texts, int defaultIndex)
    {
        static_assert(count > 0, "a choice needs at least one text");
        return {Kind::choice,
                id,
                name,
                0.0f,
                static_cast<float>(count - 1),
                1.0f,
                std::nullopt,
                static_cast<float>(defaultIndex),
                "",
                texts.data(),
                count};
    }

    // A switch that starts off.
    static constexpr ParameterSpec toggle(const char* id, const char* name)
    {
        return {Kind::toggle, id, name, 0.0f, 1.0f, 1.0f, std::nullopt, 0.0f};
    }

    // The JUCE parameter the host sees, with the shared version hint.
    std::unique_ptr<juce::RangedAudioParameter> createParameter() const;
};
} // namespace amp_ui
