// The transfer parameters of a whole-file backup task, copied from the host's call: the category
// file on this machine, its category number, the caller's data-format version and, for a
// download, the mode (5 asks for the whole file whatever the server last sent). A plain value.
#pragma once

#include <cstdint>
#include <string>

struct FileTransferParams {
    static constexpr size_t kLongestText = 259;
    static constexpr int32_t kModeWholeFile = 5;

    std::u16string localPath;
    int32_t fileType = 0;
    std::u16string moduleVersion;
    int32_t mode = 0;
};
