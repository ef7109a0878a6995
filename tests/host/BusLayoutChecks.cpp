#include "Checks.h"

namespace host_checks
{
namespace
{
struct LayoutCase
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

// A host asks before it applies, and must find the answer and the outcome agree; a refused layout
// must leave the one in use alone.
void checkNegotiation(CheckLog& log, juce::AudioPluginInstance& instance, const LayoutCase& layoutCase)
{
    const auto requested = makeLayout(layoutCase.input, layoutCase.output);
    const auto name = describe(requested);
    const auto verdict = juce::String(layoutCase.accepted ? " accepted" : " refused");

    const auto before = instance.getBusesLayout();
    log.expect(instance.checkBusesLayoutSupported(requested) == layoutCase.accepted,
               name + verdict + " when asked");
    log.expect(instance.setBusesLayout(requested) == layoutCase.accepted, name + verdict + " when applied");

    const auto after = instance.getBusesLayout();
    if (layoutCase.accepted)
        log.expect(after == requested, name + " is in use after applying", "in use: " + describe(after));
    else
        log.expect(after == before, name + " left " + describe(before) + " in use",
                   "in use: " + describe(after));
}
} // namespace

void checkBusLayouts(CheckLog& log, HostedPlugin& plugin)
{
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), true},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::stereo(), Set::create5point1(), false},
        // VST3 lets a host switch any bus off: JUCE's wrapper always agrees and feeds the plug-in silence
        // in its place, so the plug-in's own refusal of a missing main bus never reaches the host.
        {Set::disabled(), Set::stereo(), true},
        {Set::stereo(), Set::disabled(), true},
    };

    const auto stereo = makeLayout(Set::stereo(), Set::stereo());
    log.expect(instance->getBusesLayout() == stereo, "starts as stereo -> stereo",
               "in use: " + describe(instance->getBusesLayout()));

    for (const auto& layoutCase : cases)
    {
        instance->setBusesLayout(stereo);
        checkNegotiation(log, *instance, layoutCase);
    }
}
} // namespace host_checks
