/*
 * Loads the plug-in's module directly and compares what its edit controller says about its
 * parameters with the expected table. RawController opens the library, makes a component and its
 * controller from the factory and connects the two. checkController then walks the parameters by
 * index, and checkDescription judges one at a time. The controller belongs to RawController, so
 * that object must outlive each use of the pointer.
 */
#include "Checks.h"
#include "ExpectedParameters.h"

#include <cstring>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

namespace host_checks
{
namespace
{
using namespace Steinberg;

// The module's binary: inside the bundle on Linux, the DLL itself on Windows.
juce::File moduleBinary(const juce::String& pluginPath)
{
#if JUCE_LINUX
    return juce::File(pluginPath).getChildFile("Contents/x86_64-linux/Cinderpeak.so");
#else
    return juce::File(pluginPath);
#endif
}

// Reads UTF-16 up to the terminating zero; the cast just bridges the SDK's character type and
// JUCE's.
juce::String toString(const Vst::String128 text)
{
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

// A component and its edit controller made from the module's factory and connected to each other, as a
// host that reads the controller's own parameter descriptions makes them.
class RawController
{
public:
    // An early return leaves the pointers it has not reached null, and the destructor tests them
    // one by one, so a half-built object still cleans up after itself.
    RawController(CheckLog& log, const juce::String& pluginPath)
    {
        if (!log.expect(library.open(moduleBinary(pluginPath).getFullPathName()), "the module opens"))
            return;
#if JUCE_LINUX
        using Entry = bool (*)(void*);
        // On Linux a VST3 module expects ModuleEntry, with its library handle, before the factory
        // is used. The result is kept so that ModuleExit is called just for an entry that
        // succeeded.
        if (auto entry = reinterpret_cast<Entry>(library.getFunction("ModuleEntry")))
            entered = entry(library.getNativeHandle());
#endif
        using GetFactory = IPluginFactory* (*)();
        auto getFactory = reinterpret_cast<GetFactory>(library.getFunction("GetPluginFactory"));
        if (!log.expect(getFactory != nullptr, "the module exports GetPluginFactory"))
            return;
        factory = getFactory();
        if (factory == nullptr || !makeComponent() || !makeController())
            return;
        // A successful queryInterface adds a reference, which the destructor releases. The two
        // sides are linked, in both directions, only when both offer a connection point.
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
    }

    // Takes things down in the reverse of the order they were made: the connection first, then
    // controller, component, factory and module exit. The library member is destroyed after this
    // body has run, so the module's code is still loaded for these last calls.
    ~RawController()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (FUnknown* point :
             {static_cast<FUnknown*>(componentPoint), static_cast<FUnknown*>(controllerPoint)})
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
#if JUCE_LINUX
        using Exit = bool (*)();
        if (entered)
            if (auto exit = reinterpret_cast<Exit>(library.getFunction("ModuleExit")))
                exit();
#endif
    }

    Vst::IEditController* get() const noexcept
    {
        return controller;
    }

private:
    // A factory can list several classes, the controller's among them; the category test picks out
    // audio effects, and the first one that can be created is used.
    bool makeComponent()
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo(i, &info) == kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
                factory->createInstance(info.cid, Vst::IComponent::iid,
                                        reinterpret_cast<void**>(&component)) == kResultOk)
                return component->initialize(nullptr) == kResultOk;
        }
        return false;
    }

    // The component names the class of its own controller, so makeComponent must have succeeded
    // before this runs.
    bool makeController()
    {
        TUID controllerId{};
        if (component->getControllerClassId(controllerId) != kResultOk ||
            factory->createInstance(controllerId, Vst::IEditController::iid,
                                    reinterpret_cast<void**>(&controller)) != kResultOk)
            return false;
        return controller->initialize(nullptr) == kResultOk;
    }

    juce::DynamicLibrary library;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// A choice is a list with one step fewer than items and a name for each; a switch is a two-step
// control, not a list (hosts draw a toggle); a knob has no steps.
void checkDescription(CheckLog& log, Vst::IEditController& controller, const Vst::ParameterInfo& info,
                      const ExpectedParameter& expected)
{
    const auto where = juce::String(expected.id);
    const auto isList = (info.flags & Vst::ParameterInfo::kIsList) != 0;
    // Three choices give a step count of 2 and a two-step switch gives 1; jmax keeps a knob with
    // no steps at 0 instead of -1.
    log.expectEqual(static_cast<int>(info.stepCount), juce::jmax(0, expected.numSteps - 1),
                    where + " step count");
    log.expect(isList == expected.isChoice, where + (expected.isChoice ? " is a list" : " is not a list"));
    if (!expected.isChoice)
        return;

    juce::StringArray names;
    for (int32 step = 0; step <= info.stepCount; ++step)
    {
        // VST3 values are normalised to 0..1, so with a step count of 2 the items are asked for at
        // 0, 0.5 and 1. The cast makes this a floating-point division.
        Vst::String128 text{};
        controller.getParamStringByValue(info.id, static_cast<Vst::ParamValue>(step) / info.stepCount, text);
        names.addIfNotAlreadyThere(toString(text));
    }
    // Repeated names were merged above and blank ones go here, so two items sharing a text, or one
    // without any, make the count below fall short.
    names.removeEmptyStrings();
    log.expectEqual(names.size(), expected.numSteps, where + " names each item");
    log.expect(names.contains(expected.defaultText),
               where + " names its default \"" + expected.defaultText + "\"", names.joinIntoString(", "));
}
} // namespace

// A wrong parameter count ends the group early, since the table is matched by index and one extra
// or absent parameter could shift the comparisons after it.
void checkController(CheckLog& log, HostedPlugin& plugin)
{
    RawController raw(log, plugin.getPath());
    auto* controller = raw.get();
    if (!log.expect(controller != nullptr, "a component and its controller are made from the factory"))
        return;

    // The plug-in's parameters in host order, then JUCE's bypass.
    if (!log.expectEqual(static_cast<int>(controller->getParameterCount()), numExpectedParameters + 1,
                         "the controller's parameter count"))
        return;
    for (int index = 0; index < numExpectedParameters; ++index)
    {
        Vst::ParameterInfo info{};
        if (log.expect(controller->getParameterInfo(index, info) == kResultOk,
                       "parameter info " + juce::String(index)))
            checkDescription(log, *controller, info, expectedParameters[index]);
    }
    // The index one past the table is the bypass. The struct starts zeroed, so if the call fills
    // in nothing, the bypass flag stays clear and the check fails.
    Vst::ParameterInfo bypass{};
    controller->getParameterInfo(numExpectedParameters, bypass);
    log.expect((bypass.flags & Vst::ParameterInfo::kIsBypass) != 0 &&
                   (bypass.flags & Vst::ParameterInfo::kIsList) == 0,
               "the last parameter is the host's bypass, a switch");
}
} // namespace host_checks
