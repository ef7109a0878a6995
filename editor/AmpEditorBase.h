#pragma once

#include "dsp/cabinet/DualIRLoader.h"
#include "editor/AmpKnobSpec.h"
#include "editor/AmpLookAndFeel.h"
#include "editor/AmpTheme.h"
#include "editor/CabinetFileStepper.h"
#include "editor/CabinetStatusLine.h"
#include "editor/ControlTooltipWindow.h"
#include "editor/FineDragSlider.h"
#include "editor/StockCabinetBox.h"
#include "processor/AmpPluginProcessorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace amp_ui
{
// The plug-in window every model shares: a header with the title, the sag meter and the oversampling
// choice; the model's own controls on the amplifier panel; the signal-chain knobs; the cabinet
// section with its stock choices, file loading (by button or by dropping a file) and status lines.
// Every control is bound to a parameter through the value-tree state's attachments, so the editor
// holds no parameter state of its own and may come and go at any time.
class AmpEditorBase : public juce::AudioProcessorEditor,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer
{
public:
    using Slot = amp_dsp::DualIRLoader::Slot;

    static constexpr int refreshIntervalMilliseconds = 50;

    AmpEditorBase(AmpPluginProcessorBase& processor, const juce::String& title, const juce::String& subtitle,
                  const AmpTheme& theme, const std::vector<AmpKnobSpec>& specs);
    ~AmpEditorBase() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // A file chosen for a slot, from the dialog or a drop: only an existing file (not a folder) is
    // handed to the loader; anything else, an empty one from a cancelled dialog included, changes
    // nothing.
    void loadChosenFile(Slot slot, const juce::File& file);
    // The timer's work: the two cabinet status lines and the meter.
    void refreshStatus();
    // The slot's previous (-1) or next (+1) cabinet: a user file steps through the cabinet files of its
    // folder, each arrival loaded as a chosen file; a stock cabinet steps through the stock choice.
    void stepCabinet(Slot slot, int steps);
    // True while a step is listing its folder or has yet to load where it arrived.
    bool isSteppingCabinet() const { return fileStepper.isStepping(); }

    // One .wav file dropped on the cabinet panel goes to the slot on that side.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // The tooltip the window shows over one of its components.
    juce::String tooltipFor(juce::Component& component) const;

    const juce::String& getModelTitle() const noexcept { return title; }
    const juce::String& getModelSubtitle() const noexcept { return subtitle; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // In each group the attachment comes last, so it goes before the control it drives.
    struct KnobControl
    {
        FineDragSlider slider;
        juce::Label caption;
        std::unique_ptr<SliderAttachment> attachment;
    };

    struct ToggleControl
    {
        juce::TextButton button;
        std::unique_ptr<ButtonAttachment> attachment;
    };

    struct ChoiceControl
    {
        juce::ComboBox box;
        juce::Label caption;
        std::unique_ptr<ComboBoxAttachment> attachment;
    };

    void timerCallback() override;

    void addHeaderControls();
    void addModelControls(const std::vector<AmpKnobSpec>& specs);
    void addChainKnobs();
    void addCabinetControls();

    void addKnob(std::vector<std::unique_ptr<KnobControl>>& into, const juce::String& paramId,
                 const juce::String& captionText, juce::Colour textColour);
    void addToggle(const AmpKnobSpec& spec);
    void addChoice(const AmpKnobSpec& spec);
    void addLatchingButton(juce::TextButton& button, const char* text, const char* paramId,
                           std::unique_ptr<ButtonAttachment>& attachment);
    void addStockBox(StockCabinetBox& box, const char* paramId,
                     std::unique_ptr<ComboBoxAttachment>& attachment, Slot slot);
    void addLoadButton(juce::TextButton& button, const char* text, const char* componentId, Slot slot);
    void addStepButton(juce::ArrowButton& button, const char* componentId, const char* title, const char* tip,
                       Slot slot, int steps);
    void stepStockCabinet(Slot slot, int steps);
    // Every control bound to a parameter is titled with the parameter's name, for screen readers.
    void titleBoundControls();

    // Attachments bind only parameters the tree holds; a control of any other ID stays inert.
    bool hasParameter(const juce::String& paramId) const;
    std::unique_ptr<SliderAttachment> attach(const juce::String& paramId, juce::Slider& slider);
    std::unique_ptr<ButtonAttachment> attach(const juce::String& paramId, juce::Button& button);
    std::unique_ptr<ComboBoxAttachment> attach(const juce::String& paramId, juce::ComboBox& box);

    static void styleSectionLabel(juce::Label& label);
    static void styleIrNameLabel(juce::Label& label);
    static void styleCaption(juce::Label& label, const juce::String& paramId, const juce::String& text,
                             juce::Colour textColour);

    void layOutModelRow();
    void layOutChainRow();
    void layOutCabinetSection();

    void paintHeader(juce::Graphics& g) const;
    void paintSagMeter(juce::Graphics& g) const;
    void paintPanels(juce::Graphics& g) const;

    void browseForWav(Slot slot);

    AmpPluginProcessorBase& ampProcessor;
    juce::String title;
    juce::String subtitle;
    AmpTheme theme;
    AmpLookAndFeel lookAndFeel;

    juce::Label oversamplingLabel;
    juce::ComboBox osFactorBox;
    juce::ComboBox osModeBox;
    std::unique_ptr<ComboBoxAttachment> osFactorAttachment;
    std::unique_ptr<ComboBoxAttachment> osModeAttachment;

    std::vector<std::unique_ptr<KnobControl>> modelKnobs;
    std::vector<std::unique_ptr<ToggleControl>> modelToggles;
    std::vector<std::unique_ptr<ChoiceControl>> modelChoices;
    std::vector<std::unique_ptr<KnobControl>> globalKnobs;

    StockCabinetBox irABox;
    StockCabinetBox irBBox;
    juce::TextButton loadIrAButton;
    juce::TextButton loadIrBButton;
    CabinetStatusLine irALabel;
    CabinetStatusLine irBLabel;
    juce::ArrowButton previousIrAButton;
    juce::ArrowButton nextIrAButton;
    juce::ArrowButton previousIrBButton;
    juce::ArrowButton nextIrBButton;
    juce::Label blendLabel;
    juce::Slider blendSlider;
    juce::TextButton cabBypassButton;
    juce::TextButton phaseInvertButton;
    std::unique_ptr<ComboBoxAttachment> irAAttachment;
    std::unique_ptr<ComboBoxAttachment> irBAttachment;
    std::unique_ptr<SliderAttachment> blendAttachment;
    std::unique_ptr<ButtonAttachment> cabBypassAttachment;
    std::unique_ptr<ButtonAttachment> phaseInvertAttachment;

    // A child of the editor; after the controls, so that it goes before them.
    ControlTooltipWindow tooltipWindow;
    // After the controls: it is stopped, and can no longer hand a file to the editor, before they go.
    CabinetFileStepper fileStepper;

    // Last, so it goes first: a dialog still open then can no longer reach the editor.
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpEditorBase)
};
} // namespace amp_ui
