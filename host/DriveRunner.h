// Carries out a drive script's steps in one browser start. The steps run from a thread timer
// of the message loop, one at a time, so that they go on while a plug-in window's modal loop
// serves the thread: a step that opens a window or a message box does not hold up the next one.
// Input goes through the platform's input as a user's would; the plug-in says which window is on
// top and where its controls are. A step that waits (for a window, a control, an event) gives up
// after its limit. UI thread (the main one).
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AccountSession.h"
#include "DovezIduve3/DriveExport.h"
#include "DriveScript.h"

namespace nimbo::host {

class DriveRunner {
public:
    // How long an input step waits for a plug-in window, for its control and for the window
    // to take input again (after a shake).
    static constexpr std::chrono::seconds kWindowLimit{5};
    static constexpr unsigned kTickMs = 20;

    struct PluginDoors {
        DovezIduve3::NimboTopWindowFn topWindow = nullptr;
        DovezIduve3::NimboDriveControlFn control = nullptr;
    };

    DriveRunner(AccountSession& session, PluginDoors doors, std::vector<DriveStep> steps,
                std::ostream& out);
    ~DriveRunner();
    DriveRunner(const DriveRunner&) = delete;
    DriveRunner& operator=(const DriveRunner&) = delete;

    // Runs every step and closes the windows left open; empty when all were carried out, else
    // "line N: reason" of the first that could not be.
    std::string Run();

private:
    enum class Readiness { Ready, Waiting, Failed };

    static void OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Tick();
    bool Started();
    Readiness Ready(const DriveStep& step, std::string& reason);
    // What went wrong, or empty.
    std::string Perform(const DriveStep& step);
    std::string Show(const DriveStep& step);
    std::string Type(const DriveStep& step);
    std::string Click(const DriveStep& step);
    std::string Key(const DriveStep& step);
    std::string Shot(const DriveStep& step);
    bool TakeEvent(const std::string& name, std::optional<intptr_t>& value);
    std::chrono::milliseconds Limit(const DriveStep& step) const;
    void Fail(const DriveStep& step, const std::string& reason);
    void CloseWindows();
    HWND TopWindow(std::string* kind = nullptr) const;

    AccountSession& m_session;
    PluginDoors m_doors;
    std::vector<DriveStep> m_steps;
    std::ostream& m_out;
    size_t m_next = 0;
    size_t m_eventCursor = 0;
    std::optional<std::chrono::steady_clock::time_point> m_startWait;
    std::optional<std::chrono::steady_clock::time_point> m_stepStart;
    std::string m_failure;
    bool m_started = false;
    bool m_stepsDone = false;
    bool m_done = false;
    UINT_PTR m_timer = 0;
};

}  // namespace nimbo::host
