// One plug-in as the host holds it: the loaded module, the host object handed to it, and the
// frame window that owns its dialogs. Init calls Ext_Init, Stop calls PluginStop; a session that
// was initialised and not stopped is stopped before it lets the module go. Lives on the
// user-interface thread, which must run the thread's message loop between Init and Stop.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "FrameWindow.h"
#include "NimboHost.h"
#include "PluginLibrary.h"

namespace nimbo::host {

class HostSession {
public:
    // The id the host gives the plug-in; it comes back with every callback registration.
    static constexpr int32_t kPluginId = 101;

    // Loads the plug-in and creates the frame window; null with a reason in error on failure.
    static std::unique_ptr<HostSession> Open(const std::filesystem::path& plugin,
                                             std::string& error);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Ext_Init(host, 0, 0, kPluginId, 0, 0): 0 when the plug-in started, 1 otherwise.
    int32_t Init();
    // PluginStop's result; empty when the plug-in was never initialised or already stopped.
    std::optional<int32_t> Stop();

    NimboHost& Host() { return m_host; }
    const PluginLibrary& Library() const { return *m_library; }
    FrameWindow& Frame() { return *m_frame; }

private:
    HostSession(std::unique_ptr<PluginLibrary> library, std::unique_ptr<FrameWindow> frame);

    // Declared first so that the module is released last.
    std::unique_ptr<PluginLibrary> m_library;
    NimboHost m_host;
    std::unique_ptr<FrameWindow> m_frame;
    bool m_running = false;
};

}  // namespace nimbo::host
