// The messages the test peer's window answers (its --window mode), shared by the peer and the
// tests that talk to it.
#pragma once

#include "nimbo/Message.h"

namespace nimbo::test {

inline constexpr char16_t kPeerClass[] = u"NimboTestPeer";
// The peer's blocks are named this and a number.
inline constexpr char kPeerBlockPrefix[] = "NimboTestPeer_";

// Gives wParam * 2 + lParam.
inline constexpr UINT kPeerEcho = WM_APP + 1;
// Sends kPeerAsk (wParam, 0) to the window lParam and gives its result plus one.
inline constexpr UINT kPeerCallBack = WM_APP + 2;
inline constexpr UINT kPeerAsk = WM_APP + 3;
// Posts kPeerPosted (wParam, the peer's process id) to the window lParam; gives the post's result.
inline constexpr UINT kPeerPostBack = WM_APP + 4;
inline constexpr UINT kPeerPosted = WM_APP + 5;
// Opens block wParam, writes its first number plus one after it, closes it; 1 when done.
inline constexpr UINT kPeerAnswerInBlock = WM_APP + 6;
// Creates block wParam holding the number lParam and gives its handle, which stays open.
inline constexpr UINT kPeerMakeBlock = WM_APP + 7;
// Closes the handle wParam; gives CloseHandle's result.
inline constexpr UINT kPeerCloseHandle = WM_APP + 8;
// Ends the peer at once with exit code wParam, without answering.
inline constexpr UINT kPeerExitNow = WM_APP + 9;

}  // namespace nimbo::test
