/*
 * Runs the gallery command: it makes the target folder, opens a display if none is open yet, loads
 * the plug-in and calls its save-gallery export. The export reports each saved file through a
 * callback that prints to out. Each failure prints one line to err and returns 1. Success prints a
 * summary naming the display in use and returns 0.
 */
#include "GalleryCommand.h"

#include <filesystem>
#include <system_error>

#include "DovezIduve3/GalleryExport.h"
#include "PluginLibrary.h"
#include "nimbo/Display.h"

namespace nimbo::host {

namespace fs = std::filesystem;

int GalleryCommand::Execute(const HostOptions& options, std::ostream& out, std::ostream& err) {
    // at(0) throws when no argument is present; the command-line parser requires the one DIR for
    // gallery. create_directories reports no error for a folder that already exists.
    const fs::path folder = options.commandArguments.at(0);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        err << "nimbo-host: cannot create " << folder.string() << ": " << error.message() << "\n";
        return 1;
    }
    std::string reason;
    // A display that is already open is kept. Only when none is open is one opened, headless
    // unless --display chose another.
    if (GetDisplayKind() == DisplayKind::None &&
        !OpenDisplay(options.display.value_or(DisplayKind::Headless), &reason)) {
        err << "nimbo-host: no display for the gallery: " << reason << "\n";
        return 1;
    }
    std::unique_ptr<PluginLibrary> library =
        PluginLibrary::Load(options.plugin.value_or(PluginLibrary::DefaultPath()), reason);
    if (!library) {
        err << "nimbo-host: " << reason << "\n";
        return 1;
    }
    const auto save = reinterpret_cast<DovezIduve3::NimboSaveGalleryFn>(
        library->FindExport(DovezIduve3::kNimboSaveGallery));
    if (save == nullptr) {
        err << "nimbo-host: the plug-in does not export " << DovezIduve3::kNimboSaveGallery << "\n";
        return 1;
    }
    const int32_t saved = save(
        folder.c_str(),
        [](const char* path, void* context) {
            *static_cast<std::ostream*>(context) << "Saved " << path << "\n";
        },
        &out);
    // A count of zero or a negative count is treated as failure.
    if (saved <= 0) {
        err << "nimbo-host: the plug-in saved no window\n";
        return 1;
    }
    out << "The gallery holds " << saved << " windows, drawn on the "
        << DisplayKindName(GetDisplayKind()) << " display.\n";
    return 0;
}

}  // namespace nimbo::host
