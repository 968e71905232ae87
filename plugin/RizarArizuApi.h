// The external login API object: serves the requests that other browser components post to the
// application's window (messages 1125 to 1129). Lives on the user-interface thread.
#pragma once

#include "nimbo/WinTypes.h"

class CNetworkManager;

class CRizarArizuApi {
public:
    static constexpr UINT kFirstMessage = 1125;
    static constexpr UINT kLastMessage = 1129;

    explicit CRizarArizuApi(CNetworkManager& network);
    CRizarArizuApi(const CRizarArizuApi&) = delete;
    CRizarArizuApi& operator=(const CRizarArizuApi&) = delete;

    // Handles one of the messages 1125 to 1129; non-zero when handled.
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    CNetworkManager& m_network;
};
