/*
 * Implements Win32 code-page conversion and string helpers on two paths: UTF-8 through the
 * Utf8Codec functions, and other encodings through per-thread iconv converters to and from
 * native-endian UTF-16. EncodingOfCodePage turns a code page into an encoding name and reads the
 * ANSI choice from NIMBO_ANSI_CODEPAGE on each call. ToWide and FromWide append to an output
 * string, and a callback either stops or substitutes at input they cannot convert. CopyResult then
 * applies Win32's buffer-size rules to the converted text.
 */
#include "nimbo/Strings.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "CaseFolding.h"
#include "IconvConverter.h"
#include "Utf8Codec.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::detail::IconvConverter;

const char kUtf8[] = "UTF-8";

const char* WideEncoding() {
    // Native byte order, so the bytes iconv produces can be copied straight into char16_t units.
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

bool IsUtf8Name(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Compared without regard to case: "utf8" and "Utf-8" match, but "UTF_8" does not.
    return upper == "UTF-8" || upper == "UTF8";
}

// Both directions between UTF-16 and one encoding. Kept per thread, since an iconv_t carries
// conversion state; the encodings a process uses are few, so converters are never dropped.
struct EncodingConverters {
    std::unique_ptr<IconvConverter> toWide;
    std::unique_ptr<IconvConverter> fromWide;
};

EncodingConverters* ConvertersFor(const std::string& encoding) {
    thread_local std::unordered_map<std::string, EncodingConverters> converters;
    auto found = converters.find(encoding);
    if (found == converters.end()) {
        // Opened in both directions. If either one fails, both are dropped.
        EncodingConverters opened{IconvConverter::Open(WideEncoding(), encoding),
                                  IconvConverter::Open(encoding, WideEncoding())};
        if (!opened.toWide || !opened.fromWide) {
            opened = {};
        }
        // A failed encoding is stored as an empty entry, so this thread does not try to open it
        // again.
        found = converters.emplace(encoding, std::move(opened)).first;
    }
    return found->second.toWide ? &found->second : nullptr;
}

std::string AnsiEncoding() {
    const char* setting = std::getenv("NIMBO_ANSI_CODEPAGE");
    // An unset, empty, UTF-8 or unknown setting falls back to UTF-8. A setting such as "CP1252" is
    // used only if iconv on this thread can open it.
    if (setting == nullptr || *setting == '\0' || IsUtf8Name(setting) ||
        ConvertersFor(setting) == nullptr) {
        return kUtf8;
    }
    return setting;
}

std::optional<std::string> EncodingOfCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_THREAD_ACP:
            return AnsiEncoding();
        case CP_UTF8:
            return kUtf8;
        default: {
            // Any other number is tried as the iconv name "CP<n>", so 1252 gives "CP1252". An
            // unknown one gives nothing, and the caller fails with ERROR_INVALID_PARAMETER.
            std::string name = "CP" + std::to_string(codePage);
            if (ConvertersFor(name) == nullptr) {
                return std::nullopt;
            }
            return name;
        }
    }
}

void AppendUnitBytes(char16_t unit, std::string& bytes) {
    char raw[sizeof(unit)];
    // Native byte order, to match the UTF-16 encoding named by WideEncoding.
    std::memcpy(raw, &unit, sizeof(unit));
    bytes.append(raw, sizeof(raw));
}

bool IsSurrogatePair(const char* at, size_t left) {
    if (left < 2 * sizeof(char16_t)) {
        return false;
    }
    char16_t units[2];
    std::memcpy(units, at, sizeof(units));
    // A high surrogate followed by a low surrogate.
    return units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF;
}

// Appends the UTF-16 form of `text`, read in `encoding`; false when `strict` and it is invalid.
bool ToWide(const std::string& encoding, std::string_view text, bool strict, std::u16string& out) {
    // UTF-8 skips iconv, and so does any encoding whose converters could not be opened.
    EncodingConverters* converters = encoding == kUtf8 ? nullptr : ConvertersFor(encoding);
    if (converters == nullptr) {
        return nimbo::detail::DecodeUtf8(text, out, strict);
    }
    std::string bytes;
    const bool converted = converters->toWide->Convert(
        text.data(), text.size(), bytes, [strict](const char*, size_t, std::string& sofar) {
            if (strict) {
                return size_t{0};
            }
            AppendUnitBytes(nimbo::detail::kReplacementCharacter, sofar);
            return size_t{1};
        });
    const size_t start = out.size();
    // The integer division keeps whole UTF-16 units only. Whatever was converted is appended even
    // when the conversion fails.
    out.resize(start + bytes.size() / sizeof(char16_t));
    std::memcpy(out.data() + start, bytes.data(), (out.size() - start) * sizeof(char16_t));
    return converted;
}

// Appends `text` in `encoding`. Characters the encoding lacks become `defaultChar` (null: "?");
// for UTF-8, unpaired surrogates become U+FFFD, or fail the conversion when `strict`.
bool FromWide(const std::string& encoding, std::u16string_view text, bool strict,
              const char* defaultChar, bool* usedDefault, std::string& out) {
    EncodingConverters* converters = encoding == kUtf8 ? nullptr : ConvertersFor(encoding);
    if (converters == nullptr) {
        return nimbo::detail::EncodeUtf8(text, out, strict, usedDefault);
    }
    // The substitute is appended as given, so it may be several bytes long.
    const std::string substitute = defaultChar != nullptr ? defaultChar : "?";
    bool substituted = false;
    converters->fromWide->Convert(
        reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), out,
        [&](const char* at, size_t left, std::string& sofar) {
            substituted = true;
            sofar += substitute;
            // A character outside the BMP is one character, replaced once.
            return IsSurrogatePair(at, left) ? 2 * sizeof(char16_t) : sizeof(char16_t);
        });
    if (usedDefault != nullptr) {
        *usedDefault = substituted;
    }
    return true;
}

// Win32's buffer rules: size 0 asks for the length; a result that does not fit fails.
template <typename Char>
int CopyResult(const std::basic_string<Char>& result, Char* target, int targetLength) {
    // Win32 reports lengths as int, so a longer result cannot be returned.
    if (result.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int length = static_cast<int>(result.size());
    // A zero size returns the needed length and copies nothing. For "abc" with a source length of
    // -1, that length is 4, terminator included.
    if (targetLength == 0) {
        return length;
    }
    if (length > targetLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(result.begin(), result.end(), target);
    return length;
}

template <typename Char>
bool ValidBuffers(const void* source, int sourceLength, const Char* target, int targetLength) {
    // A source length of -1 means nul-terminated; 0 and values below -1 are invalid. A null target
    // is allowed only when asking for the length.
    return source != nullptr && sourceLength != 0 && sourceLength >= -1 && targetLength >= 0 &&
           (target != nullptr || targetLength == 0);
}

size_t WideLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
                        char16_t* target, int targetLength) {
    const std::optional<std::string> encoding = EncodingOfCodePage(codePage);
    if (!encoding || !ValidBuffers(source, sourceLength, target, targetLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is counted, so the converted text also ends in a null unit.
    const size_t length = sourceLength == -1 ? std::strlen(source) + 1 : size_t(sourceLength);
    std::u16string wide;
    if (!ToWide(*encoding, {source, length}, (flags & MB_ERR_INVALID_CHARS) != 0, wide)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyResult(wide, target, targetLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength,
                        char* target, int targetLength, const char* defaultChar,
                        BOOL* usedDefaultChar) {
    const std::optional<std::string> encoding = EncodingOfCodePage(codePage);
    if (!encoding || !ValidBuffers(source, sourceLength, target, targetLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t length = sourceLength == -1 ? WideLength(source) + 1 : size_t(sourceLength);
    // Strict only for CP_UTF8 with WC_ERR_INVALID_CHARS; every other case substitutes.
    const bool strict = codePage == CP_UTF8 && (flags & WC_ERR_INVALID_CHARS) != 0;
    std::string bytes;
    bool usedDefault = false;
    if (!FromWide(*encoding, {source, length}, strict, defaultChar, &usedDefault, bytes)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    return CopyResult(bytes, target, targetLength);
}

namespace nimbo {

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string wide;
    // Not strict, and the codec's result is ignored, so this helper has no way to report failure.
    detail::DecodeUtf8(text, wide, false);
    return wide;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string bytes;
    detail::EncodeUtf8(text, bytes, false, nullptr);
    return bytes;
}

std::u16string AnsiToWide(std::string_view text) {
    std::u16string wide;
    // The ANSI encoding is looked up again on each call, so a changed environment variable takes
    // effect.
    ToWide(AnsiEncoding(), text, false, wide);
    return wide;
}

std::string WideToAnsi(std::u16string_view text) {
    std::string bytes;
    FromWide(AnsiEncoding(), text, false, nullptr, nullptr, bytes);
    return bytes;
}

std::string AnsiCodePageName() {
    return AnsiEncoding();
}

int CompareNoCase(std::u16string_view left, std::u16string_view right) {
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        // Each code unit is lowered on its own, so the order follows UTF-16 code units: "abc"
        // against "ABD" gives -1.
        const char16_t a = detail::ToLowerUnit(left[i]);
        const char16_t b = detail::ToLowerUnit(right[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    // With equal common parts, the shorter string comes first: "ab" sorts before "abc".
    return left.size() < right.size() ? -1 : 1;
}

std::u16string ToLowerCase(std::u16string_view text) {
    std::u16string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), detail::ToLowerUnit);
    return lower;
}

}  // namespace nimbo
