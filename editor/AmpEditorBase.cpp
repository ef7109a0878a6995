/*
 * Builds, lays out and paints the plugin editor window of an amp, and passes the user's cabinet
 * choices on to the processor. The constructor creates every control and binds it to its parameter
 * through an attachment, then sets the size, which runs the layout. After that the attachments
 * carry parameter values both ways, while a timer polls the processor for what has no parameter:
 * the cabinet status texts and the sag level. User files from the dialog, a drop or the stepper
 * all end in loadChosenFile(), and both the arrow buttons and the labels step through
 * stepCabinet().
 */
#include "editor/AmpEditorBase.h"

#include "editor/CabinetStatusText.h"
#include "editor/EditorFont.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyle.h"
#include "processor/ParameterChoices.h"
#include "processor/ParameterIDs.h"

#include <cmath>

namespace amp_ui
{
namespace
{
namespace style = EditorStyle;
using Layout = EditorLayout;

// The signal-chain row, left to right.
struct ChainKnob
{
    const char* caption;
    const char* paramId;
};

// The order here is the order on screen: addChainKnobs() appends in this order and
// layOutChainRow() uses the index as the column. The row's column width comes from the number of
// knobs, so a new entry needs no layout change here.
constexpr ChainKnob chainKnobs[] = {
    {"INPUT", ParameterIDs::inputGain},    {"GATE", ParameterIDs::gateThreshold},
    {"POST HPF", ParameterIDs::postHpf},   {"POST LPF", ParameterIDs::postLpf},
    {"OUTPUT", ParameterIDs::outputLevel},
};

// Fills a box with texts whose item IDs count from 1 in order, the way an attachment maps a choice
// index to an item.
template <typename Texts> void addItems(juce::ComboBox& box, const Texts& texts)
{
    // ComboBox keeps ID 0 for "nothing selected", so an item can't use it.
    int itemId = 1;
    for (const auto& text : texts)
        box.addItem(juce::String(text), itemId++);
}

void place(juce::Component& component, const EditorLayout::Box& box)
{
    component.setBounds(box.toRectangle());
}

void drawText(juce::Graphics& g, const juce::String& text, juce::uint32 colour, float fontHeight,
              int fontStyle, const EditorLayout::Box& box)
{
    g.setColour(juce::Colour(colour));
    g.setFont(makeEditorFont(fontHeight, fontStyle));
    g.drawText(text, box.toRectangle(), juce::Justification::centredLeft, true);
}

// A text that is a little too long for its box squeezed into it, down to minimumScale of its width;
// one longer still drawn at its width and cut short with an ellipsis. The height stays.
void drawSqueezedText(juce::Graphics& g, const juce::String& text, juce::uint32 colour, float fontHeight,
                      const EditorLayout::Box& box, float minimumScale)
{
    const auto font = makeEditorFont(fontHeight, juce::Font::plain);
    g.setColour(juce::Colour(colour));
    g.setFont(font);
    // With a minimum scale of 0.8 and a box 200 wide, a text 250 wide still fits (250 * 0.8 = 200)
    // and is squeezed, while one 251 wide needs 200.8 and is drawn unsqueezed with an ellipsis.
    if (font.getStringWidthFloat(text) * minimumScale <= static_cast<float>(box.width))
        g.drawFittedText(text, box.toRectangle(), juce::Justification::centredLeft, 1, minimumScale);
    else
        g.drawText(text, box.toRectangle(), juce::Justification::centredLeft, true);
}

void fillAndOutline(juce::Graphics& g, const EditorLayout::Box& box, float corner, juce::Colour fill,
                    juce::Colour outline, float thickness)
{
    const auto area = box.toFloat();
    g.setColour(fill);
    g.fillRoundedRectangle(area, corner);
    g.setColour(outline);
    g.drawRoundedRectangle(area, corner, thickness);
}

// The sag bar's share of the trough: empty at 0 dB or above, full at the full-scale sag.
float sagFraction(float sagDecibels)
{
    // Sag arrives as negative decibels, so the sign is turned first. If the full scale were 6 dB,
    // -3 dB would give 0.5, -9 dB would give 1.5 and be held to 1, and +2 dB would come out
    // negative and be held to 0.
    const auto fraction = -sagDecibels / style::sagFullScaleDecibels;
    // The finite test comes before the limit: a level of minus infinity would otherwise show as a
    // full bar, and a NaN would reach the rectangle's width. Both give an empty bar.
    return std::isfinite(fraction) ? juce::jlimit(0.0f, 1.0f, fraction) : 0.0f;
}
} // namespace

// The stepper's callback goes through loadChosenFile(), so a stepped file meets the same checks as
// one from the dialog or a drop. The theme is stored before the controls are built because the
// model controls take their text colour from it.
AmpEditorBase::AmpEditorBase(AmpPluginProcessorBase& processor, const juce::String& titleText,
                             const juce::String& subtitleText, const AmpTheme& themeToUse,
                             const std::vector<AmpKnobSpec>& specs)
    : juce::AudioProcessorEditor(processor), ampProcessor(processor), title(titleText),
      subtitle(subtitleText), theme(themeToUse), lookAndFeel(theme),
      previousIrAButton(style::previousIrAId, style::previousArrowDirection,
                        juce::Colour(style::irNameColour)),
      nextIrAButton(style::nextIrAId, style::nextArrowDirection, juce::Colour(style::irNameColour)),
      previousIrBButton(style::previousIrBId, style::previousArrowDirection,
                        juce::Colour(style::irNameColour)),
      nextIrBButton(style::nextIrBId, style::nextArrowDirection, juce::Colour(style::irNameColour)),
      tooltipWindow(*this, processor.getValueTreeState()),
      fileStepper([this](Slot slot, const juce::File& file) { loadChosenFile(slot, file); })
{
    // Set before any child is added, so that children find this look-and-feel through their
    // parent.
    setLookAndFeel(&lookAndFeel);

    addHeaderControls();
    addModelControls(specs);
    addChainKnobs();
    addCabinetControls();
    // Walks the children that exist at this moment, so it has to follow all the add calls; a
    // control added later would get no parameter title.
    titleBoundControls();

    // Children copy some colours when they are made (a slider's value box its outline) and adding a
    // child tells it nothing, so every child hears of the look-and-feel once they all exist.
    sendLookAndFeelChange();

    // setSize() calls resized() straight away, and the layout counts the controls to get its
    // column widths, so this must come after every control has been added.
    setResizable(false, false);
    setSize(Layout::width, Layout::height);
    // Started last, since each tick touches the labels and the sag area. The constructor itself
    // writes no cabinet status, so that text arrives with the first tick.
    startTimer(refreshIntervalMilliseconds);
}

AmpEditorBase::~AmpEditorBase()
{
    // Stops the ticks before the members they use are destroyed.
    stopTimer();
    // The look-and-feel is a member and is destroyed before the base Component, which must not be
    // left pointing at it.
    setLookAndFeel(nullptr);
}

void AmpEditorBase::addHeaderControls()
{
    styleSectionLabel(oversamplingLabel);
    oversamplingLabel.setText(style::oversamplingCaption, juce::dontSendNotification);
    oversamplingLabel.setComponentID(style::oversamplingLabelId);
    addAndMakeVisible(oversamplingLabel);

    // The items go in before the attachment is made: an attachment selects the parameter's current
    // choice as it is constructed, and in an empty box there would be nothing to select. The other
    // boxes follow the same order.
    addItems(osFactorBox, ParameterChoices::osFactor);
    osFactorBox.setComponentID(ParameterIDs::osFactor);
    addAndMakeVisible(osFactorBox);
    osFactorAttachment = attach(ParameterIDs::osFactor, osFactorBox);

    addItems(osModeBox, ParameterChoices::osMode);
    osModeBox.setComponentID(ParameterIDs::osMode);
    addAndMakeVisible(osModeBox);
    osModeAttachment = attach(ParameterIDs::osMode, osModeBox);
}

// Sorts the model's specs into three lists by kind. A spec with both flags set becomes a toggle,
// as that test comes first. Spec order is kept only within a kind, because layOutModelRow() places
// choices, then knobs, then toggles.
void AmpEditorBase::addModelControls(const std::vector<AmpKnobSpec>& specs)
{
    for (const auto& spec : specs)
    {
        if (spec.isToggle)
            addToggle(spec);
        else if (spec.isChoice)
            addChoice(spec);
        else
            addKnob(modelKnobs, spec.paramId, spec.label, theme.panelText);
    }
}

void AmpEditorBase::addChainKnobs()
{
    for (const auto& knob : chainKnobs)
        addKnob(globalKnobs, knob.paramId, knob.caption, juce::Colour(style::chainTextColour));
}

void AmpEditorBase::addCabinetControls()
{
    addLatchingButton(cabBypassButton, style::cabBypassText, ParameterIDs::cabBypass, cabBypassAttachment);
    addLatchingButton(phaseInvertButton, style::phaseInvertText, ParameterIDs::irPhaseInvert,
                      phaseInvertAttachment);

    addStockBox(irABox, ParameterIDs::irAStock, irAAttachment, Slot::A);
    addStockBox(irBBox, ParameterIDs::irBStock, irBAttachment, Slot::B);

    addLoadButton(loadIrAButton, style::loadIrAText, style::loadIrAId, Slot::A);
    addLoadButton(loadIrBButton, style::loadIrBText, style::loadIrBId, Slot::B);

    for (auto* label : {&irALabel, &irBLabel})
    {
        styleIrNameLabel(*label);
        addAndMakeVisible(*label);
    }
    irALabel.setComponentID(style::irALabelId);
    irBLabel.setComponentID(style::irBLabelId);
    irALabel.setTitle(style::irAStatusTitle);
    irBLabel.setTitle(style::irBStatusTitle);
    // The labels step by whatever count they report, while the arrow buttons below pass a fixed -1
    // or 1. Both take the same route, so they wrap and skip alike.
    irALabel.onStep = [this](int steps) { stepCabinet(Slot::A, steps); };
    irBLabel.onStep = [this](int steps) { stepCabinet(Slot::B, steps); };
    // Slot B's text is aligned to the right, against the left default of slot A's.
    irBLabel.setJustificationType(juce::Justification::centredRight);

    addStepButton(previousIrAButton, style::previousIrAId, style::previousIrATitle, style::previousIrATip,
                  Slot::A, -1);
    addStepButton(nextIrAButton, style::nextIrAId, style::nextIrATitle, style::nextIrATip, Slot::A, 1);
    addStepButton(previousIrBButton, style::previousIrBId, style::previousIrBTitle, style::previousIrBTip,
                  Slot::B, -1);
    addStepButton(nextIrBButton, style::nextIrBId, style::nextIrBTitle, style::nextIrBTip, Slot::B, 1);

    styleSectionLabel(blendLabel);
    blendLabel.setText(style::blendCaption, juce::dontSendNotification);
    blendLabel.setJustificationType(juce::Justification::centred);
    blendLabel.setComponentID(style::blendLabelId);
    addAndMakeVisible(blendLabel);

    blendSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    blendSlider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, Layout::blendTextBoxWidth,
                                Layout::textBoxHeight);
    blendSlider.setComponentID(ParameterIDs::irBlend);
    addAndMakeVisible(blendSlider);
    blendAttachment = attach(ParameterIDs::irBlend, blendSlider);
}

// Serves both knob rows; the list passed in decides which layout pass places the knob. Each
// control lives behind its own pointer because the editor's child list and the attachment refer to
// the slider and caption by address, which must stay the same while the vector grows.
void AmpEditorBase::addKnob(std::vector<std::unique_ptr<KnobControl>>& into, const juce::String& paramId,
                            const juce::String& captionText, juce::Colour textColour)
{
    auto control = std::make_unique<KnobControl>();

    auto& slider = control->slider;
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, Layout::knobTextBoxWidth,
                           Layout::textBoxHeight);
    slider.setColour(juce::Slider::textBoxTextColourId, textColour);
    slider.setComponentID(paramId);
    addAndMakeVisible(slider);

    styleCaption(control->caption, paramId, captionText, textColour);
    addAndMakeVisible(control->caption);

    // Null when the processor has no such parameter: the knob is still shown and takes up its
    // column, but drives nothing.
    control->attachment = attach(paramId, slider);
    into.push_back(std::move(control));
}

void AmpEditorBase::addToggle(const AmpKnobSpec& spec)
{
    auto control = std::make_unique<ToggleControl>();
    auto& button = control->button;
    button.setButtonText(spec.label);
    // Makes a click flip the button's on/off state, which is what the attachment writes to the
    // parameter. Without it a click would leave the state, and so the parameter, unchanged.
    button.setClickingTogglesState(true);
    button.setComponentID(spec.paramId);
    addAndMakeVisible(button);

    control->attachment = attach(spec.paramId, button);
    modelToggles.push_back(std::move(control));
}

void AmpEditorBase::addChoice(const AmpKnobSpec& spec)
{
    auto control = std::make_unique<ChoiceControl>();

    styleCaption(control->caption, spec.paramId, spec.label, theme.panelText);
    addAndMakeVisible(control->caption);

    auto& box = control->box;
    // The texts come from the parameter itself, so the box can't drift from the choices it stands
    // for. The cast gives null both for a missing parameter and for one of another type, and the
    // box then stays empty.
    if (const auto* choice = dynamic_cast<juce::AudioParameterChoice*>(
            ampProcessor.getValueTreeState().getParameter(spec.paramId)))
        addItems(box, choice->choices);
    box.setComponentID(spec.paramId);
    addAndMakeVisible(box);

    control->attachment = attach(spec.paramId, box);
    modelChoices.push_back(std::move(control));
}

// The same set-up as addToggle(), for buttons that are members of the editor. The attachment is
// handed back through the reference, so the caller's member owns it.
void AmpEditorBase::addLatchingButton(juce::TextButton& button, const char* text, const char* paramId,
                                      std::unique_ptr<ButtonAttachment>& attachment)
{
    button.setButtonText(text);
    button.setClickingTogglesState(true);
    button.setComponentID(paramId);
    addAndMakeVisible(button);
    attachment = attach(paramId, button);
}

// A plain ComboBox reports only a changed selection, so picking the item already shown would go
// unnoticed; onChosenAgain covers that case, and the attachment covers a real change.
void AmpEditorBase::addStockBox(StockCabinetBox& box, const char* paramId,
                                std::unique_ptr<ComboBoxAttachment>& attachment, Slot slot)
{
    addItems(box, ParameterChoices::stockCabinet);
    box.setComponentID(paramId);
    // The box still shows the last stock choice while a user file plays: choosing it brings it back.
    box.onChosenAgain = [this, slot] { ampProcessor.chooseShownStockCabinet(slot); };
    addAndMakeVisible(box);
    attachment = attach(paramId, box);
}

// steps is signed: -1 goes to the previous cabinet and 1 to the next. The button has no
// attachment, since it acts on whatever the slot holds when it is clicked.
void AmpEditorBase::addStepButton(juce::ArrowButton& button, const char* componentId, const char* title,
                                  const char* tip, Slot slot, int steps)
{
    button.setComponentID(componentId);
    button.setTitle(title);
    button.setTooltip(tip);
    button.onClick = [this, slot, steps] { stepCabinet(slot, steps); };
    addAndMakeVisible(button);
}

// Gives bound controls the parameter's name as their title, which screen readers announce. It
// relies on a bound control's component ID being its parameter ID. A child whose ID matches no
// parameter, such as a load or step button, keeps the title it already has.
void AmpEditorBase::titleBoundControls()
{
    auto& parameters = ampProcessor.getValueTreeState();
    for (auto* control : getChildren())
        if (const auto* parameter = parameters.getParameter(control->getComponentID()))
            control->setTitle(parameter->getName(style::longestTitle));
}

juce::String AmpEditorBase::tooltipFor(juce::Component& component) const
{
    return tooltipWindow.tipFor(component);
}

void AmpEditorBase::addLoadButton(juce::TextButton& button, const char* text, const char* componentId,
                                  Slot slot)
{
    button.setButtonText(text);
    button.setComponentID(componentId);
    button.setTitle(text);
    button.setTooltip(slot == Slot::A ? style::loadIrATip : style::loadIrBTip);
    button.onClick = [this, slot] { browseForWav(slot); };
    addAndMakeVisible(button);
}

// Asked by each attach() overload first, so that an ID the processor doesn't have yields a null
// attachment instead of one bound to nothing.
bool AmpEditorBase::hasParameter(const juce::String& paramId) const
{
    return ampProcessor.getValueTreeState().getParameter(paramId) != nullptr;
}

// The control follows its parameter only as long as the returned object lives, so the caller has
// to store it. It must be destroyed before its control, because an attachment removes itself from
// the control's listeners on destruction. The two overloads below follow the same rules.
std::unique_ptr<AmpEditorBase::SliderAttachment> AmpEditorBase::attach(const juce::String& paramId,
                                                                       juce::Slider& slider)
{
    if (!hasParameter(paramId))
        return nullptr;
    return std::make_unique<SliderAttachment>(ampProcessor.getValueTreeState(), paramId, slider);
}

std::unique_ptr<AmpEditorBase::ButtonAttachment> AmpEditorBase::attach(const juce::String& paramId,
                                                                       juce::Button& button)
{
    if (!hasParameter(paramId))
        return nullptr;
    return std::make_unique<ButtonAttachment>(ampProcessor.getValueTreeState(), paramId, button);
}

std::unique_ptr<AmpEditorBase::ComboBoxAttachment> AmpEditorBase::attach(const juce::String& paramId,
                                                                         juce::ComboBox& box)
{
    if (!hasParameter(paramId))
        return nullptr;
    return std::make_unique<ComboBoxAttachment>(ampProcessor.getValueTreeState(), paramId, box);
}

void AmpEditorBase::styleSectionLabel(juce::Label& label)
{
    label.setColour(juce::Label::textColourId, juce::Colour(style::sectionTextColour));
    label.setFont(makeEditorFont(style::sectionLabelHeight, juce::Font::bold));
}

void AmpEditorBase::styleIrNameLabel(juce::Label& label)
{
    label.setColour(juce::Label::textColourId, juce::Colour(style::irNameColour));
    label.setFont(makeEditorFont(style::irNameHeight));
}

void AmpEditorBase::styleCaption(juce::Label& label, const juce::String& paramId, const juce::String& text,
                                 juce::Colour textColour)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, textColour);
    label.setFont(makeEditorFont(style::captionHeight, juce::Font::bold));
    // The suffix keeps the caption's ID apart from its control's, which is the bare parameter ID,
    // so that a lookup by ID finds one or the other.
    label.setComponentID(paramId + style::captionSuffix);
}

// Positions come from the layout constants and the number of controls, not from the current width
// or height, which suits a window that can't be resized.
void AmpEditorBase::resized()
{
    place(oversamplingLabel, Layout::oversamplingLabel);
    place(osFactorBox, Layout::osFactorBox);
    place(osModeBox, Layout::osModeBox);

    layOutModelRow();
    layOutChainRow();
    layOutCabinetSection();
}

// Shares the row out in equal columns, one for each control of any kind. One choice, five knobs
// and one toggle make seven columns: the choice in column 0, the knobs in 1 to 5 and the toggle in
// 6.
void AmpEditorBase::layOutModelRow()
{
    const auto numControls = (int)(modelToggles.size() + modelKnobs.size() + modelChoices.size());
    const auto columnWidth = Layout::modelColumnWidth(numControls);
    int column = 0;
    // Each call uses up a column: with columns 100 wide it returns 0, then 100, then 200. It must
    // run exactly once per control, which is why a caption and its control share one stored x.
    const auto nextColumnX = [&] { return columnWidth * column++; };

    for (auto& choice : modelChoices)
    {
        const auto x = nextColumnX();
        place(choice->caption, Layout::choiceCaption(x, columnWidth));
        place(choice->box, Layout::choiceBox(x, columnWidth));
    }

    for (auto& knob : modelKnobs)
    {
        const auto x = nextColumnX();
        place(knob->caption, Layout::knobCaption(x, columnWidth));
        place(knob->slider, Layout::knobSlider(x, columnWidth));
    }

    for (auto& toggle : modelToggles)
        place(toggle->button, Layout::toggleButton(nextColumnX(), columnWidth));
}

// Unlike the model row, the layout functions here take the column index and work out x themselves.
void AmpEditorBase::layOutChainRow()
{
    const auto columnWidth = Layout::chainColumnWidth((int)globalKnobs.size());

    for (size_t i = 0; i < globalKnobs.size(); ++i)
    {
        place(globalKnobs[i]->caption, Layout::chainCaption((int)i, columnWidth));
        place(globalKnobs[i]->slider, Layout::chainSlider((int)i, columnWidth));
    }
}

void AmpEditorBase::layOutCabinetSection()
{
    place(irABox, Layout::irABox);
    place(loadIrAButton, Layout::loadIrAButton);
    place(irALabel, Layout::irALabel);
    place(previousIrAButton, Layout::previousIrAButton);
    place(nextIrAButton, Layout::nextIrAButton);
    place(previousIrBButton, Layout::previousIrBButton);
    place(nextIrBButton, Layout::nextIrBButton);
    place(blendLabel, Layout::blendLabel);
    place(blendSlider, Layout::blendSlider);
    place(cabBypassButton, Layout::cabBypassButton);
    place(phaseInvertButton, Layout::phaseInvertButton);
    place(irBBox, Layout::irBBox);
    place(loadIrBButton, Layout::loadIrBButton);
    place(irBLabel, Layout::irBLabel);
}

// Paints from back to front: the fill covers the whole window, so it has to come first. JUCE
// paints child components after their parent, so the controls appear on top of all this.
void AmpEditorBase::paint(juce::Graphics& g)
{
    g.fillAll(theme.background);
    paintHeader(g);
    paintSagMeter(g);
    paintPanels(g);
}

void AmpEditorBase::paintHeader(juce::Graphics& g) const
{
    g.setColour(juce::Colour(style::headerColour));
    g.fillRect(Layout::header.toRectangle());

    // A radial gradient whose radius is the distance from the centre point to the edge point. It
    // ends in the accent colour at zero alpha, so the glow fades out without shifting towards
    // another hue. The solid lamp is drawn after it and stays crisp on top.
    g.setGradientFill(juce::ColourGradient(
        theme.accent.brighter(style::lampGlowBrightness), Layout::lampGlowCentreX, Layout::lampGlowY,
        theme.accent.withAlpha(0.0f), Layout::lampGlowEdgeX, Layout::lampGlowY, true));
    g.fillEllipse(Layout::lampGlow.toFloat());
    g.setColour(theme.accent);
    g.fillEllipse(Layout::lamp.toFloat());

    drawText(g, title, style::titleColour, style::titleHeight, juce::Font::bold, Layout::title);
    drawSqueezedText(g, subtitle, style::subtitleColour, style::subtitleHeight, Layout::subtitle,
                     style::subtitleMinimumHorizontalScale);
}

void AmpEditorBase::paintSagMeter(juce::Graphics& g) const
{
    const auto fraction = sagFraction(ampProcessor.getSagLevel());

    drawText(g, style::sagCaption, style::sectionTextColour, style::sagCaptionHeight, juce::Font::bold,
             Layout::sagCaption);

    const auto trough = Layout::sagTrough.toFloat();
    g.setColour(juce::Colour(style::sagTroughColour));
    g.fillRoundedRectangle(trough, Layout::sagCornerSize);

    g.setColour(theme.accent);
    // Only the width is scaled, so the bar grows from the left edge: a trough 120 wide at a
    // fraction of 0.25 gets a bar 30 wide.
    g.fillRoundedRectangle(trough.withWidth(trough.getWidth() * fraction), Layout::sagCornerSize);
}

void AmpEditorBase::paintPanels(juce::Graphics& g) const
{
    fillAndOutline(g, Layout::amplifierPanel, Layout::amplifierPanelCorner, theme.panel, theme.panelOutline,
                   Layout::amplifierPanelOutline);
    fillAndOutline(g, Layout::chainPanel, Layout::lowerPanelCorner, juce::Colour(style::chainPanelColour),
                   juce::Colour(style::chainPanelOutlineColour), Layout::lowerPanelOutline);
    fillAndOutline(g, Layout::cabinetPanel, Layout::lowerPanelCorner, theme.cabinetPanel,
                   juce::Colour(style::cabinetPanelOutlineColour), Layout::lowerPanelOutline);

    drawText(g, style::cabinetCaption, style::cabinetCaptionColour, style::cabinetCaptionHeight,
             juce::Font::bold, Layout::cabinetCaption);
}

// JUCE runs timer callbacks on the message thread, so the labels can be changed here directly.
void AmpEditorBase::timerCallback()
{
    refreshStatus();
}

// Polls the loader rather than being told of changes, so a load or a refusal shows up at the next
// tick whichever route started it.
void AmpEditorBase::refreshStatus()
{
    const auto& loader = ampProcessor.getIRLoader();
    const auto rateA = loader.getSourceSampleRate(Slot::A);
    const auto rateB = loader.getSourceSampleRate(Slot::B);

    // A label repaints itself only when its text changes. Its tooltip holds the whole text, which a
    // refusal makes longer than the line.
    const auto showStatus = [&loader](juce::Label& label, const char* prefix, Slot slot, int rate)
    {
        const auto text =
            CabinetStatusText::make(prefix, loader.getDisplayName(slot), rate, loader.getRefusal(slot));
        label.setText(text, juce::dontSendNotification);
        label.setTooltip(text);
    };
    showStatus(irALabel, style::irAStatusPrefix, Slot::A, rateA);
    showStatus(irBLabel, style::irBStatusPrefix, Slot::B, rateB);

    // The sag level announces no change, so its area is marked for redrawing on each tick. paint()
    // still runs in full, but clipped to this rectangle, which keeps the regular cost low.
    repaint(Layout::sagRepaint.toRectangle());
}

void AmpEditorBase::browseForWav(Slot slot)
{
    // Replacing a chooser destroys it with its callback, so only the newest dialog can load.
    fileChooser =
        std::make_unique<juce::FileChooser>(style::chooserTitle, juce::File{}, style::chooserPatterns, true);
    // Returns at once, and the callback runs when the dialog closes. The chooser is kept in a
    // member because it has to outlive this call. A cancelled dialog yields an empty file, which
    // loadChosenFile() ignores.
    fileChooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [this, slot](const juce::FileChooser& chooser) { loadChosenFile(slot, chooser.getResult()); });
}

void AmpEditorBase::loadChosenFile(Slot slot, const juce::File& file)
{
    // Covers a cancelled dialog, a folder whose name ends like a sound file's, and a file that has
    // gone since it was listed. The slot then keeps what it had.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;

    ampProcessor.getIRLoader().loadFile(slot, file);
}

void AmpEditorBase::stepCabinet(Slot slot, int steps)
{
    // A refused file counts as where the slot is, so that stepping on from it skips it.
    auto& loader = ampProcessor.getIRLoader();
    const auto refusal = loader.getRefusal(slot);
    // Where stepping starts decides what is stepped through: with no path the slot plays a stock
    // cabinet and the stock list moves on, otherwise the stepper continues from that file. A path
    // that isn't absolute does nothing, as juce::File needs an absolute one.
    const auto path = refusal.has_value() ? refusal->path : loader.getFilePath(slot);
    if (path.isEmpty())
        stepStockCabinet(slot, steps);
    else if (juce::File::isAbsolutePath(path))
        fileStepper.step(slot, juce::File(path), steps);
}

// Through the box, which sets the parameter as a choice of the user's does.
void AmpEditorBase::stepStockCabinet(Slot slot, int steps)
{
    auto& box = slot == Slot::A ? irABox : irBBox;
    const auto count = box.getNumItems();
    // The remainder below would divide by zero for an empty box.
    if (count == 0)
        return;
    // Wraps at both ends. A remainder in C++ takes the sign of its left side, hence the added
    // count: with 5 items, stepping -1 from index 0 gives -1, then 4, the last item; stepping 1
    // from index 4 gives 5, then 0.
    const auto index = ((box.getSelectedItemIndex() + steps) % count + count) % count;
    box.setSelectedItemIndex(index);
}

// Accepts exactly one file. The tests run in this order on purpose: the count guards the access to
// the first entry, and the path test guards the making of a juce::File. The extension is compared
// without regard to case.
bool AmpEditorBase::isInterestedInFileDrag(const juce::StringArray& files)
{
    // juce::File takes only absolute paths.
    return files.size() == 1 && juce::File::isAbsolutePath(files[0]) &&
           juce::File(files[0]).hasFileExtension(style::impulseResponseExtension);
}

void AmpEditorBase::filesDropped(const juce::StringArray& files, int x, int y)
{
    // The test is repeated because the drag check knows nothing of the position: a file may hover
    // over the whole editor, but only a drop on the cabinet panel counts.
    if (!isInterestedInFileDrag(files) || !Layout::cabinetPanel.contains(x, y))
        return;

    // The split line itself belongs to slot B: if it were at x = 400, a drop at 399 would load
    // slot A and one at 400 slot B.
    loadChosenFile(x < Layout::dropSlotSplitX ? Slot::A : Slot::B, juce::File(files[0]));
}
} // namespace amp_ui
