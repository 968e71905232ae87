/*
 * Gives the main-window manager its Init and Exit, both of which do nothing.
 */
#include "MainWndManager.h"

void CMainWndManager::Init() {}

void CMainWndManager::Exit() {}
