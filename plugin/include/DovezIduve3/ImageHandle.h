// An image handle as the plug-in hands it to the host (the account picture): a decoded picture in
// premultiplied ARGB (native byte order), valid for the duration of the call; the host copies what
// it keeps.
#pragma once

#include <cstdint>

namespace DovezIduve3 {

struct ImageHandleData {
    int32_t width;
    int32_t height;
    int32_t stride;  // bytes from one row to the next
    const uint32_t* pixels;
};

}  // namespace DovezIduve3
