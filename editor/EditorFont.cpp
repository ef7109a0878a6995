#include "editor/EditorFont.h"

namespace amp_ui
{
juce::Font makeEditorFont(float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(height, styleFlags));
#else
    return juce::Font(height, styleFlags);
#endif
}
} // namespace amp_ui
