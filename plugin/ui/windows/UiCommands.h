// The commands posted to the UI command window (window message numbers) and the usage counters
// the login window and its pages add to. Constants; any thread.
#pragma once

#include "nimbo/WinTypes.h"

namespace X::UiCommand {

// lParam: a ShowRequest the receiver frees.
inline constexpr UINT kShowLogin = 2024;
inline constexpr UINT kPendingLoginItem = 2025;
// lParam: a copy of the background picture path (std::u16string) the receiver frees.
inline constexpr UINT kSlidToEnrol = 4025;
inline constexpr UINT kSlidToLogin = 5025;
// lParam: the login window's handle.
inline constexpr UINT kFindPassword = 4026;
// wParam: 501, 502 or 503.
inline constexpr UINT kPartnerLogin = 4027;
// lParam: a DeleteAccountRequest the receiver frees.
inline constexpr UINT kDeleteAccount = 4028;
inline constexpr UINT kCancelLogin = 4029;

}  // namespace X::UiCommand

namespace X::UsageCounter {

// First file (loginstat.ini).
inline constexpr int kOpenedLogin = 5;
inline constexpr int kOpenedEnrol = 6;
inline constexpr int kOpenedSwitch = 7;
inline constexpr int kLoggedIn = 8;
inline constexpr int kEnrolled = 9;
inline constexpr int kSwitched = 10;
inline constexpr int kClosedLogin = 11;
inline constexpr int kClosedEnrol = 12;
inline constexpr int kClosedSwitch = 13;
inline constexpr int kSlidToLogin = 14;
inline constexpr int kSlidToEnrol = 15;
inline constexpr int kFindPassword = 16;
inline constexpr int kPartnerLogin = 17;
inline constexpr int kFailed = 19;
inline constexpr int kLoggedInWithBadge = 41;
inline constexpr int kEnrolledWithBadge = 42;
// Second file (loginstat2.ini), with the promotion flag.
inline constexpr int kPromotionClosed = 4;
inline constexpr int kPromotionEnrolLogin = 5;
inline constexpr int kPromotionLoggedIn = 6;

}  // namespace X::UsageCounter
