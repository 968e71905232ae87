/*
 * Formats printf-style UTF-16 text with Windows conventions. FormatWideV walks the format, copying
 * literal text, and for each '%' fills a ConversionSpec by reading flags, width, precision and
 * size prefix in that order, then hands it to AppendConversion, which takes the arguments in order
 * from Arguments. Integer and floating conversions rebuild a narrow format string and go through
 * snprintf; text, characters and pointers are padded here with spaces. A conversion this code does
 * not handle is copied into the output as written, together with its flags and width.
 */
#include "nimbo/Format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Utf8Codec.h"
#include "nimbo/Strings.h"

namespace {

// The size prefix of a conversion. "l" and "w" stay 32-bit for integers and mean wide for text;
// "h" means narrow for text; "L" reads a double, as Windows' long double is one.
enum class SizePrefix { None, Char, Short, Long, Int32, Int64, PointerSized, LongDouble };

// The parsed part of one conversion between '%' and the conversion letter.
struct ConversionSpec {
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;  // -1: none given
    SizePrefix size = SizePrefix::None;
};

// The caller's arguments, read in order. Holds its own copy of the va_list.
class Arguments {
public:
    // The copy leaves the caller's va_list unread by this formatter; the destructor's va_end pairs
    // with this va_copy.
    explicit Arguments(va_list args) { va_copy(m_args, args); }
    ~Arguments() { va_end(m_args); }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    template <typename T>
    T Next() {
        return va_arg(m_args, T);
    }

private:
    va_list m_args;
};

// Digits are read greedily and the value stops growing at INT_MAX, so "99999999999" yields
// INT_MAX; with no digits the result is 0 and pos does not move.
int ReadNumber(const char16_t*& pos) {
    long long value = 0;
    while (*pos >= u'0' && *pos <= u'9') {
        value = std::min<long long>(value * 10 + (*pos++ - u'0'), INT_MAX);
    }
    return static_cast<int>(value);
}

// Flags may come in any order and may repeat; the loop stops at the first character that is not a
// flag.
void ReadFlags(const char16_t*& pos, ConversionSpec& spec) {
    for (;; ++pos) {
        switch (*pos) {
            case u'-':
                spec.leftAlign = true;
                break;
            case u'+':
                spec.plusSign = true;
                break;
            case u' ':
                spec.spaceSign = true;
                break;
            case u'#':
                spec.alternate = true;
                break;
            case u'0':
                spec.zeroPad = true;
                break;
            default:
                return;
        }
    }
}

void ReadWidth(const char16_t*& pos, ConversionSpec& spec, Arguments& args) {
    if (*pos != u'*') {
        spec.width = ReadNumber(pos);
        return;
    }
    ++pos;
    const int width = args.Next<int>();
    // A negative '*' width means left alignment with its magnitude, so -5 gives a left-aligned
    // width of 5; INT_MIN maps to INT_MAX because its negation overflows.
    if (width < 0) {
        spec.leftAlign = true;
        spec.width = width == INT_MIN ? INT_MAX : -width;
    } else {
        spec.width = width;
    }
}

void ReadPrecision(const char16_t*& pos, ConversionSpec& spec, Arguments& args) {
    if (*pos != u'.') {
        return;
    }
    ++pos;
    if (*pos == u'*') {
        ++pos;
        // A negative '*' precision counts as none, so -3 becomes -1.
        spec.precision = std::max(args.Next<int>(), -1);
    } else {
        // A '.' with no digits gives a precision of 0.
        spec.precision = ReadNumber(pos);
    }
}

void ReadSize(const char16_t*& pos, ConversionSpec& spec) {
    switch (*pos) {
        case u'h':
            // The first '*++pos' always moves past 'h'; a second 'h' is consumed only for "hh".
            spec.size = *++pos == u'h' ? (++pos, SizePrefix::Char) : SizePrefix::Short;
            break;
        case u'l':
            // "ll" is 64-bit, while a single 'l' stays 32-bit.
            spec.size = *++pos == u'l' ? (++pos, SizePrefix::Int64) : SizePrefix::Long;
            break;
        case u'w':
            ++pos;
            spec.size = SizePrefix::Long;
            break;
        case u'L':
            ++pos;
            spec.size = SizePrefix::LongDouble;
            break;
        case u'j':
            ++pos;
            spec.size = SizePrefix::Int64;
            break;
        case u'z':
        case u't':
            ++pos;
            spec.size = SizePrefix::PointerSized;
            break;
        // "I64" and "I32" take three characters; any other 'I' consumes just itself and means
        // pointer-sized.
        case u'I':
            if (pos[1] == u'6' && pos[2] == u'4') {
                pos += 3;
                spec.size = SizePrefix::Int64;
            } else if (pos[1] == u'3' && pos[2] == u'2') {
                pos += 3;
                spec.size = SizePrefix::Int32;
            } else {
                ++pos;
                spec.size = SizePrefix::PointerSized;
            }
            break;
        default:
            break;
    }
}

// Char and short arrive promoted to int, so the value is read as int and cast down; %hhd given 200
// prints -56.
int64_t NextSigned(SizePrefix size, Arguments& args) {
    switch (size) {
        case SizePrefix::Char:
            return static_cast<signed char>(args.Next<int>());
        case SizePrefix::Short:
            return static_cast<short>(args.Next<int>());
        case SizePrefix::Int64:
            return args.Next<long long>();
        case SizePrefix::PointerSized:
            return args.Next<intptr_t>();
        default:
            return args.Next<int>();
    }
}

uint64_t NextUnsigned(SizePrefix size, Arguments& args) {
    switch (size) {
        case SizePrefix::Char:
            // The cast keeps only the low bits, so %hhu given 300 prints 44.
            return static_cast<unsigned char>(args.Next<unsigned>());
        case SizePrefix::Short:
            return static_cast<unsigned short>(args.Next<unsigned>());
        case SizePrefix::Int64:
            return args.Next<unsigned long long>();
        case SizePrefix::PointerSized:
            return args.Next<uintptr_t>();
        default:
            return args.Next<unsigned>();
    }
}

// The C library's formatting of one number, for the conversions whose output is ASCII.
template <typename Value>
void AppendWithCFormat(const ConversionSpec& spec, std::string_view size, char conversion,
                       Value value, std::u16string& out) {
    // Width always travels as a '*' argument, where 0 means no minimum; precision is added only
    // when one was given. Integers use "ll" because the callers have already widened the value to
    // long long.
    std::string format = "%";
    format += spec.leftAlign ? "-" : "";
    format += spec.plusSign ? "+" : "";
    format += spec.spaceSign ? " " : "";
    format += spec.alternate ? "#" : "";
    format += spec.zeroPad ? "0" : "";
    format += spec.precision >= 0 ? "*.*" : "*";
    format += size;
    format += conversion;
    char small[64];
    const auto print = [&](char* buffer, size_t capacity) {
        return spec.precision >= 0
                   ? std::snprintf(buffer, capacity, format.c_str(), spec.width, spec.precision,
                                   value)
                   : std::snprintf(buffer, capacity, format.c_str(), spec.width, value);
    };
    // The first attempt uses a 64-byte stack buffer; snprintf returns the full length, so a longer
    // result, such as one of width 100, is printed again into a buffer of exactly that size plus
    // the terminator. A negative result appends nothing.
    const int length = print(small, sizeof(small));
    if (length < 0) {
        return;
    }
    std::string text;
    if (static_cast<size_t>(length) < sizeof(small)) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        print(text.data(), text.size());
        text.resize(static_cast<size_t>(length));
    }
    // The snprintf output is widened byte by byte, one char16_t per char.
    out.append(text.begin(), text.end());
}

void AppendPadded(std::u16string_view text, const ConversionSpec& spec, std::u16string& out) {
    const size_t width = static_cast<size_t>(spec.width);
    // Padding is always spaces: the '0' flag is not applied to text, characters or pointers. Width
    // 5 with "ab" gives "   ab".
    const size_t padding = width > text.size() ? width - text.size() : 0;
    if (!spec.leftAlign) {
        out.append(padding, u' ');
    }
    out.append(text);
    if (spec.leftAlign) {
        out.append(padding, u' ');
    }
}

// Text arguments: wide unless "h" (or the upper-case conversion without "l"/"w") says narrow.
bool IsNarrowText(char16_t conversion, SizePrefix size) {
    // 'h' or "hh" means narrow, 'l' or 'w' means wide, and with no prefix 'S' and 'C' are narrow
    // while 's' and 'c' are wide.
    if (size == SizePrefix::Short || size == SizePrefix::Char) {
        return true;
    }
    if (size == SizePrefix::Long) {
        return false;
    }
    return conversion == u'S' || conversion == u'C';
}

std::u16string_view WideArgument(const char16_t* text, int precision) {
    if (precision < 0) {
        return text;
    }
    // A precision bounds the read: the text need not be terminated.
    size_t length = 0;
    // Stops at the precision or at a NUL, whichever comes first.
    while (length < static_cast<size_t>(precision) && text[length] != 0) {
        ++length;
    }
    return {text, length};
}

std::u16string NarrowArgument(const char* text, int precision) {
    if (precision < 0) {
        return nimbo::Utf8ToWide(text);
    }
    // At most precision bytes are scanned; when the limit was hit, the byte count goes through
    // CompleteUtf8Prefix before decoding. The decoded text is then cut again to at most precision
    // UTF-16 units.
    size_t length = ::strnlen(text, static_cast<size_t>(precision));
    if (length == static_cast<size_t>(precision)) {
        length = nimbo::detail::CompleteUtf8Prefix(text, length);
    }
    std::u16string wide = nimbo::Utf8ToWide({text, length});
    wide.resize(std::min(wide.size(), static_cast<size_t>(precision)));
    return wide;
}

void AppendText(char16_t conversion, const ConversionSpec& spec, Arguments& args,
                std::u16string& out) {
    // A null text pointer prints "(null)", still bounded by the precision, so %.3s gives "(nu".
    static constexpr char16_t kNull[] = u"(null)";
    if (IsNarrowText(conversion, spec.size)) {
        const char* text = args.Next<const char*>();
        AppendPadded(text != nullptr ? NarrowArgument(text, spec.precision)
                                     : std::u16string(WideArgument(kNull, spec.precision)),
                     spec, out);
    } else {
        const char16_t* text = args.Next<const char16_t*>();
        AppendPadded(WideArgument(text != nullptr ? text : kNull, spec.precision), spec, out);
    }
}

void AppendCharacter(char16_t conversion, const ConversionSpec& spec, Arguments& args,
                     std::u16string& out) {
    // The character argument arrives promoted to int; a narrow one keeps one byte and is decoded
    // as UTF-8, and a wide one keeps one UTF-16 unit.
    const int value = args.Next<int>();
    if (IsNarrowText(conversion, spec.size)) {
        const char narrow = static_cast<char>(value);
        AppendPadded(nimbo::Utf8ToWide({&narrow, 1}), spec, out);
    } else {
        const char16_t wide = static_cast<char16_t>(value);
        AppendPadded({&wide, 1}, spec, out);
    }
}

// Windows prints a pointer as its value in upper-case hexadecimal, all digits shown.
void AppendPointer(const ConversionSpec& spec, Arguments& args, std::u16string& out) {
    const auto value = reinterpret_cast<uintptr_t>(args.Next<const void*>());
    // Every hex digit of the pointer's width is printed, so on a 64-bit build 0x1A prints as
    // 000000000000001A; flags other than width and '-' have no effect.
    std::u16string digits(sizeof(value) * 2, u'0');
    for (size_t i = 0; i < digits.size(); ++i) {
        digits[digits.size() - 1 - i] = u"0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
    }
    AppendPadded(digits, spec, out);
}

// Formats one conversion; false for a conversion this formatter does not know, which the caller
// then prints as written.
bool AppendConversion(char16_t conversion, const ConversionSpec& spec, Arguments& args,
                      std::u16string& out) {
    switch (conversion) {
        case u'd':
        case u'i':
            AppendWithCFormat(spec, "ll", 'd', static_cast<long long>(NextSigned(spec.size, args)),
                              out);
            return true;
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            AppendWithCFormat(spec, "ll", static_cast<char>(conversion),
                              static_cast<unsigned long long>(NextUnsigned(spec.size, args)), out);
            return true;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // Floating conversions always read a double, so an 'L' prefix changes nothing in what
            // is read.
            AppendWithCFormat(spec, "", static_cast<char>(conversion), args.Next<double>(), out);
            return true;
        case u's':
        case u'S':
            AppendText(conversion, spec, args, out);
            return true;
        case u'c':
        case u'C':
            AppendCharacter(conversion, spec, args, out);
            return true;
        case u'p':
            AppendPointer(spec, args, out);
            return true;
        case u'n':
            // Writing through an argument is refused; the pointer is still consumed so that the
            // following conversions read their own arguments.
            args.Next<void*>();
            return false;
        default:
            return false;
    }
}

}  // namespace

namespace nimbo {

std::u16string FormatWideV(const char16_t* format, va_list args) {
    std::u16string out;
    // A null format gives empty text and reads no arguments.
    if (format == nullptr) {
        return out;
    }
    Arguments arguments(args);
    const char16_t* pos = format;
    while (*pos != 0) {
        if (*pos != u'%') {
            out.push_back(*pos++);
            continue;
        }
        const char16_t* start = pos++;
        // "%%" prints a single '%'.
        if (*pos == u'%') {
            out.push_back(*pos++);
            continue;
        }
        ConversionSpec spec;
        ReadFlags(pos, spec);
        ReadWidth(pos, spec, arguments);
        ReadPrecision(pos, spec, arguments);
        ReadSize(pos, spec);
        // When the format ends inside a conversion, the partial text is copied as written, so
        // "50%-" ends "50%-"; any argument already taken by '*' stays consumed.
        if (*pos == 0) {
            out.append(start, pos);
            break;
        }
        const char16_t conversion = *pos++;
        if (!AppendConversion(conversion, spec, arguments, out)) {
            // A conversion that is not handled is copied as written from its '%', so "%5k" prints
            // "%5k"; only '*' widths or precisions, or the pointer for 'n', have consumed
            // arguments.
            out.append(start, pos);
        }
    }
    return out;
}

std::u16string FormatWide(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string out = FormatWideV(format, args);
    va_end(args);
    return out;
}

}  // namespace nimbo
