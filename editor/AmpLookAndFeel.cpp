/*
 * Draws the editor's rotary knob and supplies the colours and fonts that LookAndFeel_V4 uses for
 * the controls it still draws itself. The constructor copies the theme and registers fixed and
 * theme colours under JUCE's colour IDs. For a knob, drawRotarySlider turns the bounds and slider
 * position into a centre, a radius and an angle, then paints from back to front: track, value arc,
 * cap, pointer. The font overrides share one pattern: ask LookAndFeel_V4 for its font, then pass
 * it through toEditorFont.
 */
#include "editor/AmpLookAndFeel.h"

#include "editor/EditorFont.h"

namespace amp_ui
{
namespace
{
// The knob's rectangle is inset by this on every side.
constexpr float knobInset = 4.0f;
// Arcs lie this far inside the knob's radius, the cap at this fraction of it.
constexpr float arcInset = 1.5f;
constexpr float capFraction = 0.76f;

constexpr float trackAlpha = 0.28f;
constexpr float trackThickness = 2.4f;
// Slightly wider than the track, so the value arc fully covers the track beneath it.
constexpr float valueThickness = 2.6f;
constexpr juce::uint32 disabledValueColour = 0xff808080;

constexpr float shadowAlpha = 0.45f;
constexpr float shadowOffsetX = 1.5f;
constexpr float shadowOffsetY = 2.5f;
constexpr float capBrighter = 0.22f;
constexpr float capDarker = 0.35f;
constexpr float rimAlpha = 0.75f;
constexpr float rimThickness = 1.3f;

// The pointer, upright at angle 0: 3.2 wide, from 0.88 to 0.36 of the cap radius from the centre.
constexpr float pointerWidth = 3.2f;
constexpr float pointerOuter = 0.88f;
constexpr float pointerLength = 0.52f;
constexpr float pointerCorner = 1.4f;

// The colours of the controls LookAndFeel_V4 draws.
constexpr juce::uint32 comboBackground = 0xff23272e;
constexpr juce::uint32 comboOutline = 0xff4a5260;
constexpr juce::uint32 buttonOff = 0xff2b303a;
constexpr float buttonOnDarker = 0.15f;
} // namespace

AmpLookAndFeel::AmpLookAndFeel(const AmpTheme& themeToUse) : theme(themeToUse)
{
    setColour(juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(comboBackground));
    setColour(juce::ComboBox::textColourId, juce::Colours::white);
    setColour(juce::ComboBox::outlineColourId, juce::Colour(comboOutline));
    setColour(juce::TextButton::buttonColourId, juce::Colour(buttonOff));
    // The darkened accent is worked out once, here; the theme member is already initialised when
    // the body runs.
    setColour(juce::TextButton::buttonOnColourId, theme.accent.darker(buttonOnDarker));
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
}

void AmpLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle,
                                      float rotaryEndAngle, juce::Slider& slider)
{
    // Bounds narrower than the two insets (8 in total) would give a negative size, so it stops at
    // zero.
    const auto w = juce::jmax(0.0f, (float)width - 2.0f * knobInset);
    const auto h = juce::jmax(0.0f, (float)height - 2.0f * knobInset);
    const juce::Point<float> centre{(float)x + knobInset + w / 2.0f, (float)y + knobInset + h / 2.0f};
    const auto radius = juce::jmin(w, h) / 2.0f;
    // Linear between the end angles, in radians clockwise from upright: from 1.2 pi to 2.8 pi,
    // position 0.5 gives 2 pi, which points straight up.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto arcRadius = radius - arcInset;

    g.setColour(theme.knobRing.withAlpha(trackAlpha));
    strokeArc(g, centre, arcRadius, rotaryStartAngle, rotaryEndAngle, trackThickness);

    g.setColour(slider.isEnabled() ? theme.accent : juce::Colour(disabledValueColour));
    strokeArc(g, centre, arcRadius, rotaryStartAngle, angle, valueThickness);

    // In a 60 by 60 area the radius is 26, the arcs lie at 24.5 and the cap reaches 19.76, which
    // leaves a gap between cap and arcs.
    const auto knobRadius = capFraction * radius;
    drawKnobCap(g, centre, knobRadius);
    drawPointer(g, centre, knobRadius, angle);
}

juce::Font AmpLookAndFeel::getLabelFont(juce::Label& label)
{
    // The editor's own labels already carry its fonts; a slider's value box starts with JUCE's.
    return toEditorFont(LookAndFeel_V4::getLabelFont(label));
}

juce::Font AmpLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The qualified call reaches JUCE's own version; an unqualified one would call this override
    // again without end.
    return toEditorFont(LookAndFeel_V4::getComboBoxFont(box));
}

juce::Font AmpLookAndFeel::getPopupMenuFont()
{
    return toEditorFont(LookAndFeel_V4::getPopupMenuFont());
}

juce::Font AmpLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    return toEditorFont(LookAndFeel_V4::getTextButtonFont(button, buttonHeight));
}

juce::Font AmpLookAndFeel::getSliderPopupFont(juce::Slider& slider)
{
    return toEditorFont(LookAndFeel_V4::getSliderPopupFont(slider));
}

void AmpLookAndFeel::strokeArc(juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle,
                               float endAngle, float thickness)
{
    // A path refuses an arc of no radius; so does this, rather than drawing a dot.
    if (radius <= 0.0f)
        return;

    juce::Path arc;
    // The last argument starts a new sub-path at the arc's first point; without it a stray line
    // would lead into the arc.
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.strokePath(
        arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void AmpLookAndFeel::drawKnobCap(juce::Graphics& g, juce::Point<float> centre, float knobRadius) const
{
    const auto diameter = 2.0f * knobRadius;

    // Painted before the cap, which hides all but the sliver offset to the lower right.
    g.setColour(juce::Colours::black.withAlpha(shadowAlpha));
    g.fillEllipse(centre.x - knobRadius + shadowOffsetX, centre.y - knobRadius + shadowOffsetY, diameter,
                  diameter);

    const juce::Rectangle<float> cap{centre.x - knobRadius, centre.y - knobRadius, diameter, diameter};
    // A radial gradient, lightest at the upper left. For a cap radius of 20 it starts at (-10,
    // -10) from the centre and is darkest from about 31 away, the distance to (12, 12).
    g.setGradientFill(juce::ColourGradient(theme.knobBody.brighter(capBrighter), centre.x - 0.5f * knobRadius,
                                           centre.y - 0.5f * knobRadius, theme.knobBody.darker(capDarker),
                                           centre.x + 0.6f * knobRadius, centre.y + 0.6f * knobRadius, true));
    g.fillEllipse(cap);

    g.setColour(theme.knobRing.withAlpha(rimAlpha));
    g.drawEllipse(cap, rimThickness);
}

void AmpLookAndFeel::drawPointer(juce::Graphics& g, juce::Point<float> centre, float knobRadius,
                                 float angle) const
{
    juce::Path pointer;
    // Built around the origin with negative y upwards: for a cap radius of 20 it spans y -17.6 to
    // -7.2. Length follows the knob's size; width and corners do not.
    pointer.addRoundedRectangle(-pointerWidth / 2.0f, -pointerOuter * knobRadius, pointerWidth,
                                pointerLength * knobRadius, pointerCorner);

    g.setColour(theme.knobPointer);
    // Rotation must come before translation, or the pointer would swing around the component's
    // origin instead of the knob's centre.
    g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(centre));
}
} // namespace amp_ui
