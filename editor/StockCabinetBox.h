#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace amp_ui
{
// A cabinet slot's stock choice. A combo box tells its listeners only of a new item; this one also
// reports the item it shows chosen again from its list, which brings back that stock cabinet after a
// user file.
class StockCabinetBox : public juce::ComboBox
{
public:
    // Message thread, when the item shown is chosen again.
    std::function<void()> onChosenAgain;

    void showPopup() override;
    // An item picked from the list (what the list's callback does): selects it, or reports it chosen
    // again when it is the one shown.
    void chooseItem(int itemId);

private:
    juce::Label* findTextLabel() const;
};
} // namespace amp_ui
