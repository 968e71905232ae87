// The hwnd and message-number filter of GetMessageW and PeekMessageW. A plain value, any thread.
#pragma once

#include "nimbo/Message.h"

namespace nimbo::detail {

struct MessageFilter {
    HWND hwnd = nullptr;
    UINT first = 0;
    UINT last = 0;

    // null takes every message of the thread, (HWND)-1 only thread messages, a window only its
    // own; first and last both 0 take every number.
    bool Matches(HWND target, UINT message) const {
        const bool windowMatches =
            hwnd == nullptr || (IsThreadOnly() ? target == nullptr : target == hwnd);
        const bool numberMatches =
            (first == 0 && last == 0) || (message >= first && message <= last);
        return windowMatches && numberMatches;
    }

    bool IsThreadOnly() const { return hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }
};

}  // namespace nimbo::detail
