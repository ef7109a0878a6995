// Paints the plug-in's window into a PNG, without a display:
//
//   cinderpeak-editor-picture <output.png>
//
// A fresh processor plays the opening of the demo phrase as one block, waits for its cabinets and
// refreshes the status lines, so the picture shows a real sag reading and the slots' names.

#include "editor/AmpEditorBase.h"
#include "plugin/MonolithAmpProcessor.h"
#include "tools/render/DemoPhrase.h"

#include <iostream>

namespace
{
constexpr double playedSeconds = 2.5; // into the first power chords, where the supply sags
constexpr int loadTimeoutMilliseconds = 10000;

// The phrase's opening on both channels of a stereo block.
juce::AudioBuffer<float> openingOfDemoPhrase()
{
    const auto phrase = amp_render::DemoPhrase::render();
    const auto length =
        juce::jmin(phrase.getNumSamples(), (int)(playedSeconds * amp_render::DemoPhrase::sampleRate));

    juce::AudioBuffer<float> block(2, length);
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        block.copyFrom(channel, 0, phrase, 0, 0, length);
    return block;
}

juce::Image paintEditorAfterOneBlock()
{
    MonolithAmpProcessor processor;
    auto block = openingOfDemoPhrase();
    processor.prepareToPlay(amp_render::DemoPhrase::sampleRate, block.getNumSamples());

    if (!processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds))
        std::cerr << "warning: the cabinets were not ready in time" << std::endl;

    juce::MidiBuffer midi;
    processor.processBlock(block, midi);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ampEditor = dynamic_cast<amp_ui::AmpEditorBase*>(editor.get());
    if (ampEditor == nullptr)
        return {};

    ampEditor->refreshStatus();
    const auto image = ampEditor->createComponentSnapshot(ampEditor->getLocalBounds(), true, 1.0f);

    processor.editorBeingDeleted(editor.get());
    editor.reset();
    processor.releaseResources();
    return image;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: cinderpeak-editor-picture <output.png>" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto output =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));

    const auto image = paintEditorAfterOneBlock();
    if (!image.isValid() || !writePng(image, output))
    {
        std::cerr << "could not write " << output.getFullPathName().toStdString() << std::endl;
        return 1;
    }

    std::cout << output.getFullPathName().toStdString() << std::endl;
    return 0;
}
