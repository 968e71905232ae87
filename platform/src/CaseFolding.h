// Lower-case mapping of UTF-16 units for comparing names without regard to case, as Windows
// does: ASCII, Latin-1, Latin Extended-A and the common letters of Latin Extended-B, Greek,
// Cyrillic, Armenian, Latin Extended Additional, Roman numerals, circled and full-width letters.
// Units outside those tables (surrogates included) map to themselves. Pure, any thread.
#pragma once

namespace nimbo::detail {

char16_t ToLowerUnit(char16_t unit);

}  // namespace nimbo::detail
