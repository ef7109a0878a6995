#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

namespace
{
// The device types the Standalone's audio settings offer: its StandalonePluginHolder owns a plain
// juce::AudioDeviceManager, which fills its list through createAudioDeviceTypes. The types come from
// juce_audio_devices as compiled into the plug-in's shared code, so this sees the shared code's
// JUCE_JACK and JUCE_ALSA, whatever this file was compiled with. Creating the types opens no device
// and contacts no JACK server.
juce::StringArray standaloneDeviceTypeNames()
{
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes(types);

    juce::StringArray names;
    for (auto* type : types)
        names.add(type->getTypeName());
    return names;
}
} // namespace

TEST(StandaloneDeviceTypes, OfferJackBesideAlsa)
{
    const auto names = standaloneDeviceTypeNames();
    const auto listed = names.joinIntoString(", ");

    EXPECT_TRUE(names.contains("JACK")) << "device types: " << listed;
    EXPECT_TRUE(names.contains("ALSA")) << "device types: " << listed;
}
