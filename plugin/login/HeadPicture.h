// The account's head picture: a new picture's address handed to the application's window, which
// downloads it, and the check of a downloaded file against the pictures the account server gives
// accounts that never chose one. Lives on the user-interface thread.
#pragma once

#include <string>

#include "nimbo/WinTypes.h"

class CDataCacheInfo;
class CMsgWnd;

class CHeadPicture {
public:
    // The application window's request to download a head picture (a heap std::u16string the
    // window deletes).
    static constexpr UINT kMsgDownloadHeadImage = 1128;

    CHeadPicture(const CDataCacheInfo& cache, const CMsgWnd& window);

    // Asks the application's window to download the picture at url; nothing for an empty url.
    void RequestDownload(const std::u16string& url) const;
    // Replaces a server default picture in file by the built-in one, or copies file to the
    // account's head picture. A file that cannot be read is left alone.
    void Check(const std::u16string& file) const;

private:
    const CDataCacheInfo& m_cache;
    const CMsgWnd& m_window;
};
