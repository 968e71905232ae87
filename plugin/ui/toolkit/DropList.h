// A drop-down list: shows the selected row's text with an arrow; a press raises DropDownRequest
// and opens its rows in a popup menu below it; a chosen row becomes the selection (RowChosen),
// a row's button raises RowButton, the menu's closing raises MenuClosed. UI thread.
#pragma once

#include <memory>
#include <vector>

#include "ui/toolkit/Control.h"
#include "ui/toolkit/MenuRow.h"

namespace X {

class PopupMenu;

class DropList : public Control {
public:
    explicit DropList(std::string name);
    ~DropList() override;

    void SetRows(std::vector<MenuRow> rows);
    const std::vector<MenuRow>& Rows() const { return m_rows; }
    void Select(int id);
    int Selected() const { return m_selected; }
    void SetCueText(std::u16string cue);
    // The popup while it exists (opened at least once).
    PopupMenu* Menu() const { return m_menu.get(); }
    bool IsOpen() const;
    void Open();

    bool TakesPointer() const override { return true; }
    void OnPress(Point) override;
    void Paint(Canvas& canvas) override;

private:
    void OnMenuEvent(const Event& event);

    std::vector<MenuRow> m_rows;
    int m_selected = 0;
    std::u16string m_cue;
    std::unique_ptr<PopupMenu> m_menu;
};

}  // namespace X
