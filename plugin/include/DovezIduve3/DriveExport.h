// The scripted-input exports: a host that drives the plug-in's windows (nimbo-host drive) asks
// which plug-in window is on top and where a control of it is, or puts the keyboard focus into a
// control; the pointer, keys and text themselves go through the platform's input, as a user's
// would. Called on the host's user-interface thread.
#pragma once

#include <cstdint>

namespace DovezIduve3 {

inline constexpr const char* kNimboTopWindow = "NimboTopWindow";
inline constexpr const char* kNimboDriveControl = "NimboDriveControl";

// The plug-in window on top now (a dialog over the login window comes first): its handle, or 0
// when none is open; kind receives the window's kind ("LoginWnd", "PictureCodeWnd",
// "VerifyPasswordWnd"), cut to kindSize - 1 bytes.
using NimboTopWindowFn = intptr_t (*)(char* kind, int32_t kindSize);

inline constexpr int32_t kDriveLocate = 0;  // rect receives the control's screen rectangle
inline constexpr int32_t kDriveFocus = 1;   // the control takes the keyboard, its text selected
inline constexpr int32_t kDriveDone = 1;
inline constexpr int32_t kDriveNoWindow = 0;
inline constexpr int32_t kDriveNoControl = -1;  // no shown control of that name
inline constexpr int32_t kDriveNotFocusable = -2;
inline constexpr int32_t kDriveDisabled = -3;  // hidden or disabled now (rect is filled)
// name: the control's name (UTF-8); rect: left, top, right, bottom on the screen.
using NimboDriveControlFn = int32_t (*)(const char* name, int32_t action, int32_t rect[4]);

}  // namespace DovezIduve3
