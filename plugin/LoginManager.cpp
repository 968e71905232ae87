#include "LoginManager.h"

int CLoginManager::Init() {
    return 1;
}

void CLoginManager::Exit() {}

int CLoginManager::IsLogined() const {
    return 0;
}

void CLoginManager::CheckPendingLogout() {}
