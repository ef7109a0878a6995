/*
 * Checks what the editor draws, by painting it into an image in memory and comparing single pixels
 * with exact ARGB values. The sag meter's tests first run a block through a stub engine with a
 * chosen level, then open the editor and read one row of the meter. The title and subtitle tests
 * instead collect the columns that text has touched, and judge from the last one whether the text
 * stays in its box. Coordinates are window pixels, so a moved control can fail these tests even
 * when its colours are right.
 */
#include "EditorTestSupport.h"

#include "plugin/MonolithParameterIDs.h"
#include "tests/support/MonolithWindowPixels.h"

namespace
{
using namespace editor_test;

constexpr juce::uint32 accent = 0xffff2e1a;
constexpr juce::uint32 sagTrough = 0xff20242c;
// The middle row of the meter's area, which is 26 high from y = 20.
constexpr int meterRow = 33;

using test_support::WindowPixel;

// Beyond each area's colour: the lamp's centre, and the top edge of GAIN's value box, which shows the
// panel's colour (no outline).
const WindowPixel monolithDetailPixels[] = {
    {"lamp", 26, 32, accent},
    {"value box", 91, 236, 0xffc85f1c},
};

TEST(EditorPaintTest, MonolithWindowPaintsItsPanelsInTheThemesColours)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);
    const auto image = paintEditor(*editor);

    // Generic, and taking the table by reference, so that tables of different lengths keep their
    // size for the range-based loop.
    const auto expectPixels = [&image](const auto& pixels)
    {
        for (const auto& pixel : pixels)
            EXPECT_EQ(pixelAt(image, pixel.x, pixel.y), pixel.argb)
                << pixel.area << " at (" << pixel.x << ", " << pixel.y << ")";
    };
    expectPixels(test_support::monolithAreaPixels);
    expectPixels(monolithDetailPixels);
}

TEST(EditorPaintTest, KnobValueArcIsAccentWhenEnabledAndGreyWhenDisabled)
{
    // GAIN spans y 120 to 254 and its value box begins at 236, so the dial's centre is at y = 178;
    // the pixel read below is the arc's leftmost part at that height.
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);
    // GAIN's default lies past nine o'clock, where the arc crosses (39, 178).
    EXPECT_EQ(pixelAt(paintEditor(*editor), 39, 178), accent);

    child<juce::Slider>(*editor, MonolithParameterIDs::gain).setEnabled(false);
    EXPECT_EQ(pixelAt(paintEditor(*editor), 39, 178), 0xff808080u);

    // The knob is enabled again first, so that the grey below can come from the disabled editor
    // alone.
    child<juce::Slider>(*editor, MonolithParameterIDs::gain).setEnabled(true);
    editor->setEnabled(false);
    EXPECT_EQ(pixelAt(paintEditor(*editor), 39, 178), 0xff808080u) << "a disabled parent disables the knob";
}

// A sag level in decibels, zero or negative when the amplifier sags, and the last column of the
// meter's row that the bar must fill.
struct SagCase
{
    const char* name;
    bool hasEngine;
    float decibels;
    int lastAccentX; // -1: no accent pixel on the meter's row
};

class SagMeterTest : public ::testing::TestWithParam<SagCase>
{
};

TEST_P(SagMeterTest, BarFillsTheTroughInProportionToTheSag)
{
    const auto& sag = GetParam();
    TestProcessor processor({}, sag.hasEngine);
    // The level is set before the block runs and the editor is painted after it. Preparing the
    // stub engine leaves its level alone, so the value is still there when the block is processed.
    processor.setEngineSagLevel(sag.decibels);
    processor.processOneBlock();

    OpenEditor editor(processor);
    const auto image = paintEditor(*editor);

    // The trough is 130 columns wide, 500 to 629. ASSERT_EQ stops at the first wrong column
    // instead of reporting the whole rest of the bar.
    for (int x = 500; x < 630; ++x)
    {
        const auto expected = x <= sag.lastAccentX ? accent : sagTrough;
        ASSERT_EQ(pixelAt(image, x, meterRow), expected) << "x = " << x;
    }
}

// Full scale is -4.5 dB over 130 pixels, so -2.25 dB fills 65 of them, 500 to 564. A positive
// level draws no bar, and -5.19 dB is held at the trough's end.
INSTANTIATE_TEST_SUITE_P(
    Levels, SagMeterTest,
    ::testing::Values(SagCase{"NoEngine", false, 0.0f, -1}, SagCase{"NoSag", true, 0.0f, -1},
                      SagCase{"PositiveLevel", true, 1.0f, -1}, SagCase{"HalfScale", true, -2.25f, 564},
                      SagCase{"FullScale", true, -4.5f, 629}, SagCase{"BeyondFullScale", true, -5.19f, 629}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorPaintTest, MonolithSubtitleSeparatesItsPhrasesWithSpacedBullets)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);

    // Built from the code point, so that a subtitle whose bytes were not decoded as UTF-8 differs.
    const auto separator = "  " + juce::String::charToString((juce::juce_wchar)0x2022) + "  ";
    EXPECT_EQ(editor->getModelSubtitle(), "EL34 Stoner Roar" + separator + "3x Cascading Triodes" +
                                              separator + "Bypassable Master" + separator +
                                              "Interactive HF Drive");
    EXPECT_EQ(editor->getModelTitle(), "CINDERPEAK");
}

// The columns of the header between y 10 and 36 that hold a pixel of the title's white.
std::vector<int> titleColumns(const juce::Image& image)
{
    std::vector<int> columns;
    // The title's box ends at 52 + 420 = 472; the scan goes on to the meter at 500 so that text
    // running out of the box is seen.
    for (int x = 52; x < 500; ++x)
        for (int y = 10; y < 36; ++y)
            if (pixelAt(image, x, y) == 0xffffffff)
            {
                // A column is entered once, at its first white pixel, and columns ascend, so
                // back() is the text's right end.
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(EditorPaintTest, TitleTooLongForItsBoxIsCutShortOfTheMeter)
{
    TestProcessor processor({});
    const juce::String longTitle = "AN AMPLIFIER WHOSE NAME RUNS ON AND ON PAST THE METER";
    // Built directly instead of through the processor, so that the test can choose the title.
    amp_ui::AmpEditorBase editor(processor, longTitle, "", MonolithAmpProcessor::createEditorTheme(), {});

    const auto columns = titleColumns(paintEditor(editor));
    ASSERT_FALSE(columns.empty());
    EXPECT_LT(columns.back(), 52 + 420) << "the title runs out of its box";
    // The last white column must lie from 453 to 471, which also fails a title that is cut much
    // too early or shrunk.
    EXPECT_GT(columns.back(), 52 + 400) << "the cut title fills its box up to the ellipsis";
}
// The columns of the subtitle's rows that painting a subtitle changes.
std::vector<int> subtitleColumns(const juce::String& subtitle)
{
    TestProcessor processor({});
    const auto theme = MonolithAmpProcessor::createEditorTheme();
    // Both editors share processor, theme and empty title, so the pixels that differ are the
    // subtitle's, whatever its colour or background. Building them directly allows two at once,
    // where createEditorIfNeeded() would hand back the open one.
    amp_ui::AmpEditorBase with(processor, "", subtitle, theme, {});
    amp_ui::AmpEditorBase without(processor, "", "", theme, {});
    const auto a = paintEditor(with);
    const auto b = paintEditor(without);

    std::vector<int> columns;
    for (int x = 0; x < a.getWidth(); ++x)
        for (int y = 36; y < 54; ++y)
            if (pixelAt(a, x, y) != pixelAt(b, x, y))
            {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The subtitle's box runs under the sag meter's trough, which starts at x = 500.
TEST(EditorPaintTest, SubtitleEndsBeforeTheSagMeter)
{
    // The constant holds UTF-8 bytes with bullets outside ASCII, which a plain conversion from
    // const char* would not decode.
    const auto monolith = subtitleColumns(juce::String::fromUTF8(MonolithAmpProcessor::editorSubtitle));
    ASSERT_FALSE(monolith.empty());
    EXPECT_LT(monolith.back(), 500);

    const auto longer = subtitleColumns(
        "A subtitle that goes on and on, past every knob and meter of the header and then on to the end "
        "of the window and beyond");
    ASSERT_FALSE(longer.empty());
    EXPECT_LT(longer.back(), 500);
    EXPECT_GT(longer.back(), 480) << "the shortened subtitle fills its box";
}
} // namespace
