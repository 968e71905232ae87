/*
 * Registers the hidden frame window class and creates the one window. The window procedure turns
 * WM_CLOSE and the stop timer into WM_QUIT for the thread's message loop. The destructor destroys
 * the window, then unregisters the class.
 */
#include "FrameWindow.h"

namespace nimbo::host {

namespace {

constexpr const char16_t* kClassName = u"NimboHostFrame";
constexpr const char16_t* kTitle = u"nimbo-host";

}  // namespace

std::unique_ptr<FrameWindow> FrameWindow::Create(std::string& error) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &FrameWindow::Procedure;
    windowClass.lpszClassName = kClassName;
    // A class that is already registered is accepted, so a second Create in the process does not
    // fail on registration.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error =
            "cannot register the frame window class (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    // Style 0 without WS_VISIBLE keeps the window hidden. No parent or menu is given.
    HWND window = CreateWindowExW(0, kClassName, kTitle, 0, 0, 0, 1280, 800, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!window) {
        error = "cannot create the frame window (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    return std::unique_ptr<FrameWindow>(new FrameWindow(window));
}

FrameWindow::~FrameWindow() {
    DestroyWindow(m_window);
    UnregisterClassW(kClassName, nullptr);
}

bool FrameWindow::StopAfter(UINT milliseconds) {
    return SetTimer(m_window, kStopTimer, milliseconds, nullptr) != 0;
}

LRESULT FrameWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE || (message == WM_TIMER && wParam == kStopTimer)) {
        // The timer is killed first so that a later tick cannot post another WM_QUIT. WM_CLOSE is
        // handled here and never reaches DefWindowProcW, so closing does not destroy the window.
        KillTimer(window, kStopTimer);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace nimbo::host
