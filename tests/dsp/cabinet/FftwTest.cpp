#include "tests/dsp/cabinet/CabinetFixtures.h"

#include <juce_core/juce_core.h>

#if JUCE_DSP_USE_SHARED_FFTW
// JUCE opens exactly this name; without it JUCE falls back silently to its own, slower FFT.
TEST(FftwTest, JuceFindsTheSharedLibraryOnThisMachine)
{
    juce::DynamicLibrary fftw;
    ASSERT_TRUE(fftw.open("libfftw3f.so"));
    EXPECT_NE(fftw.getFunction("fftwf_plan_dft_r2c_1d"), nullptr);
}

TEST(FftwTest, PlannerIsMadeThreadSafeInTheLibraryJuceUses)
{
    amp_dsp::DualIRLoader loader;
    EXPECT_TRUE(amp_dsp::DualIRLoader::isFftPlanningThreadSafe());

    // The threads library and JUCE's name for FFTW lead to one loaded library, so to one planner.
    juce::DynamicLibrary juceFftw, threads;
    ASSERT_TRUE(juceFftw.open("libfftw3f.so"));
    ASSERT_TRUE(threads.open("libfftw3f_threads.so.3"));
    EXPECT_EQ(juceFftw.getFunction("fftwf_plan_dft_1d"), threads.getFunction("fftwf_plan_dft_1d"));
}
#endif
