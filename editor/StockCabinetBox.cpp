/*
 * Runs the combo box's popup itself so that a pick ends in chooseItem, which selects a new item or
 * calls onChosenAgain for the current one. showPopup returns once the menu is open; the pick
 * arrives later in the callback.
 */
#include "editor/StockCabinetBox.h"

namespace amp_ui
{
// The list juce::ComboBox shows, the shown item ticked, with its own callback in place of the base's.
void StockCabinetBox::showPopup()
{
    auto* label = findTextLabel();
    if (label == nullptr)
        return juce::ComboBox::showPopup();

    // A copy, so the ticks set below leave the box's own menu untouched.
    auto menu = *getRootMenu();
    const auto shown = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator items(menu, true); items.next();)
        if (auto& item = items.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == shown;

    auto& lookAndFeel = getLookAndFeel();
    menu.setLookAndFeel(&lookAndFeel);
    menu.showMenuAsync(lookAndFeel.getOptionsForComboBoxPopupMenu(*this, *label),
                       [box = juce::Component::SafePointer<StockCabinetBox>(this)](int result)
                       {
                           // The box may be deleted while its menu is open, which turns the
                           // SafePointer null.
                           if (box == nullptr)
                               return;
                           // Runs on dismissal too (result 0), so the base no longer counts the
                           // popup as open.
                           box->hidePopup();
                           if (result != 0)
                               box->chooseItem(result);
                       });
}

void StockCabinetBox::chooseItem(int itemId)
{
    if (itemId != getSelectedId())
    {
        setSelectedId(itemId);
        return;
    }
    if (onChosenAgain)
        onChosenAgain();
}

// The box's text is its one label child.
juce::Label* StockCabinetBox::findTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}
} // namespace amp_ui
