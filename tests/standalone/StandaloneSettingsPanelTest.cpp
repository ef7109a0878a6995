// The Standalone's plug-in holder (JUCE's, as the Standalone compiles it) on an audio device of two
// inputs, and its audio settings panel: the guitar's input is picked there, and plays in both outputs.

#include "tests/support/ProcessorTestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace
{
// The one block size and the one rate the device offers; play() hands over blocks of exactly this
// size.
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// An interface of two inputs and two outputs that runs only when the test calls it.
class TwoInputDevice final : public juce::AudioIODevice
{
public:
    TwoInputDevice() : juce::AudioIODevice(name, typeName) {}

    juce::StringArray getOutputChannelNames() override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames() override { return {"In 1", "In 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {sampleRate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }

    // The rate and size asked for are ignored, as there is only one of each. The channel masks are
    // kept as given, because play() sizes its buffers by them.
    juce::String open(const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        activeInputs = ins;
        activeOutputs = outs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        // The callback prepares itself before it is stored, so play() cannot reach one that has
        // not been told of the device. A null callback is stored as it is and leaves the device
        // not playing.
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart(this);
        callback = newCallback;
    }
    void stop() override
    {
        // The pointer is cleared before the callback hears of the stop, so isPlaying() is already
        // false by then and a second stop() does nothing.
        if (auto* stopped = std::exchange(callback, nullptr))
            stopped->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // One block of the interface: a sine on each open input, the open outputs' blocks back.
    std::vector<std::vector<float>> play()
    {
        // Buffers exist for open channels only and are packed together: with the mask 2 (binary
        // 10) there is a single input buffer, at index 0, and it stands for "In 2".
        std::vector<std::vector<float>> ins(static_cast<size_t>(activeInputs.countNumberOfSetBits()));
        std::vector<std::vector<float>> outs(static_cast<size_t>(activeOutputs.countNumberOfSetBits()),
                                             std::vector<float>(blockSize));
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;
        for (auto& in : ins)
        {
            for (int i = 0; i < blockSize; ++i)
                in.push_back(0.2f * std::sin(static_cast<float>(i) * 0.05f));
            // Taken only once the block is filled, since push_back may move the samples.
            inPointers.push_back(in.data());
        }
        for (auto& out : outs)
            outPointers.push_back(out.data());
        // With no callback the output blocks go back as the zeros they were created with.
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext(inPointers.data(), static_cast<int>(ins.size()),
                                                       outPointers.data(), static_cast<int>(outs.size()),
                                                       blockSize, {});
        return outs;
    }

    static constexpr const char* name = "Two inputs";
    static constexpr const char* typeName = "Test interface";

private:
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
};

class TwoInputDeviceType final : public juce::AudioIODeviceType
{
public:
    TwoInputDeviceType() : juce::AudioIODeviceType(TwoInputDevice::typeName) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return {TwoInputDevice::name}; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    // The type has a single device, so whatever device is given has index 0; -1 stands for none.
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        // Ownership passes to the caller. Both names are ignored, as one device serves inputs and
        // outputs.
        return new TwoInputDevice;
    }
};

// Depth first: a child is tested before its own descendants, and the first match wins. The parent
// itself is not tested, and null means that nothing below it matched.
template <typename Wanted>
Wanted* findChild(juce::Component& parent, const std::function<bool(Wanted&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* wanted = dynamic_cast<Wanted*>(child); wanted != nullptr && matches(*wanted))
            return wanted;
        if (auto* found = findChild(*child, matches))
            return found;
    }
    return nullptr;
}

// The first dialog among the desktop's top-level windows, or null. No pointer to the settings
// dialog is kept, so the test and TearDown both find it this way.
juce::DialogWindow* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            return dialog;
    return nullptr;
}

// A full-scale reference is not needed: a sine of amplitude 0.2 gives about 0.14, silence 0. The
// samples must not be empty, as 0 / 0 would give NaN, not a level.
double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const auto sample : samples)
        sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

class StandaloneSettingsPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        // The holder opens the default device types' devices as it starts: none of this machine's.
        holder = std::make_unique<juce::StandalonePluginHolder>(nullptr, false);
        // The type must be registered before the next call can select it by name.
        holder->deviceManager.addAudioDeviceType(std::make_unique<TwoInputDeviceType>());
        holder->deviceManager.setCurrentAudioDeviceType(TwoInputDevice::typeName, true);
        // JUCE mutes the input until the user unticks it; the mute follows the value asynchronously.
        holder->getMuteInputValue().setValue(false);
        test_support::deliverPendingMessages(1000);
        // Null when the manager opened no device or one of another class; the test asserts on it
        // before using it.
        device = dynamic_cast<TwoInputDevice*>(holder->deviceManager.getCurrentAudioDevice());
    }
    void TearDown() override
    {
        // The dialog goes first because its panel works on the holder's device manager; deleting
        // null is harmless when none was opened. Pending messages are then delivered while the
        // holder still exists, and the holder goes last.
        delete openDialog();
        test_support::deliverPendingMessages(1000);
        holder = nullptr;
    }

    juce::AudioProcessor& processor() { return *holder->processor; }

    std::unique_ptr<juce::StandalonePluginHolder> holder;
    // Borrowed from the holder's device manager. The test keeps using it after the inputs change,
    // so it counts on the manager reopening this same object instead of creating another.
    TwoInputDevice* device = nullptr;
};
} // namespace

// Follows the choice from the panel down to the sound: the list's row changes the device's mask
// and the manager's setup, while the processor stays at one input and two outputs. The masks are
// bit sets, so 1 is the first input alone and 2 the second alone; 3 would be both.
TEST_F(StandaloneSettingsPanel, PicksTheSecondInputAloneAndPlaysItInBothOutputs)
{
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getActiveInputChannels(), juce::BigInteger(1)) << "the first input alone at the start";
    EXPECT_EQ(processor().getMainBusNumInputChannels(), 1);
    EXPECT_EQ(processor().getMainBusNumOutputChannels(), 2);

    holder->showAudioSettingsDialog();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The list has no handle of its own here, so it is reached through its caption: the label is
    // found by its exact text, and the component it is attached to is the list.
    auto* inputsLabel = findChild<juce::Label>(*dialog, [](juce::Label& label)
                                               { return label.getText() == "Active input channels:"; });
    ASSERT_NE(inputsLabel, nullptr);
    auto* inputs = dynamic_cast<juce::ListBox*>(inputsLabel->getAttachedComponent());
    ASSERT_NE(inputs, nullptr);
    ASSERT_EQ(inputs->getModel()->getNumRows(), 2) << "the inputs listed one by one, not in a pair";

    // Ticking the second input unticks the first, as the Return key on its row does.
    inputs->getModel()->returnKeyPressed(1);
    EXPECT_EQ(device->getActiveInputChannels(), juce::BigInteger(2));
    EXPECT_EQ(holder->deviceManager.getAudioDeviceSetup().inputChannels, juce::BigInteger(2));
    EXPECT_EQ(processor().getMainBusNumInputChannels(), 1);
    EXPECT_EQ(processor().getMainBusNumOutputChannels(), 2);

    std::vector<std::vector<float>> outs;
    // Eight blocks of 512 samples are about 85 ms at 48 kHz. Each pass overwrites the last, so the
    // checks see the eighth block and not the first one after the input changed.
    for (int block = 0; block < 8; ++block)
        outs = device->play();
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_GT(rms(outs[0]), 1.0e-3);
    // Compared sample for sample, without a tolerance: both outputs must carry identical values,
    // not just a similar level. The level check above keeps two silent outputs from passing.
    EXPECT_EQ(outs[0], outs[1]) << "the one input in both outputs alike";
}
