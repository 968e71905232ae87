/*
 * Holds the plug-in's start state under one mutex so any thread may read or move it; Advance tests
 * and sets under one lock, so of two callers racing from one state only one wins.
 */
#include "PluginState.h"

#include "nimbo/Process.h"
#include "nimbo/Strings.h"

bool CPluginState::Advance(int from, int to) {
    std::lock_guard lock(m_mutex);
    if (m_state != from) {
        return false;
    }
    m_state = to;
    return true;
}

void CPluginState::Set(int state) {
    std::lock_guard lock(m_mutex);
    m_state = state;
}

int CPluginState::Get() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool CPluginState::IsReady() const {
    const int state = Get();
    return state == kRunning || state == kStopping;
}

bool CPluginState::HasSessionMarker() {
    const char16_t* commandLine = GetCommandLineW();
    if (commandLine == nullptr) {
        return false;
    }
    // The command line is lowercased first, so the marker matches in any case and anywhere in it.
    return nimbo::ToLowerCase(commandLine).find(u"nimbosess") != std::u16string::npos;
}
