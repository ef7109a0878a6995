#include "EditorTestSupport.h"

#include "EditorFontData.h"
#include "editor/AmpLookAndFeel.h"
#include "editor/EditorFont.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyle.h"
#include "plugin/MonolithParameterIDs.h"
#include "processor/ParameterIDs.h"

#include <optional>

namespace
{
using namespace editor_test;
using amp_ui::getEditorTypeface;
using amp_ui::makeEditorFont;
using Layout = amp_ui::EditorLayout;
namespace style = amp_ui::EditorStyle;
namespace id = amp_ui::ParameterIDs;
namespace mn = MonolithParameterIDs;

constexpr int bold = juce::Font::bold;
constexpr int plain = juce::Font::plain;

bool isEditorTypeface(const juce::Font& font)
{
    const auto typeface = font.getTypefacePtr();
    return typeface == getEditorTypeface(false) || typeface == getEditorTypeface(true);
}

TEST(EditorFontTest, EmbeddedDataIsDejaVuSansInItsTwoWeights)
{
    struct Weight
    {
        const char* data;
        int size;
        const char* style;
    };
    const Weight weights[] = {
        {EditorFontData::DejaVuSans_ttf, EditorFontData::DejaVuSans_ttfSize, "Book"},
        {EditorFontData::DejaVuSansBold_ttf, EditorFontData::DejaVuSansBold_ttfSize, "Bold"}};
    for (const auto& weight : weights)
    {
        const auto fromData = juce::Typeface::createSystemTypefaceFor(weight.data, (size_t)weight.size);
        EXPECT_EQ(fromData->getName(), "DejaVu Sans");
        EXPECT_EQ(fromData->getStyle(), weight.style);
    }
}

TEST(EditorFontTest, EditorTypefaceIsTheEmbeddedOneNotTheSystemsOfTheSameName)
{
    for (const bool isBold : {false, true})
    {
        const auto typeface = getEditorTypeface(isBold);
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->getName(), "DejaVu Sans");
        EXPECT_EQ(typeface->getStyle(), isBold ? "Bold" : "Book");
        EXPECT_EQ(getEditorTypeface(isBold), typeface) << "made once and shared";

        // A lookup by name finds the system's DejaVu Sans (or another face where there is none), never
        // the typeface made from the plug-in's data.
        const juce::Font systemFont("DejaVu Sans", 12.0f, isBold ? bold : plain);
        EXPECT_NE(systemFont.getTypefacePtr(), typeface);
    }
}

TEST(EditorFontTest, EditorFontsHoldTheEmbeddedTypefaceAtTheirHeight)
{
    struct FontCase
    {
        int styleFlags;
        bool bold;
        bool underlined;
    };
    const FontCase cases[] = {{plain, false, false},
                              {bold, true, false},
                              {bold | juce::Font::underlined, true, true},
                              {juce::Font::italic, false, false}};
    for (const auto& fontCase : cases)
    {
        const auto font = makeEditorFont(11.5f, fontCase.styleFlags);
        EXPECT_EQ(font.getTypefacePtr(), getEditorTypeface(fontCase.bold)) << fontCase.styleFlags;
        EXPECT_FLOAT_EQ(font.getHeight(), 11.5f);
        EXPECT_EQ(font.isUnderlined(), fontCase.underlined);
    }

    // A font of JUCE's, naming no typeface, comes back in the editor's at its height and weight; one
    // of the editor's comes back as it is.
    const auto converted = amp_ui::toEditorFont(juce::Font(13.0f, bold));
    EXPECT_EQ(converted.getTypefacePtr(), getEditorTypeface(true));
    EXPECT_FLOAT_EQ(converted.getHeight(), 13.0f);
    const auto editorFont = makeEditorFont(10.0f, bold);
    EXPECT_EQ(amp_ui::toEditorFont(editorFont), editorFont);
    EXPECT_EQ(amp_ui::toEditorFont(editorFont).getTypefacePtr(), getEditorTypeface(true));
}

TEST(EditorFontTest, LookAndFeelGivesJucesControlFontsInTheEmbeddedTypefaceAtJucesHeights)
{
    amp_ui::AmpLookAndFeel lookAndFeel(MonolithAmpProcessor::createEditorTheme());
    juce::LookAndFeel_V4 juces;
    juce::ComboBox box;
    box.setSize(190, 26);
    juce::TextButton button;
    juce::Slider slider;
    juce::Label label;

    struct Pair
    {
        const char* what;
        juce::Font ours;
        juce::Font juce;
    };
    const Pair pairs[] = {
        {"label", lookAndFeel.getLabelFont(label), juces.getLabelFont(label)},
        {"combo box", lookAndFeel.getComboBoxFont(box), juces.getComboBoxFont(box)},
        {"popup menu", lookAndFeel.getPopupMenuFont(), juces.getPopupMenuFont()},
        {"text button", lookAndFeel.getTextButtonFont(button, 26), juces.getTextButtonFont(button, 26)},
        {"slider popup", lookAndFeel.getSliderPopupFont(slider), juces.getSliderPopupFont(slider)},
    };
    for (const auto& pair : pairs)
    {
        EXPECT_EQ(pair.ours.getTypefacePtr(), getEditorTypeface(pair.juce.isBold())) << pair.what;
        EXPECT_FLOAT_EQ(pair.ours.getHeight(), pair.juce.getHeight()) << pair.what;
    }
}

// One text the window shows, the font it is drawn in and the room its box leaves it (the box less
// the insets its drawing keeps clear).
struct TextInBox
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> room;
    // A text drawn fitted may be squeezed down to this share of its width before it is cut short.
    float minimumHorizontalScale = 1.0f;
};

// The font the editor's style gives a case's text; none where the window leaves the font to JUCE (value
// boxes, combo boxes, buttons), which the look-and-feel then hands back in the editor's typeface.
struct Specified
{
    float height;
    int styleFlags;
};

// A text drawn by a child of the editor, found by its component ID; its texts depend on its kind: a
// label's own (the status lines': every stock cabinet's), a value box's at both ends of its range
// (the digits are all of one width, so no value between is wider), every item of a combo box, a
// button's text.
struct ChildCase
{
    const char* componentId;
    std::optional<Specified> font;
};

const Specified caption{style::captionHeight, bold};
const Specified section{style::sectionLabelHeight, bold};
const Specified status{style::irNameHeight, plain};

const ChildCase childCases[] = {
    {"oversamplingLabel", section},
    {id::osFactor, {}},
    {id::osMode, {}},
    {"mn_gain.caption", caption},
    {"mn_bass.caption", caption},
    {"mn_middle.caption", caption},
    {"mn_treble.caption", caption},
    {"mn_hf_drive.caption", caption},
    {"mn_master.caption", caption},
    {mn::gain, {}},
    {mn::bass, {}},
    {mn::middle, {}},
    {mn::treble, {}},
    {mn::hfDrive, {}},
    {mn::master, {}},
    {mn::masterBypass, {}},
    {"input_gain.caption", caption},
    {"gate_threshold.caption", caption},
    {"post_hpf.caption", caption},
    {"post_lpf.caption", caption},
    {"output_level.caption", caption},
    {id::inputGain, {}},
    {id::gateThreshold, {}},
    {id::postHpf, {}},
    {id::postLpf, {}},
    {id::outputLevel, {}},
    {id::irAStock, {}},
    {id::irBStock, {}},
    {"loadIrA", {}},
    {"loadIrB", {}},
    {"irALabel", status},
    {"irBLabel", status},
    {"blendLabel", section},
    {id::irBlend, {}},
    {id::cabBypass, {}},
    {id::irPhaseInvert, {}},
};

// A text the editor paints itself, into a box of the layout.
struct PaintedCase
{
    const char* what;
    Layout::Box box;
    Specified font;
    float minimumHorizontalScale = 1.0f;
};

const PaintedCase paintedCases[] = {
    {"title", Layout::title, {style::titleHeight, bold}},
    {"subtitle", Layout::subtitle, {style::subtitleHeight, plain}, style::subtitleMinimumHorizontalScale},
    {"sag caption", Layout::sagCaption, {style::sagCaptionHeight, bold}},
    {"cabinet caption", Layout::cabinetCaption, {style::cabinetCaptionHeight, bold}},
};

juce::String paintedText(const amp_ui::AmpEditorBase& editor, const juce::String& what)
{
    if (what == "title")
        return editor.getModelTitle();
    if (what == "subtitle")
        return editor.getModelSubtitle();
    return what == "sag caption" ? style::sagCaption : style::cabinetCaption;
}

juce::Label& innerLabel(juce::Component& control)
{
    for (auto* child : control.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::runtime_error(("no label inside " + control.getComponentID()).toStdString());
}

juce::Rectangle<int> labelRoom(juce::Label& label)
{
    return label.getLookAndFeel().getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
}

// JUCE 7's LookAndFeel_V2::drawButtonText insets a button's text at each end by the smaller of 0.6 of
// its font's height (rounded) and 2 + a quarter of the button's smaller side, and at top and bottom
// by the smaller of 4 and 0.3 of its height.
juce::Rectangle<int> buttonRoom(juce::TextButton& button, const juce::Font& font)
{
    const auto endIndent = juce::jmin(juce::roundToInt(font.getHeight() * 0.6f),
                                      2 + juce::jmin(button.getWidth(), button.getHeight()) / 4);
    const auto edgeIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    return button.getLocalBounds().reduced(endIndent, edgeIndent);
}

std::vector<TextInBox> textsOf(juce::Component& child, const juce::StringArray& statusLines)
{
    auto& lookAndFeel = child.getLookAndFeel();
    std::vector<TextInBox> texts;
    if (auto* button = dynamic_cast<juce::TextButton*>(&child))
    {
        const auto font = lookAndFeel.getTextButtonFont(*button, button->getHeight());
        texts.push_back({button->getButtonText(), font, buttonRoom(*button, font)});
    }
    else if (auto* slider = dynamic_cast<juce::Slider*>(&child))
    {
        auto& valueBox = innerLabel(*slider);
        for (const auto value : {slider->getMinimum(), slider->getMaximum()})
            texts.push_back(
                {slider->getTextFromValue(value), lookAndFeel.getLabelFont(valueBox), labelRoom(valueBox)});
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*>(&child))
    {
        auto& shown = innerLabel(*box);
        for (int i = 0; i < box->getNumItems(); ++i)
            texts.push_back({box->getItemText(i), lookAndFeel.getLabelFont(shown), labelRoom(shown)});
    }
    else if (auto* label = dynamic_cast<juce::Label*>(&child))
    {
        const auto isStatus =
            label->getComponentID() == style::irALabelId || label->getComponentID() == style::irBLabelId;
        for (const auto& text : isStatus ? statusLines : juce::StringArray(label->getText()))
            texts.push_back({text, lookAndFeel.getLabelFont(*label), labelRoom(*label)});
    }
    return texts;
}

// Both status lines for every stock cabinet, as the editor writes them once the loader plays it.
juce::StringArray stockStatusLines(MonolithAmpProcessor& processor, amp_ui::AmpEditorBase& editor)
{
    processor.prepareToPlay(48000.0, 512);
    juce::StringArray lines;
    for (int stock = 0; stock < amp_dsp::numStockCabinets; ++stock)
    {
        for (const auto* stockId : {id::irAStock, id::irBStock})
        {
            auto* parameter = processor.getValueTreeState().getParameter(stockId);
            parameter->setValueNotifyingHost(parameter->convertTo0to1((float)stock));
        }
        EXPECT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
        editor.refreshStatus();
        lines.add(child<juce::Label>(editor, style::irALabelId).getText());
        lines.add(child<juce::Label>(editor, style::irBLabelId).getText());
    }
    return lines;
}

void expectFits(const juce::String& what, const TextInBox& text)
{
    SCOPED_TRACE(what + ": \"" + text.text + "\"");
    EXPECT_TRUE(text.text.isNotEmpty());
    EXPECT_TRUE(isEditorTypeface(text.font));
    EXPECT_LE(text.font.getStringWidthFloat(text.text) * text.minimumHorizontalScale,
              (float)text.room.getWidth())
        << "at height " << text.font.getHeight();
    EXPECT_LE(text.font.getHeight(), (float)text.room.getHeight());
}

TEST(EditorFontTest, EveryTextOfTheWindowFitsItsBoxInTheEmbeddedTypeface)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);
    const auto statusLines = stockStatusLines(processor, *editor);

    for (const auto& painted : paintedCases)
    {
        const auto font = makeEditorFont(painted.font.height, painted.font.styleFlags);
        expectFits(painted.what, {paintedText(*editor, painted.what), font, painted.box.toRectangle(),
                                  painted.minimumHorizontalScale});
    }

    for (const auto& childCase : childCases)
    {
        auto& control = child<juce::Component>(*editor, childCase.componentId);
        const auto texts = textsOf(control, statusLines);
        ASSERT_FALSE(texts.empty()) << childCase.componentId;
        for (const auto& text : texts)
        {
            expectFits(childCase.componentId, text);
            if (childCase.font.has_value())
            {
                EXPECT_FLOAT_EQ(text.font.getHeight(), childCase.font->height) << childCase.componentId;
                EXPECT_EQ(text.font.getTypefacePtr(), getEditorTypeface(childCase.font->styleFlags == bold))
                    << childCase.componentId;
            }
        }
    }
}

TEST(EditorFontTest, TheTableCoversEveryControlOfTheWindowThatShowsText)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);

    juce::StringArray listed;
    for (const auto& childCase : childCases)
        listed.add(childCase.componentId);

    for (auto* control : editor->getChildren())
    {
        const auto showsText = dynamic_cast<juce::Label*>(control) != nullptr ||
                               dynamic_cast<juce::Slider*>(control) != nullptr ||
                               dynamic_cast<juce::ComboBox*>(control) != nullptr ||
                               (dynamic_cast<juce::Button*>(control) != nullptr &&
                                dynamic_cast<juce::ArrowButton*>(control) == nullptr); // arrows draw a shape
        if (showsText)
        {
            EXPECT_TRUE(listed.contains(control->getComponentID())) << control->getComponentID();
        }
    }
}
} // namespace
