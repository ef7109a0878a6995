#pragma once

#include <juce_graphics/juce_graphics.h>

namespace amp_ui
{
// Where everything of the editor sits: the fixed rectangles of the header, the panels and the cabinet
// section, and the column arithmetic of the two rows of knobs. Editor coordinates; the window has
// one size.
struct EditorLayout
{
    // x, y, width, height.
    struct Box
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;

        juce::Rectangle<int> toRectangle() const noexcept { return {x, y, width, height}; }
        juce::Rectangle<float> toFloat() const noexcept { return toRectangle().toFloat(); }
        constexpr bool contains(int px, int py) const noexcept
        {
            return px >= x && py >= y && px < x + width && py < y + height;
        }
    };

    static constexpr int width = 940;
    static constexpr int height = 560;
    // The two rows leave this much of the width to their margins.
    static constexpr int rowMargins = 56;

    // Header: title, pilot lamp, sag meter, oversampling choice.
    static constexpr Box header{0, 0, width, 64};
    static constexpr Box lampGlow{6, 12, 40, 40};
    static constexpr Box lamp{19, 25, 14, 14};
    static constexpr float lampGlowCentreX = 26.0f;
    static constexpr float lampGlowEdgeX = 48.0f;
    static constexpr float lampGlowY = 32.0f;
    static constexpr Box title{52, 10, 420, 26};
    static constexpr Box sagCaption{500, 8, 130, 13};
    static constexpr Box sagTrough{500, 22, 130, 22};
    // Its text ends where the sag meter's trough begins.
    static constexpr Box subtitle{52, 36, sagTrough.x - 52, 18};
    // Trough and bar; the caption above them never changes.
    static constexpr Box sagRepaint{500, 20, 140, 26};
    static constexpr float sagCornerSize = 4.0f;
    static constexpr Box oversamplingLabel{650, 8, 270, 14};
    static constexpr Box osFactorBox{650, 24, 90, 26};
    static constexpr Box osModeBox{748, 24, 172, 26};

    // The three panels behind the controls.
    static constexpr Box amplifierPanel{16, 76, width - 32, 198};
    static constexpr float amplifierPanelCorner = 10.0f;
    static constexpr float amplifierPanelOutline = 2.0f;
    static constexpr Box chainPanel{16, 286, width - 32, 118};
    static constexpr Box cabinetPanel{16, 416, width - 32, 130};
    static constexpr float lowerPanelCorner = 8.0f;
    static constexpr float lowerPanelOutline = 1.0f;
    static constexpr Box cabinetCaption{30, 424, 520, 18};

    // The cabinet section: slot A's column, the blend in the middle, slot B's column.
    static constexpr int cabinetMiddle = (width - 60) / 2;
    static constexpr Box irABox{30, 446, 190, 26};
    static constexpr Box loadIrAButton{30, 478, 190, 26};
    static constexpr Box irALabel{30, 508, 230, 20};
    static constexpr Box blendLabel{cabinetMiddle - 110, 444, 280, 16};
    static constexpr Box blendSlider{cabinetMiddle - 110, 460, 280, 38};
    static constexpr Box cabBypassButton{cabinetMiddle - 100, 502, 122, 26};
    static constexpr Box phaseInvertButton{cabinetMiddle + 38, 502, 122, 26};
    static constexpr Box irBBox{width - 220, 446, 190, 26};
    static constexpr Box loadIrBButton{width - 220, 478, 190, 26};
    static constexpr Box irBLabel{width - 260, 508, 230, 20};
    // The previous and next buttons of each slot, on its status line's row: slot A's right of its
    // line, slot B's left of its line, clear of the cabinet buttons in the middle.
    static constexpr int stepButtonSize = 20;
    static constexpr int stepButtonGap = 2;
    static constexpr Box previousIrAButton{irALabel.x + irALabel.width + 4, irALabel.y, stepButtonSize,
                                           stepButtonSize};
    static constexpr Box nextIrAButton{previousIrAButton.x + stepButtonSize + stepButtonGap, irALabel.y,
                                       stepButtonSize, stepButtonSize};
    static constexpr Box nextIrBButton{irBLabel.x - 4 - stepButtonSize, irBLabel.y, stepButtonSize,
                                       stepButtonSize};
    static constexpr Box previousIrBButton{nextIrBButton.x - stepButtonGap - stepButtonSize, irBLabel.y,
                                           stepButtonSize, stepButtonSize};
    // A file dropped on the cabinet panel left of this goes to slot A, otherwise to slot B.
    static constexpr int dropSlotSplitX = width / 2;

    // Value boxes under the knobs and the blend slider.
    static constexpr int knobTextBoxWidth = 68;
    static constexpr int blendTextBoxWidth = 64;
    static constexpr int textBoxHeight = 18;

    // The model row: n controls share the width in columns, choices first, then knobs, then toggles;
    // a control's column starts at columnX.
    static constexpr int modelColumnWidth(int numControls) noexcept
    {
        return (width - rowMargins) / (numControls > 1 ? numControls : 1);
    }
    static constexpr Box choiceCaption(int columnX, int columnWidth) noexcept
    {
        return {columnX + 36, 100, choiceWidth(columnWidth), 24};
    }
    static constexpr Box choiceBox(int columnX, int columnWidth) noexcept
    {
        return centredIn(columnX + 36, 173, choiceWidth(columnWidth), 126, 30);
    }
    static constexpr Box knobCaption(int columnX, int columnWidth) noexcept
    {
        return {columnX + 34, 98, knobWidth(columnWidth), 22};
    }
    static constexpr Box knobSlider(int columnX, int columnWidth) noexcept
    {
        return {columnX + 34, 120, knobWidth(columnWidth), 134};
    }
    static constexpr Box toggleButton(int columnX, int columnWidth) noexcept
    {
        return centredIn(columnX + 36, 159, choiceWidth(columnWidth), 116, 34);
    }

    // The signal-chain row: m knobs in equal columns.
    static constexpr int chainColumnWidth(int numKnobs) noexcept { return modelColumnWidth(numKnobs); }
    static constexpr Box chainCaption(int index, int columnWidth) noexcept
    {
        return {index * columnWidth + 34, 296, knobWidth(columnWidth), 18};
    }
    static constexpr Box chainSlider(int index, int columnWidth) noexcept
    {
        return {index * columnWidth + 34, 314, knobWidth(columnWidth), 80};
    }

    // For the checks below.
    static constexpr bool isLeftOf(const Box& a, const Box& b) noexcept { return a.x + a.width <= b.x; }
    static constexpr bool isInside(const Box& a, const Box& b) noexcept
    {
        return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
    }

private:
    static constexpr int atLeastZero(int value) noexcept { return value > 0 ? value : 0; }
    static constexpr int knobWidth(int columnWidth) noexcept { return atLeastZero(columnWidth - 12); }
    static constexpr int choiceWidth(int columnWidth) noexcept { return atLeastZero(columnWidth - 16); }
    // A control at most maxWidth wide, centred in the cell of cellWidth that starts at x.
    static constexpr Box centredIn(int x, int y, int cellWidth, int maxWidth, int controlHeight) noexcept
    {
        const int controlWidth = cellWidth < maxWidth ? cellWidth : maxWidth;
        return {x + (cellWidth - controlWidth) / 2, y, controlWidth, controlHeight};
    }
};

// The step buttons cover no other control and stay on the cabinet panel.
static_assert(EditorLayout::isLeftOf(EditorLayout::nextIrAButton, EditorLayout::cabBypassButton) &&
              EditorLayout::isLeftOf(EditorLayout::nextIrAButton, EditorLayout::blendSlider));
static_assert(EditorLayout::isLeftOf(EditorLayout::phaseInvertButton, EditorLayout::previousIrBButton) &&
              EditorLayout::isLeftOf(EditorLayout::blendSlider, EditorLayout::previousIrBButton));
static_assert(EditorLayout::isLeftOf(EditorLayout::irALabel, EditorLayout::previousIrAButton) &&
              EditorLayout::isLeftOf(EditorLayout::nextIrBButton, EditorLayout::irBLabel));
static_assert(EditorLayout::isInside(EditorLayout::previousIrAButton, EditorLayout::cabinetPanel) &&
              EditorLayout::isInside(EditorLayout::nextIrBButton, EditorLayout::cabinetPanel));
} // namespace amp_ui
