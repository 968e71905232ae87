/*
 * Open checks, in order, that the plug-in loads, that it exports its stop function and that a
 * frame window can be created. A session therefore exists only when its plug-in can be stopped.
 * Construction publishes the frame window's handle in HostTables, and destruction stops the
 * plug-in and then clears it. m_running lets Stop call PluginStop at most once after each Init.
 */
#include "HostSession.h"

#include "HostTables.h"
#include "PasswordModule.h"

namespace nimbo::host {

std::unique_ptr<HostSession> HostSession::Open(const std::filesystem::path& plugin,
                                               std::string& error) {
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(plugin, error);
    if (!library) {
        return nullptr;
    }
    // A plug-in without PluginStop could not be stopped before its module is released, so it is
    // refused before anything starts.
    if (!library->Exports().stop) {
        error = "the plug-in " + plugin.string() + " does not export " + DovezIduve3::kPluginStop +
                ", so it could not be stopped";
        return nullptr;
    }
    std::unique_ptr<FrameWindow> frame = FrameWindow::Create(error);
    if (!frame) {
        return nullptr;
    }
    return std::unique_ptr<HostSession>(new HostSession(std::move(library), std::move(frame)));
}

HostSession::HostSession(std::unique_ptr<PluginLibrary> library, std::unique_ptr<FrameWindow> frame)
    : m_library(std::move(library)), m_frame(std::move(frame)) {
    // The handle is stored as an integer because the table functions answer pointer-sized
    // integers; FrameWindow in the frame table returns it.
    HostTables::Instance().SetFrameWindow(reinterpret_cast<intptr_t>(m_frame->Handle()));
}

HostSession::~HostSession() {
    Stop();
    HostTables::Instance().SetFrameWindow(0);
}

// The browser loads its password manager module before it starts the plug-in, which looks for it
// at its start; a browser without one runs all the same.
int32_t HostSession::Init() {
    std::string error;
    // The error text is dropped: a missing password module does not stop the plug-in from
    // starting.
    PasswordModule::Load(m_library->Path().parent_path(), error);
    // This is set before Ext_Init, whatever its result, so even a plug-in that failed to start
    // gets PluginStop later.
    m_running = true;
    return m_library->Exports().extInit(&m_host, 0, 0, kPluginId, 0, 0);
}

std::optional<int32_t> HostSession::Stop() {
    if (!m_running) {
        return std::nullopt;
    }
    // Clearing the flag first means a second Stop, including the one in the destructor, answers
    // empty.
    m_running = false;
    return m_library->Exports().stop();
}

}  // namespace nimbo::host
