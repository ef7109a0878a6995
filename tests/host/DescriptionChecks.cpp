#include "Checks.h"

namespace host_checks
{
namespace
{
constexpr juce::uint32 fourCharCode(const char (&code)[5])
{
    return (juce::uint32(juce::uint8(code[0])) << 24) | (juce::uint32(juce::uint8(code[1])) << 16) |
           (juce::uint32(juce::uint8(code[2])) << 8) | juce::uint32(juce::uint8(code[3]));
}

// JUCE names a plug-in's VST3 component class {0xABCDEF01, 0x9182FAEB, manufacturer code, plug-in code},
// and its host hashes those four words into uniqueId. Hosts file sessions under that number, so it
// must only ever change with the codes.
int expectedUniqueId()
{
    const juce::uint32 classWords[] = {0xABCDEF01u, 0x9182FAEBu, fourCharCode("Crvn"), fourCharCode("Mnlt")};

    juce::uint32 hash = 0;
    for (auto word : classWords)
        hash = hash * 31u + word;

    return static_cast<int>(hash);
}

juce::String hex(int value)
{
    return "0x" + juce::String::toHexString(value);
}

void checkDescribedIdentity(CheckLog& log, const juce::PluginDescription& description)
{
    log.expectEqual(description.name, "Cinderpeak", "name");
    log.expectEqual(description.manufacturerName, "Ravelstone", "manufacturer");
    log.expectEqual(description.pluginFormatName, "VST3", "format");
    log.expectEqual(description.category, "Fx|Distortion", "category");
    log.expectEqual(description.version, "1.0.0", "version");
    log.expect(!description.isInstrument, "is not an instrument");
    log.expectEqual(description.numInputChannels, 2, "input channels");
    log.expectEqual(description.numOutputChannels, 2, "output channels");

    log.info("uniqueId " + hex(description.uniqueId) + ", deprecatedUid " + hex(description.deprecatedUid));
    log.expectEqual(description.uniqueId, expectedUniqueId(), "uniqueId (from codes Crvn/Mnlt)");
}

// The ids a host stores must not depend on when or how it asked for them.
void checkIdsAreStable(CheckLog& log, HostedPlugin& plugin)
{
    const auto& first = plugin.getDescription();

    const auto again = plugin.rescan();
    if (log.expectEqual(again.size(), 1, "plug-ins found by a second scan"))
    {
        log.expectEqual(again.getFirst()->uniqueId, first.uniqueId, "uniqueId of a second scan");
        log.expectEqual(again.getFirst()->deprecatedUid, first.deprecatedUid,
                        "deprecatedUid of a second scan");
    }

    if (auto instance = plugin.createInstance(log))
    {
        const auto described = instance->getPluginDescription();
        log.expectEqual(described.uniqueId, first.uniqueId, "uniqueId of an instance");
        log.expectEqual(described.deprecatedUid, first.deprecatedUid, "deprecatedUid of an instance");
        log.expectEqual(instance->getName(), "Cinderpeak", "instance name");
        log.expectEqual(instance->getTotalNumInputChannels(), 2, "instance input channels");
        log.expectEqual(instance->getTotalNumOutputChannels(), 2, "instance output channels");
    }
}
} // namespace

void checkIdentity(CheckLog& log, HostedPlugin& plugin)
{
    checkDescribedIdentity(log, plugin.getDescription());
    checkIdsAreStable(log, plugin);
}

void checkPrograms(CheckLog& log, HostedPlugin& plugin)
{
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    // A plug-in with a single program publishes no program list over VST3.
    log.expectEqual(instance->getNumPrograms(), 0, "number of programs");
    log.expectEqual(instance->getCurrentProgram(), 0, "current program");
}
} // namespace host_checks
