#include "processor/RestoredState.h"

#include <charconv>
#include <cmath>
#include <set>

namespace amp_ui
{
namespace
{
bool isCSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The whole text as a number, as strtod reads it in the C locale (leading white space, a sign, decimal
// or hexadecimal digits, inf, nan), whatever the process's locale; false when anything is left over.
bool parseNumber(const juce::String& text, double& value)
{
    const auto utf8 = text.toStdString();
    const auto* p = utf8.data();
    const auto* last = p + utf8.size();
    while (p < last && isCSpace(*p))
        ++p;

    const auto negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+'))
        ++p;

    auto format = std::chars_format::general;
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        p += 2;
        format = std::chars_format::hex;
    }
    // from_chars takes a sign of its own; strtod takes one only.
    if (p < last && (*p == '-' || *p == '+'))
        return false;

    const auto result = std::from_chars(p, last, value, format);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    if (negative)
        value = -value;
    return true;
}

float defaultValueOf(const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1(parameter.getDefaultValue());
}

const juce::RangedAudioParameter* findParameter(const juce::AudioProcessor& processor, const juce::String& id)
{
    for (const auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}
} // namespace

float RestoredState::playableValue(const juce::String& text, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    double value = 0.0;
    if (!parseNumber(text, value) || !std::isfinite(value))
        return defaultValueOf(parameter);
    // The bounds are floats, so a double within them stays within them as a float.
    return static_cast<float>(juce::jlimit<double>(range.start, range.end, value));
}

juce::ValueTree RestoredState::rebuild(const juce::XmlElement& document,
                                       const juce::AudioProcessor& processor,
                                       std::initializer_list<const char*> textProperties)
{
    // Every text property and every parameter is written, so that the tree is the same whatever the
    // document left out: JUCE's parameter tree would otherwise save a parameter left at its default
    // without a value, and the properties in the order they were added.
    juce::ValueTree tree(document.getTagName());
    for (const auto* name : textProperties)
        tree.setProperty(name, document.getStringAttribute(name), nullptr);

    const auto addParameter = [&tree](const juce::String& id, float value)
    {
        juce::ValueTree child(parameterTag);
        child.setProperty(idProperty, id, nullptr);
        child.setProperty(valueProperty, value, nullptr);
        tree.appendChild(child, nullptr);
    };

    std::set<juce::String> restored;
    for (const auto* element : document.getChildWithTagNameIterator(parameterTag))
    {
        const auto id = element->getStringAttribute(idProperty);
        const auto* parameter = findParameter(processor, id);
        if (parameter != nullptr && restored.insert(id).second)
            addParameter(id, playableValue(element->getStringAttribute(valueProperty), *parameter));
    }

    for (const auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
            if (restored.count(ranged->getParameterID()) == 0)
                addParameter(ranged->getParameterID(), defaultValueOf(*ranged));
    return tree;
}
} // namespace amp_ui
