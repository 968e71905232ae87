#include "BackgroundManager.h"

bool CBackgroundManager::Init() {
    return true;
}

void CBackgroundManager::Exit() {}
