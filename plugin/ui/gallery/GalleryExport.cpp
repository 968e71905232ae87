// The gallery export: a thin door into X::Gallery.
#include "DovezIduve3/GalleryExport.h"

#include "common/PluginPaths.h"
#include "ui/gallery/Gallery.h"

// A null folder returns 0 and calls nothing. Otherwise each saved path goes to saved in order,
// with context, and the count is returned.
extern "C" __attribute__((visibility("default"))) int32_t NimboSaveGallery(
    const char* folder, DovezIduve3::GallerySavedFn saved, void* context) {
    if (folder == nullptr) {
        return 0;
    }
    const std::vector<std::string> files = X::Gallery::Save(folder, CPluginPaths::OwnModule());
    if (saved != nullptr) {
        for (const std::string& file : files) {
            saved(file.c_str(), context);
        }
    }
    return static_cast<int32_t>(files.size());
}
