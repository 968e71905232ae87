// printf-style formatting of wide text with the Windows wide-function conventions, so that format
// strings read as the system wrote them:
//   %s, %ls, %ws  a const char16_t* (null prints "(null)")    %S, %hs  a const char* (UTF-8)
//   %c            a char16_t passed as int                    %C, %hc  a char
//   %d %i %u %x %X %o  32-bit ints; "l" keeps them 32-bit (Windows long);
//   %lld %I64d %llu %I64u %I64x 64-bit; %zu %zd size_t; %p a pointer; %f %g %e doubles; %% a '%'
// Flags, width and precision (also "*") work as in printf; widths count UTF-16 units.
#pragma once

#include <cstdarg>
#include <string>

#include "nimbo/Export.h"

namespace nimbo {

NIMBO_API std::u16string FormatWideV(const char16_t* format, va_list args);
NIMBO_API std::u16string FormatWide(const char16_t* format, ...);

}  // namespace nimbo
