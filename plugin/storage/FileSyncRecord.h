// The backup bookkeeping of one category of one account, as kept in its orbaccount.ini section
// and exposed as IFileSyncInfo. A plain value; it belongs to whichever thread holds it.
#pragma once

#include <cstdint>
#include <string>

struct FileSyncRecord {
    int32_t fileType = 0;  // the category number, also the section name
    std::u16string lastServerMd5;
    std::u16string localMd5;
    int64_t lastSyncTime = 0;  // seconds since 1970-01-01 UTC
    int64_t lastUploadTime = 0;
    std::u16string param;  // the server's parameter for the category, plain (not percent-encoded)
    int32_t uploadError =
        0;  // 1 after an upload the server took or did not need, 0 after a failure

    bool operator==(const FileSyncRecord&) const = default;
};
