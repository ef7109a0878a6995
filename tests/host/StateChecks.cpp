/*
 * Checks that a plug-in's saved state carries its parameters into a fresh instance and that
 * unusable state blocks leave them alone. One instance is moved off its defaults and serves as the
 * reference; a second receives its saved state and is compared with it by value and by displayed
 * text. The same second instance then gets each damaged block in turn, with the good state
 * restored before each.
 */
#include "Checks.h"
#include "HostStateBlock.h"

#include <cmath>
#include <functional>

namespace host_checks
{
namespace
{
using host_state::componentStateOf;
using host_state::wrapAsHostState;

constexpr int maxTextLength = 128;

struct ParameterChange
{
    const char* id;
    // On the host's scale from 0 to 1, not in the parameter's own units.
    float normalisedValue;
};

// Values away from the defaults that land exactly on each control's grid, so that saving cannot round
// them; they cover knobs, a switch and choices from both the model's and the shared parameters.
constexpr ParameterChange changes[] = {
    {"mn_gain", 1.0f},  {"mn_master_bypass", 1.0f}, {"input_gain", 0.0f}, {"os_factor", 0.0f},
    {"ir_blend", 0.5f}, {"ir_b_stock", 1.0f},       {"post_lpf", 1.0f},   {"output_level", 0.25f},
};

bool applyChanges(CheckLog& log, juce::AudioPluginInstance& instance)
{
    bool allFound = true;

    for (const auto& change : changes)
    {
        auto* parameter = findParameter(instance, change.id);
        // The expectation stands before the && so that it is evaluated and logged for each missing
        // parameter, even after an earlier one was not found.
        allFound = log.expect(parameter != nullptr, juce::String("finds ") + change.id) && allFound;

        if (parameter != nullptr)
            parameter->setValueNotifyingHost(change.normalisedValue);
    }

    return allFound;
}

// Requires every parameter of `restored` to hold the value and show the text that it has in `original`.
void checkSameValues(CheckLog& log, juce::AudioPluginInstance& original, juce::AudioPluginInstance& restored,
                     const juce::String& context)
{
    const auto& expected = original.getParameters();
    const auto& actual = restored.getParameters();
    // The loop below indexes both lists with one counter, so a different count ends the comparison
    // here.
    if (!log.expectEqual(actual.size(), expected.size(), context + ": number of parameters"))
        return;

    for (int index = 0; index < expected.size(); ++index)
    {
        const auto where =
            context + ": " + juce::String(index) + " " + expected[index]->getName(maxTextLength);
        const auto value = actual[index]->getValue();
        const auto text = actual[index]->getText(value, maxTextLength);
        const auto expectedText = expected[index]->getText(expected[index]->getValue(), maxTextLength);

        // The small tolerance allows for float rounding on the way through the state. The text
        // must match exactly, which catches a value that is close but shown differently.
        log.expect(std::abs(value - expected[index]->getValue()) <= 1.0e-5f && text == expectedText,
                   where + " is \"" + expectedText + "\"",
                   text == expectedText ? "" : "shows \"" + text + "\"");
    }
}

juce::MemoryBlock onlyPrivateDataTrailer()
{
    // An empty private-data section, sized so that JUCE's VST3 wrapper subtracts past the start of the
    // block and hands the plug-in a negative size.
    juce::MemoryOutputStream trailer;
    // Eight zero bytes for the section's size and the fifteen letters of the marker make 23 bytes,
    // with no terminating zero.
    trailer.writeInt64(0);
    trailer << "JUCEPrivateData";
    return trailer.getMemoryBlock();
}

// Keeps the front of the block, so it still begins like a real state but breaks off partway. The
// division rounds down: 101 bytes become 50.
juce::MemoryBlock firstHalfOf(const juce::MemoryBlock& block)
{
    return juce::MemoryBlock(block.getData(), block.getSize() / 2);
}

// A repeatable pattern rather than random data: bytes 0, 1 and 7 are 11, 48 and (259 + 11) & 255 =
// 14. As 37 is odd, the 256 bytes take each possible value once.
juce::MemoryBlock noiseBytes()
{
    juce::MemoryBlock noise(256);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>((i * 37u + 11u) & 0xffu);
    return noise;
}

// Well-formed in the same binary XML format, but with a foreign root tag. Its mn_gain differs from
// the 1.0 that applyChanges sets, so a plug-in that took the value over would fail the comparison.
juce::MemoryBlock stateOfAnotherPlugin()
{
    juce::XmlElement other("OTHER_PLUGIN_STATE");
    other.setAttribute("mn_gain", 0.0);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(other, block);
    return block;
}

struct DamagedState
{
    const char* name;
    // Receives the plug-in's own block without the host's wrapping, which is added afterwards. A
    // case that builds its bytes from nothing ignores the argument.
    std::function<juce::MemoryBlock(const juce::MemoryBlock& saved)> make;
};

// A damaged or foreign block reaching the plug-in must leave its parameters as they were.
void checkDamagedStatesAreIgnored(CheckLog& log, juce::AudioPluginInstance& original,
                                  juce::AudioPluginInstance& restored,
                                  const juce::MemoryBlock& savedHostState)
{
    const auto savedComponent = componentStateOf(savedHostState);
    // Without a block of the plug-in's own there would be nothing to cut in half, and the good
    // state restored before each case would prove nothing.
    if (!log.expect(savedComponent.getSize() > 0, "the saved state holds the plug-in's own block"))
        return;

    const DamagedState cases[] = {
        {"only a private-data trailer", [](const auto&) { return onlyPrivateDataTrailer(); }},
        {"half of a saved state", [](const auto& saved) { return firstHalfOf(saved); }},
        {"bytes that are no state", [](const auto&) { return noiseBytes(); }},
        {"another plug-in's state", [](const auto&) { return stateOfAnotherPlugin(); }},
    };

    for (const auto& damaged : cases)
    {
        // Starting each case from the good state keeps one case's damage out of the next. Since
        // those values are away from the defaults, a plug-in that resets itself on bad data fails
        // as well.
        restored.setStateInformation(savedHostState.getData(), int(savedHostState.getSize()));

        const auto block = wrapAsHostState(damaged.make(savedComponent));
        restored.setStateInformation(block.getData(), int(block.getSize()));
        pumpMessages();
        checkSameValues(log, original, restored, juce::String("after ") + damaged.name);
    }
}
} // namespace

void checkState(CheckLog& log, HostedPlugin& plugin)
{
    auto original = plugin.createInstance(log);
    auto restored = plugin.createInstance(log);
    // A parameter that was not found ends the check, because the comparisons rely on all the
    // changes having been made.
    if (original == nullptr || restored == nullptr || !applyChanges(log, *original))
        return;

    juce::MemoryBlock saved;
    original->getStateInformation(saved);
    log.info("saved state " + juce::String(int(saved.getSize())) + " bytes");

    restored->setStateInformation(saved.getData(), int(saved.getSize()));
    pumpMessages();
    checkSameValues(log, *original, *restored, "restored");

    // Runs last, since it reuses the saved block and the restored instance; the original is only
    // read from here on and stays the reference.
    checkDamagedStatesAreIgnored(log, *original, *restored, saved);
}
} // namespace host_checks
