// Registers one listener with the plug-in's application as a browser does: PluginGetApplication,
// QueryInterface "DAZUDIZIDO3VUR.IApplication", AddListener, and one Release to balance the
// QueryInterface. The application is a static object of the plug-in that is never deleted, so the
// pointer is kept without a reference and serves Remove, even after the plug-in stopped. Use it
// on the host's user-interface thread while the plug-in is loaded.
#pragma once

#include <cstdint>
#include <optional>

#include "DovezIduve3/Automation.h"
#include "PluginLibrary.h"

namespace nimbo::host {

class ListenerRegistration {
public:
    enum class Outcome {
        kAdded,
        kNoEntry,        // the plug-in does not export PluginGetApplication
        kNoApplication,  // PluginGetApplication wrote a null pointer
        kNoInterface,    // the application refused "DAZUDIZIDO3VUR.IApplication"
        kNotExecuted,    // AddListener did not run (its status was not 0)
    };

    Outcome Add(const PluginExports& exports, DovezIduve3::IPVCUnknown* listener, HMODULE module);
    // RemoveListener's status (0 when it ran); empty when no listener was added.
    std::optional<int32_t> Remove();

    static const char* Describe(Outcome outcome);

private:
    DovezIduve3::IApplication* m_application = nullptr;
    DovezIduve3::IPVCUnknown* m_listener = nullptr;
};

}  // namespace nimbo::host
