// Percent-encoding of bytes for form bodies and query values: ASCII letters and digits stay, every
// other byte becomes "%" and two upper-case hexadecimal digits ("-", ".", "_" and "~" included).
#pragma once

#include <string>
#include <string_view>

// Writes into output, which holds capacity characters including the terminator. Returns the
// output length; 0 when the encoding did not fit, in which case output holds the terminated part
// that did (never a split "%XX").
int UrlEncode(const char* bytes, int length, char* output, int capacity);

// The same without a buffer: at most maxChars characters, cut before the first byte that would
// not fit.
std::string UrlEncode(std::string_view bytes, size_t maxChars);

// The bytes of percent-encoded text: each "%" followed by two hexadecimal digits (either case)
// becomes that byte; everything else, a "%" without two digits included, stays as it is.
std::string UrlDecode(std::string_view text);
