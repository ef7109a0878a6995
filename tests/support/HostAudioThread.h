#pragma once

#include "tests/support/RealtimeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// A host's audio thread for a prepared processor: stereo blocks of a quiet two-tone chord, played back
// to back (with an optional pause after each) until stopped, under the realtime guard the whole time.
// What the guard counted is read once the thread has stopped.
class HostAudioThread
{
public:
    // Blocks of blockSize samples, at most what the processor was prepared for.
    HostAudioThread(juce::AudioProcessor& processorToRun, int blockSize,
                    std::chrono::milliseconds pauseAfterEachBlock = std::chrono::milliseconds{0})
        : processor(processorToRun), samplesPerBlock(blockSize), pause(pauseAfterEachBlock),
          thread([this] { run(); })
    {
    }

    ~HostAudioThread() { stop(); }

    void stop()
    {
        running.store(false);
        if (thread.joinable())
            thread.join();
    }

    // Waits until the thread has played this many more blocks.
    void waitForBlocks(int count) const
    {
        const auto target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    int blocksRun() const { return blocks.load(); }
    bool producedOnlyFiniteSamples() const { return finite.load(); }
    // Valid once stopped.
    RealtimeGuard::Counts counted() const { return counts; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, samplesPerBlock);
        juce::MidiBuffer midi;
        double phase = 0.0;

        RealtimeGuard guard;
        while (running.load())
        {
            for (int n = 0; n < samplesPerBlock; ++n, phase += 0.0143)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample(c, n,
                                     static_cast<float>(0.2 * std::sin(phase) + 0.1 * std::sin(1.5 * phase)));
            phase = std::fmod(phase, 4.0 * juce::MathConstants<double>::twoPi);

            processor.processBlock(buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < samplesPerBlock; ++n)
                    if (!std::isfinite(buffer.getSample(c, n)))
                        finite.store(false);
            blocks.fetch_add(1);
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
        }
        counts = guard.counts();
    }

    juce::AudioProcessor& processor;
    const int samplesPerBlock;
    const std::chrono::milliseconds pause;
    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    RealtimeGuard::Counts counts;
    std::thread thread;
};
