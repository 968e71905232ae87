/*
 * Wraps a cairo image surface that the Image owns and destroys. FromPng decodes a byte buffer
 * through a read callback; FromFile reads a whole file into memory and passes it to FromPng; Blank
 * makes an empty ARGB32 surface to draw into. Only decoded images are marked to keep stretched
 * copies. Those copies sit in a list capped at kMaxStretched: lookup scans it in order, and the
 * oldest copy is dropped first.
 */
#include "ui/toolkit/Image.h"

#include <cairo.h>

#include <fstream>
#include <iterator>

namespace X {

namespace {

// A read cursor over the PNG bytes; the offset advances only after a check, so it never passes the
// size.
struct PngReader {
    std::string_view bytes;
    size_t offset = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // Because the offset never exceeds the size, the subtraction cannot wrap. A request past the
    // end fails the decode instead of reading beyond the buffer.
    if (reader->bytes.size() - reader->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::copy_n(reader->bytes.data() + reader->offset, length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<const Image> Image::FromPng(std::string_view bytes) {
    PngReader reader{bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
    // On failure cairo returns an error surface rather than null, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    const Size size{cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface)};
    // new is used because the constructor is private, which make_shared cannot reach.
    return std::shared_ptr<const Image>(new Image(surface, size, true));
}

std::shared_ptr<const Image> Image::FromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    return FromPng(bytes);
}

std::shared_ptr<Image> Image::Blank(Size size) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    return std::shared_ptr<Image>(new Image(surface, size, false));
}

const uint32_t* Image::Pixels() const {
    auto* surface = static_cast<cairo_surface_t*>(m_surface);
    // The flush writes any pending drawing into the buffer before the raw pixels are handed out.
    cairo_surface_flush(surface);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
}

int Image::Stride() const {
    return cairo_image_surface_get_stride(static_cast<cairo_surface_t*>(m_surface));
}

const Image* Image::FindStretched(const StretchKey& key) const {
    for (const Stretched& stretched : m_stretched) {
        if (stretched.key == key) {
            return stretched.copy.get();
        }
    }
    return nullptr;
}

void Image::KeepStretched(const StretchKey& key, std::shared_ptr<const Image> copy) const {
    // With 32 copies kept, the first (oldest) entry is erased before the new one is appended, so
    // the count stays at 32.
    if (m_stretched.size() >= kMaxStretched) {
        m_stretched.erase(m_stretched.begin());
    }
    m_stretched.push_back({key, std::move(copy)});
}

Image::~Image() {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(m_surface));
}

}  // namespace X
