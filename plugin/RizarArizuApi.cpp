#include "RizarArizuApi.h"

#include <memory>
#include <string>

#include "NetworkManager.h"
#include "login/HeadPicture.h"

CRizarArizuApi::CRizarArizuApi(CNetworkManager& network) : m_network(network) {}

int CRizarArizuApi::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == CHeadPicture::kMsgDownloadHeadImage) {
        // The sender handed over a heap URL; it is ours to delete whatever happens.
        const std::unique_ptr<std::u16string> url(reinterpret_cast<std::u16string*>(wParam));
        if (url) {
            m_network.DownloadHeadImageImpl(url->c_str(), 0, nullptr);
        }
        return 1;
    }
    return 0;
}
