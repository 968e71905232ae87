// The gallery export: a host with a display asks the plug-in to open each of its windows with
// sample content and save it as <folder>/<window>.png. Called on the host's user-interface thread.
#pragma once

#include <cstdint>

namespace DovezIduve3 {

inline constexpr const char* kNimboSaveGallery = "NimboSaveGallery";

// Called once per file written, with its path (UTF-8).
using GallerySavedFn = void (*)(const char* path, void* context);
// The number of windows saved; 0 when the process has no display.
using NimboSaveGalleryFn = int32_t (*)(const char* folder, GallerySavedFn saved, void* context);

}  // namespace DovezIduve3
