#include "RizarArizuApi.h"

int CRizarArizuApi::OnMessage(UINT, WPARAM, LPARAM) {
    return 0;
}
