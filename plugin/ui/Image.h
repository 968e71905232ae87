// A decoded picture (premultiplied ARGB) that controls draw and share. Immutable once made;
// painted only on the user-interface thread, may be decoded on any.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Geometry.h"

namespace X {

class Image {
public:
    // null when the bytes are not a PNG picture.
    static std::shared_ptr<const Image> FromPng(std::string_view bytes);
    static std::shared_ptr<const Image> FromFile(const std::string& path);
    // A blank picture of this size, for drawing into with a Canvas.
    static std::shared_ptr<Image> Blank(Size size);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size GetSize() const { return m_size; }
    // The premultiplied ARGB pixels, rows Stride() bytes apart.
    const uint32_t* Pixels() const;
    int Stride() const;
    // The drawing library's surface, for the Canvas only.
    void* Surface() const { return m_surface; }

private:
    Image(void* surface, Size size) : m_surface(surface), m_size(size) {}

    void* m_surface;
    Size m_size;
};

}  // namespace X
