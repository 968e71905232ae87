// The module-wide handle of one dialog kind's open window: a second request brings that window to
// the front instead of opening another. User-interface thread.
#pragma once

#include "nimbo/WinTypes.h"

namespace X {

class InstanceSlot {
public:
    // True when a window of the kind is open; it is then brought to the foreground.
    bool ActivateExisting() const;
    HWND Get() const { return m_hwnd; }
    void Set(HWND hwnd) { m_hwnd = hwnd; }
    void Clear(HWND hwnd);

private:
    HWND m_hwnd = nullptr;
};

}  // namespace X
