// The module's PNG resources by number, made at build time, and the pictures decoded from them
// (decoded once, kept for the module's life, on the user-interface thread).
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "ui/toolkit/Image.h"

namespace X {

struct PictureResource {
    int id;
    std::string_view png;
};

std::span<const PictureResource> PictureResources();

// The PNG bytes of resource id; empty when the module has none.
std::string_view FindPictureResource(int id);
// The decoded picture; null (and logged once) when there is no such resource or it does not decode.
std::shared_ptr<const Image> LoadPicture(int id);

}  // namespace X
