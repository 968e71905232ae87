// A decoded picture (premultiplied ARGB) that controls draw and share. Its pixels never change
// once made; it keeps the copies of itself that a Canvas stretched, so that a repaint does not
// stretch the same picture again. Painted only on the user-interface thread (where its copies are
// kept), may be decoded on any.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/Geometry.h"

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

    // What a stretched copy was made from: a part of this picture, its size and its margins.
    struct StretchKey {
        Rect source;
        Size size;
        Edges nine;
        bool operator==(const StretchKey&) const = default;
    };
    // Decoded pictures keep their stretched copies; blank ones (drawn at run time, such as a
    // window's picture for an animation that changes size at every frame) do not.
    bool KeepsStretched() const { return m_keepsStretched; }
    // A copy the Canvas made before; null when there is none.
    const Image* FindStretched(const StretchKey& key) const;
    // Keeps a copy; the oldest goes when a picture has kMaxStretched of them.
    void KeepStretched(const StretchKey& key, std::shared_ptr<const Image> copy) const;
    static constexpr size_t kMaxStretched = 32;

private:
    Image(void* surface, Size size, bool keepsStretched)
        : m_surface(surface), m_size(size), m_keepsStretched(keepsStretched) {}

    struct Stretched {
        StretchKey key;
        std::shared_ptr<const Image> copy;
    };

    void* m_surface;
    Size m_size;
    bool m_keepsStretched;
    mutable std::vector<Stretched> m_stretched;
};

}  // namespace X
