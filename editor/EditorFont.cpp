#include "editor/EditorFont.h"

#include "EditorFontData.h"

namespace amp_ui
{
namespace
{
// The two embedded typefaces, made on first use and released with JUCE's other shared objects when
// JUCE shuts down, rather than at static destruction when the plug-in's module is unloaded, long
// after JUCE has let its font engine go. JUCE's singleton is created under a lock, so threads may
// race for it.
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces() = default;
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor(
        EditorFontData::DejaVuSans_ttf, EditorFontData::DejaVuSans_ttfSize);
    const juce::Typeface::Ptr bold = juce::Typeface::createSystemTypefaceFor(
        EditorFontData::DejaVuSansBold_ttf, EditorFontData::DejaVuSansBold_ttfSize);

    JUCE_DECLARE_SINGLETON(EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON(EmbeddedTypefaces)

bool isEditorTypeface(const juce::Typeface::Ptr& typeface)
{
    const auto& faces = *EmbeddedTypefaces::getInstance();
    return typeface == faces.regular || typeface == faces.bold;
}
} // namespace

juce::Typeface::Ptr getEditorTypeface(bool bold)
{
    const auto& faces = *EmbeddedTypefaces::getInstance();
    return bold ? faces.bold : faces.regular;
}

juce::Font makeEditorFont(float height, int styleFlags)
{
    const auto typeface = getEditorTypeface((styleFlags & juce::Font::bold) != 0);
    // A font's style is its typeface's: setting bold or italic on it afterwards would drop the
    // embedded typeface for a lookup by name among the system's fonts.
#if JUCE_MAJOR_VERSION >= 8
    auto font = juce::Font(juce::FontOptions(typeface).withHeight(height));
#else
    auto font = juce::Font(typeface).withHeight(height);
#endif
    font.setUnderline((styleFlags & juce::Font::underlined) != 0);
    return font;
}

juce::Font toEditorFont(const juce::Font& font)
{
    if (isEditorTypeface(font.getTypefacePtr()))
        return font;
    return makeEditorFont(font.getHeight(), font.getStyleFlags());
}
} // namespace amp_ui
