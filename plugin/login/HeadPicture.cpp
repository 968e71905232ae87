/*
 * Hands head-picture downloads to the application window by posted message. It checks a downloaded
 * file by its MD5 against a configured, comma-separated list of server default pictures. A default
 * is swapped for the built-in picture; any other file becomes the account's head picture.
 */
#include "login/HeadPicture.h"

#include <memory>

#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "common/Digest.h"
#include "common/LocalFile.h"
#include "dispatch/MsgWnd.h"
#include "nimbo/Message.h"
#include "resources/LoginDefaultHead.h"

namespace {

// Whether md5 is that of a picture the account server gives accounts that never chose one.
bool IsServerDefaultHead(const std::string& md5) {
    const std::string defaults =
        ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::DefaultHeadPictures);
    size_t start = 0;
    for (;;) {
        const size_t comma = defaults.find(',', start);
        // With comma at npos, the length npos - start runs to the end, so the last entry is
        // compared whole. For example, "a,b" with md5 "b": "a" fails, start becomes 2, then
        // compare(2, npos - 2, "b") matches.
        if (defaults.compare(start, comma - start, md5) == 0) {
            return true;
        }
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

}  // namespace

CHeadPicture::CHeadPicture(const CDataCacheInfo& cache, const CMsgWnd& window)
    : m_cache(cache), m_window(window) {}

void CHeadPicture::RequestDownload(const std::u16string& url) const {
    if (url.empty()) {
        return;
    }
    auto copy = std::make_unique<std::u16string>(url);
    // The window owns the copy only when the post succeeds. Otherwise the unique_ptr still holds
    // it and frees it on return.
    if (PostMessageW(m_window.GetHwnd(), kMsgDownloadHeadImage,
                     reinterpret_cast<WPARAM>(copy.get()), 0)) {
        copy.release();
    }
}

void CHeadPicture::Check(const std::u16string& file) const {
    std::string bytes;
    if (!CLocalFile::Read(file, bytes)) {
        return;
    }
    const std::u16string headPath = m_cache.GetHeadImagePath();
    // A server default is overwritten in place. Any other file is copied to the account's head
    // path, unless it already is that path.
    if (IsServerDefaultHead(CDigest::Md5Hex(bytes))) {
        CLocalFile::Replace(file, LoginDefaultHeadPng());
    } else if (file != headPath) {
        CLocalFile::Replace(headPath, bytes);
    }
}
