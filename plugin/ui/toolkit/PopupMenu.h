// A popup menu: a layered window of rows with a picture background for the hovered and the
// selected row; a click on a row raises RowChosen (its id) and closes the menu, a click on a
// row's button raises RowButton; the menu closes when it loses the focus and then raises
// MenuClosed. Events go to the handler the opener gives. UI thread.
#pragma once

#include <vector>

#include "ui/toolkit/MenuRow.h"
#include "ui/toolkit/Window.h"

namespace X {

class PopupMenu final : public Window {
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kRowsPadding = 4;

    PopupMenu();

    // Opens below the anchor rectangle (screen coordinates), width wide; false without a display.
    // Without activate the menu leaves the keyboard with the window that has it (a list of
    // suggestions under an edit box).
    bool Open(HWND owner, const Rect& anchor, int width, std::vector<MenuRow> rows, int selectedId,
              EventHandler handler, bool activate = true);
    void Close();
    const std::vector<MenuRow>& Rows() const { return m_rows; }
    void Select(int id);
    int Selected() const { return m_selected; }
    int HoverRow() const { return m_hoverRow; }

protected:
    void OnDeactivate() override;
    void OnCloseRequest() override { Close(); }

private:
    class RowsControl;
    friend class RowsControl;

    std::vector<MenuRow> m_rows;
    int m_selected = 0;
    int m_hoverRow = -1;
    EventHandler m_opener;
    bool m_closing = false;
};

}  // namespace X
