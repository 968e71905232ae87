// The toolkit's pictures: module resources of type "PNG" addressed by number, with the layout of
// each (a strip of equal state frames side by side) and its nine-grid margins. Constants.
#pragma once

#include "ui/toolkit/Geometry.h"

namespace X::Pictures {

// The account picture shown while no account is logged in.
inline constexpr int kAccountLoggedOut = 103;
// Window and menu frames: white rounded body with a soft shadow drawn in the alpha.
inline constexpr int kWindowFrame = 110;
inline constexpr int kMenuFrame = 111;
inline constexpr int kPanelBackground = 112;
// Buttons: normal, hover, pressed, disabled.
inline constexpr int kButtonPrimary = 120;
inline constexpr int kButtonSecondary = 121;
// Edit frame: normal, focus, error.
inline constexpr int kEditFrame = 130;
// Check box: off, off hover, on, on hover, off disabled, on disabled.
inline constexpr int kCheckBox = 140;
// Switch: off, on, off disabled, on disabled.
inline constexpr int kSwitch = 150;
// Busy spinner, four frames: on white and on the accent colour.
inline constexpr int kBusy = 160;
inline constexpr int kBusyWhite = 161;
// Close button: normal, hover, pressed.
inline constexpr int kCloseButton = 170;
// Drop-down arrow: normal, hover, pressed.
inline constexpr int kDropArrow = 171;
// Row backgrounds: hover, selected.
inline constexpr int kRow = 172;
// Row button (remove): normal, hover.
inline constexpr int kRowButton = 173;
// Message box icons.
inline constexpr int kIconInformation = 181;
inline constexpr int kIconWarning = 182;
inline constexpr int kIconError = 183;
inline constexpr int kIconQuestion = 184;
// Line icons for fields and headers.
inline constexpr int kIconUser = 230;
inline constexpr int kIconLock = 231;
inline constexpr int kIconMail = 232;
inline constexpr int kLogo = 240;
// The login window's background (its content size): the plain one and the one under the backup
// promotion.
inline constexpr int kLoginBackground = 250;
inline constexpr int kLoginPromotionBackground = 251;
// Backup category icons (20 x 20): favourites, message reminders, saved passwords, options.
inline constexpr int kIconFavorites = 260;
inline constexpr int kIconReminders = 261;
inline constexpr int kIconPasswords = 262;
inline constexpr int kIconOptions = 263;
// A picture code as the account server draws one (120 x 44), for the gallery.
inline constexpr int kSamplePictureCode = 270;

inline constexpr int kFrameShadow = 12;
inline constexpr Size kLoginBackgroundSize{671, 392};
inline constexpr Edges kWindowFrameGrid{24, 24, 24, 24};
inline constexpr int kMenuShadow = 8;
inline constexpr Edges kMenuFrameGrid{16, 16, 16, 16};
inline constexpr Edges kPanelGrid{6, 6, 6, 6};
inline constexpr Edges kButtonGrid{6, 6, 6, 6};
// The edit frame's pictures carry a 2-pixel focus ring outside the frame.
inline constexpr int kEditRing = 2;
inline constexpr Edges kEditGrid{8, 8, 8, 8};
inline constexpr Edges kRowGrid{5, 5, 5, 5};

}  // namespace X::Pictures
