// Message boxes with the Win32 names and results. With no display to show a box on, the process's
// answer policy answers it: decline (No, Cancel; OK for a box that has only OK) unless the policy
// says accept. The policy is set with nimbo::SetMessageBoxAnswer, else it comes from the
// environment variable NIMBO_MESSAGEBOX_ANSWER ("yes" or "ok" accept, "no" or "cancel" decline).
//
// A display back end takes the boxes over by installing its presenter; an observer (a test, a
// script's log) sees every box with its answer. Each box is also written to the debugger output.
// Any thread may ask; the box is answered on the calling thread, which waits for the answer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nimbo/Export.h"
#include "nimbo/WinTypes.h"

// Buttons (the low four bits of the type).
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;

// Icons (the next four bits).
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;

// Default button and modality; kept for the presenter, the policy ignores them.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The button chosen. 0 on failure: an owner that is not a window (ERROR_INVALID_WINDOW_HANDLE) or
// a button set outside the list above (ERROR_INVALID_PARAMETER). A null caption reads "Error", as
// on Windows; a null text is empty.
NIMBO_EXTERN_C NIMBO_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace nimbo {

enum class MessageBoxAnswer { Decline, Accept };

// "yes" and "ok" accept, "no" and "cancel" decline (compared without case); false for anything
// else, with answer untouched.
NIMBO_API bool ParseMessageBoxAnswer(std::string_view text, MessageBoxAnswer& answer);

// A value sets the process's policy; nullopt hands it back to NIMBO_MESSAGEBOX_ANSWER (read at
// each box; missing or unreadable means decline).
NIMBO_API void SetMessageBoxAnswer(std::optional<MessageBoxAnswer> answer);
NIMBO_API MessageBoxAnswer GetMessageBoxAnswer();

// The button the policy gives for a box of this type; 0 for a button set outside the list.
NIMBO_API int MessageBoxPolicyButton(UINT type, MessageBoxAnswer answer);

// A display back end: shows the box modally and gives the button chosen, or 0 when it cannot show
// it (the policy then answers). Runs on the thread that asked.
using MessageBoxPresenter = std::function<int(HWND owner, std::u16string_view text,
                                              std::u16string_view caption, UINT type)>;
// Every box that was answered, with its answer; runs on the thread that asked.
using MessageBoxObserver = std::function<void(HWND owner, std::u16string_view text,
                                              std::u16string_view caption, UINT type, int answer)>;

// Each replaces the one installed before; an empty function removes it.
NIMBO_API void SetMessageBoxPresenter(MessageBoxPresenter presenter);
NIMBO_API void SetMessageBoxObserver(MessageBoxObserver observer);

}  // namespace nimbo
