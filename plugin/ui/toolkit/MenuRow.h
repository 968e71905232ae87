// One row of a popup menu or drop-down list: its id, text, optional picture and whether it has a
// row button (remove). Value.
#pragma once

#include <string>

namespace X {

struct MenuRow {
    int id = 0;
    std::u16string text;
    int picture = 0;
    bool hasButton = false;
};

}  // namespace X
