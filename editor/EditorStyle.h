#pragma once

#include <juce_core/juce_core.h>

// The editor's fixed colours (ARGB), font heights and texts; a model's own colours are its AmpTheme.
namespace amp_ui::EditorStyle
{
// Colours every model shares.
inline constexpr juce::uint32 headerColour = 0xff0f1115;
inline constexpr juce::uint32 titleColour = 0xffffffff;
inline constexpr juce::uint32 subtitleColour = 0xff9aa5b1;
inline constexpr juce::uint32 sectionTextColour = 0xff9aa5b1;
inline constexpr juce::uint32 irNameColour = 0xff95a3b3;
inline constexpr juce::uint32 sagTroughColour = 0xff20242c;
inline constexpr juce::uint32 chainPanelColour = 0xff181b21;
inline constexpr juce::uint32 chainPanelOutlineColour = 0xff303642;
inline constexpr juce::uint32 cabinetPanelOutlineColour = 0xff353c48;
inline constexpr juce::uint32 cabinetCaptionColour = 0xffcfd8e3;
inline constexpr juce::uint32 chainTextColour = 0xffffffff;

// Font heights; every font is the editor's embedded typeface (makeEditorFont).
inline constexpr float titleHeight = 22.0f;
inline constexpr float subtitleHeight = 12.0f;
inline constexpr float sagCaptionHeight = 10.0f;
inline constexpr float cabinetCaptionHeight = 12.0f;
inline constexpr float captionHeight = 11.5f;
inline constexpr float sectionLabelHeight = 10.5f;
inline constexpr float irNameHeight = 11.0f;
// The subtitle is squeezed down to this share of its width before it is cut short.
inline constexpr float subtitleMinimumHorizontalScale = 0.85f;

// The pilot lamp's glow starts this much brighter than the accent.
inline constexpr float lampGlowBrightness = 0.5f;
// The sag bar is full at this much sag.
inline constexpr float sagFullScaleDecibels = 4.5f;

// Texts.
inline constexpr const char* sagCaption = "B+ SAG";
inline constexpr const char* cabinetCaption =
    "CABINET & DUAL-IR CONVOLUTION LOADER (ZERO-LATENCY / LOCK-FREE)";
inline constexpr const char* oversamplingCaption = "OVERSAMPLING";
inline constexpr const char* blendCaption = "IR BLEND (A <-> B)";
inline constexpr const char* cabBypassText = "CAB BYPASS";
inline constexpr const char* phaseInvertText = "PHASE INV B";
inline constexpr const char* loadIrAText = "Load IR A WAV...";
inline constexpr const char* loadIrBText = "Load IR B WAV...";
inline constexpr const char* irAStatusPrefix = "IR A: ";
inline constexpr const char* irBStatusPrefix = "IR B: ";
inline constexpr const char* chooserTitle = "Select Cabinet Impulse Response (WAV)";
inline constexpr const char* chooserPatterns = "*.wav;*.WAV";
inline constexpr const char* impulseResponseExtension = ".wav";

// Tooltips and accessible titles of the controls bound to no parameter (a bound control's come from its
// parameter).
inline constexpr const char* loadIrATip = "Load a WAV file of your own into cabinet slot A";
inline constexpr const char* loadIrBTip = "Load a WAV file of your own into cabinet slot B";
inline constexpr const char* irAStatusTitle = "IR A status";
inline constexpr const char* irBStatusTitle = "IR B status";
inline constexpr int longestTitle = 64;

// The step buttons beside each status line: their arrows (juce::ArrowButton's turns, 0 pointing right),
// IDs, titles and tooltips.
inline constexpr float previousArrowDirection = 0.5f;
inline constexpr float nextArrowDirection = 0.0f;
inline constexpr const char* previousIrAId = "previousIrA";
inline constexpr const char* nextIrAId = "nextIrA";
inline constexpr const char* previousIrBId = "previousIrB";
inline constexpr const char* nextIrBId = "nextIrB";
inline constexpr const char* previousIrATitle = "Previous cabinet A";
inline constexpr const char* nextIrATitle = "Next cabinet A";
inline constexpr const char* previousIrBTitle = "Previous cabinet B";
inline constexpr const char* nextIrBTitle = "Next cabinet B";
inline constexpr const char* previousIrATip =
    "Slot A: the previous WAV file in its file's folder, or the previous stock cabinet";
inline constexpr const char* nextIrATip =
    "Slot A: the next WAV file in its file's folder, or the next stock cabinet";
inline constexpr const char* previousIrBTip =
    "Slot B: the previous WAV file in its file's folder, or the previous stock cabinet";
inline constexpr const char* nextIrBTip =
    "Slot B: the next WAV file in its file's folder, or the next stock cabinet";

// Component IDs of the controls bound to no parameter; bound controls carry their parameter's ID
// and captions that ID followed by captionSuffix.
inline constexpr const char* loadIrAId = "loadIrA";
inline constexpr const char* loadIrBId = "loadIrB";
inline constexpr const char* irALabelId = "irALabel";
inline constexpr const char* irBLabelId = "irBLabel";
inline constexpr const char* blendLabelId = "blendLabel";
inline constexpr const char* oversamplingLabelId = "oversamplingLabel";
inline constexpr const char* captionSuffix = ".caption";
} // namespace amp_ui::EditorStyle
