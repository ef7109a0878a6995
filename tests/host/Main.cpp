// Loads the built Cinderpeak VST3 through JUCE's VST3 host and checks what a host sees.
//
//   cinderpeak_vst3_host <plug-in path> [group ...]
//
// With no group named, every group runs but those that run only when named: the editor's (Linux and
// Windows), which needs a screen, juce-log, which makes JUCE log an assertion and a leak, and presets,
// which needs the presets' folder. Prints one line per check and closes with "N passed, N failed";
// exits non-zero when a check fails or none ran. ToolModes.h lists the other modes (renders and their
// comparison).

#include "Checks.h"
#include "CommandLine.h"
#include "ToolModes.h"

#if JUCE_LINUX
#include "XDisplayAccess.h"
#endif

#include <iostream>

namespace
{
using namespace host_checks;

struct CheckGroup
{
    const char* name;
    void (*run)(CheckLog&, HostedPlugin&);
    // False for a group that runs only when named, as one that needs more than the plug-in file.
    bool runsUnnamed = true;
};

constexpr CheckGroup groups[] = {
    {"identity", checkIdentity},     {"parameters", checkParameters}, {"controller", checkController},
    {"buses", checkBusLayouts},      {"programs", checkPrograms},     {"processing", checkProcessing},
    {"state", checkState},           {"cabinet", checkCabinet},       {"restore", checkStateRestore},
    {"automation", checkAutomation}, {"bypass", checkBypass},         {"presets", checkPresets, false},
#if JUCE_LINUX || JUCE_WINDOWS
    {"editor", checkEditor, false},  {"juce-log", feedJuceLog, false},
#endif
};

const CheckGroup* findGroup(const juce::String& name)
{
    for (const auto& group : groups)
        if (name == group.name)
            return &group;

    return nullptr;
}

void printUsage()
{
    std::cerr << "usage: cinderpeak_vst3_host <plug-in path> [group ...]\ngroups:";
    for (const auto& group : groups)
        std::cerr << ' ' << group.name << (group.runsUnnamed ? "" : " (only when named)");
    std::cerr << std::endl;
}

// Returns the groups named on the command line, all that run unnamed when none is, or nothing for an
// unknown one.
juce::Array<const CheckGroup*> selectGroups(const juce::StringArray& names)
{
    juce::Array<const CheckGroup*> selected;

    for (const auto& name : names)
    {
        const auto* group = findGroup(name);
        if (group == nullptr)
        {
            std::cerr << "unknown group: " << name.toStdString() << std::endl;
            return {};
        }
        selected.add(group);
    }

    if (names.isEmpty())
        for (const auto& group : groups)
            if (group.runsUnnamed)
                selected.add(&group);

    return selected;
}

// Every hosted instance lives and dies in here, while JUCE is still initialised.
void runGroups(CheckLog& log, const juce::String& pluginPath, const juce::Array<const CheckGroup*>& selected)
{
    HostedPlugin plugin(pluginPath);

    log.beginGroup("scan");
    if (!log.expect(juce::File(pluginPath).exists(), "plug-in file exists: " + pluginPath) ||
        !plugin.scan(log))
        return;

    for (const auto* group : selected)
    {
        log.beginGroup(group->name);
        group->run(log, plugin);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    auto groupNames = commandLineArguments(argc, argv);
    if (const auto exitCode = runToolMode(groupNames))
        return *exitCode;

    if (groupNames.isEmpty())
    {
        printUsage();
        return 2;
    }
    const auto pluginArgument = groupNames[0];
    groupNames.remove(0);

    const auto selected = selectGroups(groupNames);
    if (selected.isEmpty())
    {
        printUsage();
        return 2;
    }

#if JUCE_LINUX
    // Before JUCE opens the display: JUCE's X error handler is only for a JUCEApplication, and without
    // one, Xlib ends the process on the first error.
    x11::prepareXlib();
#endif

    CheckLog log;
    {
        // Makes this thread JUCE's message thread, which VST3 hosting requires.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        // juce::File wants an absolute path; this keeps one given as it is.
        const auto pluginPath = juce::File::getCurrentWorkingDirectory().getChildFile(pluginArgument);
        runGroups(log, pluginPath.getFullPathName(), selected);
    }

    std::cout << log.getSummary().toStdString() << std::endl;
    return log.getNumFailed() == 0 && log.getNumPassed() > 0 ? 0 : 1;
}
