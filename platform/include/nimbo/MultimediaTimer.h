// Multimedia timers with the Win32 names: a callback on the process's timer thread after a delay,
// once or periodically. The callback should only post (it runs on no window's thread). After
// timeKillEvent returns, the timer's callback is not running and never runs again (unless the
// callback itself kills its timer: then it just ends after returning).
#pragma once

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

using DWORD_PTR = uintptr_t;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIMERR_NOERROR = 0;
inline constexpr UINT TIMERR_NOCANDO = 97;

// The timer's id (never 0); 0 for a null callback or a zero delay.
NIMBO_EXTERN_C NIMBO_API UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback,
                                           DWORD_PTR user, UINT event);
NIMBO_EXTERN_C NIMBO_API UINT timeKillEvent(UINT timerId);
