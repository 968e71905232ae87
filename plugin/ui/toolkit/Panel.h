// A panel: holds children, with an optional nine-grid background picture or colour. UI thread.
#pragma once

#include "ui/toolkit/Control.h"

namespace X {

class Panel : public Control {
public:
    using Control::Control;
};

}  // namespace X
