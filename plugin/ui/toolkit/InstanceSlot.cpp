/*
 * Holds one window handle. ActivateExisting raises the window only if the handle still names a
 * live window. Clear forgets the handle only when it is the one passed in.
 */
#include "ui/toolkit/InstanceSlot.h"

#include "nimbo/Display.h"
#include "nimbo/Message.h"

namespace X {

bool InstanceSlot::ActivateExisting() const {
    if (m_hwnd == nullptr || !IsWindow(m_hwnd)) {
        return false;
    }
    SetForegroundWindow(m_hwnd);
    return true;
}

void InstanceSlot::Clear(HWND hwnd) {
    if (m_hwnd == hwnd) {
        m_hwnd = nullptr;
    }
}

}  // namespace X
