/*
 * Loads the module at path with LoadLibraryW once and frees it through Exit, which the destructor
 * also calls.
 */
#include "tasks/HelpCtNet.h"

#include "nimbo/Module.h"

CHelpCtNet::~CHelpCtNet() {
    Exit();
}

int CHelpCtNet::Init(const std::u16string& path) {
    if (m_module != nullptr) {
        return 1;
    }
    m_module = LoadLibraryW(path.c_str());
    return m_module != nullptr ? 0 : -1;
}

void CHelpCtNet::Exit() {
    if (m_module != nullptr) {
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}
