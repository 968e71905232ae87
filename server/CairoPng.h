// The PNG bytes of a cairo image surface. Pure function, any thread.
#pragma once

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace orb {

// Empty on failure.
std::string EncodePng(cairo_surface_t* surface);

}  // namespace orb
