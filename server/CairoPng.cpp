/*
 * Streams a cairo surface's PNG bytes through Append into one string, and returns an empty string
 * when cairo reports a failure.
 */
#include "CairoPng.h"

#include <cairo.h>

namespace orb {

namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string EncodePng(cairo_surface_t* surface) {
    std::string png;
    if (cairo_surface_write_to_png_stream(surface, &Append, &png) != CAIRO_STATUS_SUCCESS) {
        // Bytes already streamed are discarded, so a caller never receives a partial image.
        return {};
    }
    return png;
}

}  // namespace orb
