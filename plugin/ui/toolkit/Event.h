// What a control tells its window's handler: the kind of event, the control it came from, and the
// row id for row events. Value; user-interface thread.
#pragma once

#include <functional>

namespace X {

class Control;

enum class EventKind {
    Click,      // the control's main action
    RowChosen,  // a popup menu or drop-down row was chosen; id is the row id
    RowButton,  // the button of a drop-down row; id is the row id
    HoverEnter,
    HoverLeave,
    DropDownRequest,  // the drop-down list wants its rows shown
    MenuClosed,
    TextChanged,  // an edit box's text changed
};

struct Event {
    EventKind kind;
    Control* source;
    int id = 0;
};

using EventHandler = std::function<void(const Event&)>;

}  // namespace X
