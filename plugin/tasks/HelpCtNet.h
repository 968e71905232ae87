// The adapter of the incremental sync module: loads it at start-up and frees it at exit. Used on
// the user-interface thread.
#pragma once

#include <string>

#include "nimbo/WinTypes.h"

class CHelpCtNet {
public:
    CHelpCtNet() = default;
    ~CHelpCtNet();
    CHelpCtNet(const CHelpCtNet&) = delete;
    CHelpCtNet& operator=(const CHelpCtNet&) = delete;

    // 1 when the module was already loaded, 0 when it was loaded now, -1 when loading failed.
    int Init(const std::u16string& path);
    void Exit();

private:
    HMODULE m_module = nullptr;
};
