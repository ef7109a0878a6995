/*
 * Provides what the editor tests share: opening and closing an editor as a host would, painting it
 * into an image, a processor with a small parameter set and a stub engine, and files on disk for
 * the cabinet slots. OpenEditor asks the processor for its editor, and for a TestProcessor that
 * ends in createEditor() with the specs the test chose. A sag level set on the processor is stored
 * in the stub engine, from which the processor can read it when a block runs.
 */
#include "EditorTestSupport.h"

#include "WavFixtures.h"
#include "processor/ParameterIDs.h"

namespace editor_test
{
namespace
{
// Reports whatever sag level the test sets; leaves the signal as it is.
class StubEngine final : public amp_dsp::AmpEngine
{
public:
    void prepare(const juce::dsp::ProcessSpec&) override {}
    void reset() override {}
    void setParameter(int, float) override {}
    void process(juce::dsp::AudioBlock<float>&) override {}
    float getSagLevel() const override { return sagLevel.load(); }
    double getSettlingSeconds() const override { return 0.0; }
    const char* getDescription() const override { return "stub"; }

    // Atomic, so a test may set it while another thread reads it. Neither prepare() nor reset()
    // touches it, so a level set before the processor is prepared survives.
    std::atomic<float> sagLevel{0.0f};
};

juce::ParameterID idOf(const char* id)
{
    return juce::ParameterID{id, amp_ui::ParameterIDs::versionHint};
}
} // namespace

OpenEditor::OpenEditor(juce::AudioProcessor& processorToOpen) : processor(processorToOpen)
{
    editor = dynamic_cast<amp_ui::AmpEditorBase*>(processor.createEditorIfNeeded());
    // A constructor cannot use the ASSERT macros, which return, so the failure is recorded and the
    // pointer stays null.
    if (editor == nullptr)
        ADD_FAILURE() << "the processor made no AmpEditorBase";
}

OpenEditor::~OpenEditor()
{
    if (editor == nullptr)
        return;
    // The processor remembers its open editor and must be told before the editor is deleted, or
    // createEditorIfNeeded() would later return the dead pointer. The processor must therefore
    // outlive this object.
    processor.editorBeingDeleted(editor);
    delete editor;
}

juce::Rectangle<int> boundsOf(juce::Component& editor, const juce::String& componentId)
{
    return child<juce::Component>(editor, componentId).getBounds();
}

juce::Image paintEditor(juce::Component& editor)
{
    // The image starts out transparent, so an area the editor leaves unpainted reads as 0.
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(image);
    // Paints the editor with its children; true ignores the editor's own alpha.
    editor.paintEntireComponent(g, true);
    return image;
}

juce::uint32 pixelAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// The specs decide what the editor shows, not which parameters exist, so a test may list an ID
// that has no parameter. Without an engine the base class gets a null pointer.
TestProcessor::TestProcessor(std::vector<amp_ui::AmpKnobSpec> specsToShow, bool withEngine)
    : AmpPluginProcessorBase("Test", createLayout(), withEngine ? std::make_unique<StubEngine>() : nullptr),
      specs(std::move(specsToShow))
{
}

juce::AudioProcessorValueTreeState::ParameterLayout TestProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>(idOf(knobId), "Knob", 0.0f, 10.0f, 5.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(idOf(otherKnobId), "Other", 0.0f, 1.0f, 0.5f));
    layout.add(std::make_unique<juce::AudioParameterChoice>(idOf(choiceId), "Choice", choiceTexts, 1));
    layout.add(std::make_unique<juce::AudioParameterBool>(idOf(switchId), "Switch", false));
    addCommonParameters(layout);
    return layout;
}

void TestProcessor::setEngineSagLevel(float decibels) noexcept
{
    // The cast gives null when the processor was made without an engine, and the call then does
    // nothing.
    if (auto* stub = dynamic_cast<StubEngine*>(getEngine()))
        stub->sagLevel.store(decibels);
}

void TestProcessor::processOneBlock()
{
    constexpr int blockSize = 64;
    // Prepares anew on each call, so a test need not do it first. The block is 64 samples of
    // stereo silence.
    prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processBlock(buffer, midi);
}

juce::AudioProcessorEditor* TestProcessor::createEditor()
{
    return new amp_ui::AmpEditorBase(*this, "TEST", "a test model", MonolithAmpProcessor::createEditorTheme(),
                                     specs);
}

UserFiles::UserFiles() : folder("cinderpeak-editor") {}

juce::File UserFiles::write(const juce::String& fileName, int sampleRate) const
{
    using namespace wav_fixtures;
    // A short mono decay, 0.5, 0.45, 0.405 and so on. The samples are the same for any rate;
    // sampleRate goes into the header alone, which is enough for tests that read the rate back.
    std::vector<double> response(64);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = 0.5 * std::pow(0.9, (double)i);

    const auto bytes = wavFile(formatBody(formatPcm, 1, (std::uint32_t)sampleRate, 16),
                               sampleBytes({response}, Encoding::pcm, 16));
    const auto file = folder.getChildFile(fileName);
    file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

juce::File UserFiles::writeUndecodable(const juce::String& fileName) const
{
    const auto file = folder.getChildFile(fileName);
    // Plain text without a WAV header, so the loader refuses it for its content even when the name
    // ends in .wav.
    file.replaceWithText("not a RIFF file");
    return file;
}
} // namespace editor_test
