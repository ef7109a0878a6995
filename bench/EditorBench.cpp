#include "editor/AmpEditorBase.h"
#include "plugin/MonolithAmpProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
using Slot = amp_dsp::DualIRLoader::Slot;
constexpr int loadTimeoutMilliseconds = 10000;

// The plug-in's window as a host shows it, without a display: a processor prepared at 48 kHz in
// 512-sample blocks with both stock cabinets loaded and a few loud blocks behind it (so the sag meter
// shows a level), and its editor made by createEditorIfNeeded, made visible, and closed the way a host
// closes it. Without a window peer, a repaint request goes up to the editor and stops there.
class ShownEditor
{
public:
    ShownEditor()
    {
        processor.prepareToPlay(48000.0, 512);
        loaded = processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 32; ++block)
        {
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample(c, n, 0.9f * std::sin(0.0144f * (float)(block * 512 + n)));
            processor.processBlock(buffer, midi);
        }

        editor = dynamic_cast<amp_ui::AmpEditorBase*>(processor.createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->setVisible(true);
            editor->refreshStatus();
        }
    }

    ~ShownEditor()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted(editor);
        delete editor;
    }

    // Why the benchmark cannot run, or nullptr.
    const char* problem() const
    {
        if (!loaded)
            return "the cabinets did not load";
        return editor == nullptr ? "the processor made no AmpEditorBase" : nullptr;
    }

    amp_ui::AmpEditorBase& operator*() const { return *editor; }
    amp_ui::AmpEditorBase* operator->() const { return editor; }
    amp_dsp::DualIRLoader& loader() { return processor.getIRLoader(); }

private:
    // First, so that it outlives the processor and the editor.
    juce::ScopedJuceInitialiser_GUI juce;
    MonolithAmpProcessor processor;
    amp_ui::AmpEditorBase* editor = nullptr;
    bool loaded = false;
};

// One whole paint of the 940x560 window, every child included, into an ARGB image, as a host's paint
// of the full window draws it.
void paintWholeEditor(benchmark::State& state)
{
    ShownEditor editor;
    if (const auto* problem = editor.problem())
    {
        state.SkipWithError(problem);
        return;
    }

    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
}

// The timer's work when nothing changed: both status lines rebuilt and found equal to the labels'
// texts, and the sag meter's repaint requested.
void refreshEditorStatusUnchanged(benchmark::State& state)
{
    ShownEditor editor;
    if (const auto* problem = editor.problem())
    {
        state.SkipWithError(problem);
        return;
    }

    for (auto _ : state)
    {
        editor->refreshStatus();
        benchmark::ClobberMemory();
    }
}

// The timer's work right after slot A's cabinet changed: slot A's line gets a new text. Before each
// call, untimed, slot A loads the other of two stock cabinets and the loader finishes; only the
// refreshStatus call itself is timed (manual time, steady clock around the call). A fixed iteration
// count, since every iteration also waits for a load.
void refreshEditorStatusChanged(benchmark::State& state)
{
    ShownEditor editor;
    if (const auto* problem = editor.problem())
    {
        state.SkipWithError(problem);
        return;
    }

    using Clock = std::chrono::steady_clock;
    int stockIndex = 0;
    for (auto _ : state)
    {
        stockIndex = 1 - stockIndex;
        editor.loader().loadStock(Slot::A, stockIndex);
        if (!editor.loader().waitUntilLoaded(loadTimeoutMilliseconds))
        {
            state.SkipWithError("a cabinet did not load");
            break;
        }

        const auto start = Clock::now();
        editor->refreshStatus();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
} // namespace

BENCHMARK(paintWholeEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(refreshEditorStatusUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshEditorStatusChanged)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
