/*
 * Finds a resource's PNG bytes by a linear scan of the build-time table, and decodes pictures
 * through a cache that lasts as long as the program and is keyed by resource id.
 */
#include "ui/toolkit/PictureResources.h"

#include <map>

#include "support/DiagLog.h"

namespace X {

std::string_view FindPictureResource(int id) {
    for (const PictureResource& resource : PictureResources()) {
        if (resource.id == id) {
            return resource.png;
        }
    }
    return {};
}

std::shared_ptr<const Image> LoadPicture(int id) {
    // A function-local static, so one cache is shared by every caller of any id.
    static std::map<int, std::shared_ptr<const Image>> cache;
    const auto found = cache.find(id);
    if (found != cache.end()) {
        return found->second;
    }
    const std::string_view png = FindPictureResource(id);
    std::shared_ptr<const Image> image = png.empty() ? nullptr : Image::FromPng(png);
    if (!image) {
        DIAG_LOG(2, u"X::LoadPicture失败，资源%d%s！", id,
                 png.empty() ? u"不存在" : u"不是PNG图片");
    }
    // Failures are cached as null too, so each bad id is logged once and never looked up or
    // decoded again.
    cache[id] = image;
    return image;
}

}  // namespace X
