// A registered window class: immutable once registered, shared by the windows made from it, so
// it outlives its unregistration while any of them lives. Any thread.
#pragma once

#include <string>

#include "nimbo/Message.h"

namespace nimbo::detail {

struct MessageWindowClass {
    std::u16string name;
    // The name in lower case: classes are found without regard to case.
    std::u16string key;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
};

}  // namespace nimbo::detail
