/*
 * Checks where the editor puts its controls, by opening an editor on a processor and comparing
 * component bounds with expected rectangles. One test walks the Monolith window; the parameterized
 * one gives a TestProcessor different lists of knob specs and checks the model row they produce.
 * The expected numbers repeat the layout's arithmetic: 884 of the window's 940 pixels are divided
 * by the number of columns, the remainder is dropped, and a control is inset within its column.
 * Components are found by ID, a knob's caption by the knob's ID with ".caption" added.
 */
#include "EditorTestSupport.h"

#include "processor/ParameterIDs.h"

#include <algorithm>

namespace
{
using namespace editor_test;
using amp_ui::AmpKnobSpec;
using Rect = juce::Rectangle<int>;

// A component's ID with the bounds it must have, relative to its parent as getBounds() gives them.
struct Placement
{
    juce::String componentId;
    Rect bounds;
};

void expectPlacements(juce::Component& editor, const std::vector<Placement>& placements)
{
    // EXPECT_EQ lets the loop go on after a mismatch, so one run names all the misplaced controls.
    for (const auto& placement : placements)
        EXPECT_EQ(boundsOf(editor, placement.componentId), placement.bounds) << placement.componentId;
}

TEST(EditorLayoutTest, MonolithWindowPlacesEveryControlWhereTheLayoutSays)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);

    constexpr int W = 940;
    EXPECT_EQ(editor->getWidth(), W);
    EXPECT_EQ(editor->getHeight(), 560);
    EXPECT_FALSE(editor->isResizable());

    // The model row: seven columns of c, the six knobs first and then the toggle.
    const char* knobs[] = {"mn_gain", "mn_bass", "mn_middle", "mn_treble", "mn_hf_drive", "mn_master"};
    // 884 / 7 is 126 with 2 pixels left over, so the knobs are 114 wide and start at x = 34, 160,
    // 286 and so on.
    constexpr int columns = 7, c = (W - 56) / columns, knobWidth = c - 12;
    for (int k = 0; k < (int)std::size(knobs); ++k)
    {
        const auto* knob = knobs[k];
        EXPECT_EQ(boundsOf(*editor, knob), Rect(k * c + 34, 120, knobWidth, 134)) << knob;
        EXPECT_EQ(boundsOf(*editor, juce::String(knob) + ".caption"), Rect(k * c + 34, 98, knobWidth, 22));
    }
    // The room is 126 - 16 = 110, less than the widest toggle of 116, so here the toggle fills its
    // room without padding and starts at 6 * 126 + 36 = 792.
    constexpr int toggleColumn = 6, toggleRoom = c - 16, toggleWidth = std::min(toggleRoom, 116),
                  togglePad = (toggleRoom - toggleWidth) / 2;

    // The signal-chain row: five columns of c2.
    namespace id = amp_ui::ParameterIDs;
    const char* chainKnobs[] = {id::inputGain, id::gateThreshold, id::postHpf, id::postLpf, id::outputLevel};
    // 884 / 5 is 176, which makes the knobs 164 wide; the last one runs from 738 to 902.
    constexpr int c2 = (W - 56) / 5;
    for (int i = 0; i < (int)std::size(chainKnobs); ++i)
        EXPECT_EQ(boundsOf(*editor, chainKnobs[i]), Rect(i * c2 + 34, 314, c2 - 12, 80)) << chainKnobs[i];

    // The cabinet section, about the middle h.
    constexpr int h = (W - 60) / 2;
    // h is 440 and leaves out the left margin of 30, so the window's middle is h + 30 = 470. The
    // blend slider, 330 to 610, is centred on it, and the two buttons below leave a gap of 16
    // around it. Slot B mirrors slot A: its controls end at 910, 30 short of the right edge.
    expectPlacements(*editor,
                     {
                         {"mn_master_bypass", {toggleColumn * c + 36 + togglePad, 159, toggleWidth, 34}},
                         {"oversamplingLabel", {650, 8, 270, 14}},
                         {id::osFactor, {650, 24, 90, 26}},
                         {id::osMode, {748, 24, 172, 26}},
                         {id::irAStock, {30, 446, 190, 26}},
                         {"loadIrA", {30, 478, 190, 26}},
                         {"irALabel", {30, 508, 230, 20}},
                         {"blendLabel", {h - 110, 444, 280, 16}},
                         {id::irBlend, {h - 110, 460, 280, 38}},
                         {id::cabBypass, {h - 100, 502, 122, 26}},
                         {id::irPhaseInvert, {h + 38, 502, 122, 26}},
                         {id::irBStock, {W - 220, 446, 190, 26}},
                         {"loadIrB", {W - 220, 478, 190, 26}},
                         {"irBLabel", {W - 260, 508, 230, 20}},
                     });
}

// A spec list for the model row and where its controls must land. The name becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct RowCase
{
    const char* name;
    std::vector<AmpKnobSpec> specs;
    std::vector<Placement> placements;
};

std::vector<AmpKnobSpec> manyKnobs(int count)
{
    std::vector<AmpKnobSpec> specs;
    // The IDs count up from k0; manyKnobPlacements() builds the same ones, so the two must change
    // together.
    for (int i = 0; i < count; ++i)
        specs.push_back({"k" + juce::String(i), "K"});
    return specs;
}

std::vector<Placement> manyKnobPlacements(int count)
{
    // The column is 11 wide, so every knob clamps to no width at its column.
    std::vector<Placement> placements;
    // For 80 knobs 884 / 80 is 11, and 11 - 12 would be a width of -1, hence the 0. The last knob
    // lies at 11 * 79 + 34 = 903.
    for (int i = 0; i < count; ++i)
        placements.push_back({"k" + juce::String(i), {11 * i + 34, 120, 0, 134}});
    return placements;
}

class ModelRowTest : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(ModelRowTest, ColumnsFollowTheRowArithmetic)
{
    const auto& row = GetParam();
    TestProcessor processor(row.specs);
    OpenEditor editor(processor);

    // Without placements expectPlacements() has nothing to compare, so the empty row is checked
    // the other way round: no direct child of the editor may touch the panel.
    if (row.placements.empty())
    {
        // Nothing on the amplifier panel at all.
        for (auto* component : editor->getChildren())
            EXPECT_FALSE(component->getBounds().intersects(Rect(16, 76, 908, 198)))
                << component->getComponentID();
    }

    expectPlacements(*editor, row.placements);
}

// The two flags that end a spec mark a toggle and a choice; a knob leaves both at their defaults.
const auto knob = [](const char* id) { return AmpKnobSpec{id, "KNOB"}; };
const auto toggle = [](const char* id) { return AmpKnobSpec{id, "TOGGLE", true, false}; };
const auto choice = [](const char* id) { return AmpKnobSpec{id, "CHOICE", false, true}; };

// One toggle has a room of 884 - 16 = 868, so its padding is (868 - 116) / 2 = 376 and its x is 36
// + 376 = 412. Two have columns of 442 and a padding of 155, giving 191 and 633. With three
// columns of 294 the choice, though listed last, takes column 0 and is centred in 278 pixels: 36 +
// (278 - 126) / 2 = 112. The knobs move on to 328 and 622.
INSTANTIATE_TEST_SUITE_P(
    Lists, ModelRowTest,
    ::testing::Values(
        RowCase{"Empty", {}, {}},
        RowCase{
            "OneToggle", {toggle(TestProcessor::switchId)}, {{TestProcessor::switchId, {412, 159, 116, 34}}}},
        RowCase{"TwoTogglesAtTheirWidestWidth",
                {toggle(TestProcessor::switchId), toggle("t_unknown")},
                {{TestProcessor::switchId, {191, 159, 116, 34}}, {"t_unknown", {633, 159, 116, 34}}}},
        RowCase{
            "ChoiceTakesTheLeftColumnWhereverItIsListed",
            {knob(TestProcessor::knobId), knob(TestProcessor::otherKnobId), choice(TestProcessor::choiceId)},
            {{"t_choice.caption", {36, 100, 278, 24}},
             {TestProcessor::choiceId, {112, 173, 126, 30}},
             {TestProcessor::knobId, {328, 120, 282, 134}},
             {TestProcessor::otherKnobId, {622, 120, 282, 134}}}},
        RowCase{"EightyKnobsClampToNoWidth", manyKnobs(80), manyKnobPlacements(80)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorLayoutTest, SpecWithBothFlagsBecomesALatchingButton)
{
    // With both flags set the toggle flag wins: the control is a button in the place a lone toggle
    // gets, not a choice box.
    TestProcessor processor({{TestProcessor::switchId, "BOTH", true, true}});
    OpenEditor editor(processor);

    auto& button = child<juce::TextButton>(*editor, TestProcessor::switchId);
    EXPECT_TRUE(button.getClickingTogglesState());
    EXPECT_EQ(button.getButtonText(), "BOTH");
    EXPECT_EQ(button.getBounds(), Rect(412, 159, 116, 34));
}
} // namespace
