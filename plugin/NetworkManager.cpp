#include "NetworkManager.h"

void CNetworkManager::Init() {}

void CNetworkManager::Exit() {}
