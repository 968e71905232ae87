/*
 * Implements the Windows private profile (INI file) string, integer and section calls, in wide and
 * ANSI forms, on top of ProfileDocument. Each public call turns its arguments into optional UTF-16
 * text, which keeps null apart from empty. It then hands them to one template shared by both
 * forms, and that template encodes results back to the caller's character type. Every read loads
 * and parses the whole file afresh. Every write goes through ChangeFile, which reads, edits,
 * serializes and replaces the file while holding one process-wide lock. Results reach caller
 * buffers through CopyString or CopyList, which cut them to the buffer size.
 */
#include "nimbo/Profile.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileDocument.h"
#include "nimbo/Strings.h"
#include "nimbo/WholeFile.h"

namespace {

using nimbo::ProfileDocument;
using nimbo::WholeFile;

// A string argument, which may be null; both W and A arguments become UTF-16.
using Text = std::optional<std::u16string>;

// A null pointer becomes nullopt, so an absent argument, which selects another mode in GetString
// and WriteString, stays distinct from an empty string.
Text Argument(const char16_t* text) {
    return text ? Text(text) : std::nullopt;
}

// ANSI text is widened with AnsiToWide so both forms share the UTF-16 paths; results go back
// through WideToAnsi in Encode<char>.
Text Argument(const char* text) {
    return text ? Text(nimbo::AnsiToWide(text)) : std::nullopt;
}

// A list of zero-terminated strings ending with one more zero, which may be null.
template <typename Char>
std::optional<std::vector<std::u16string>> ListArgument(const Char* list) {
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<std::u16string> strings;
    // Walks item by item: each view stops at its own zero, and stepping size() + 1 lands on the
    // next item, so "a=1\0b=2\0\0" gives {"a=1", "b=2"}. A list whose first unit is zero gives an
    // empty vector, not nullopt.
    for (const Char* at = list; *at != 0;) {
        const std::basic_string_view<Char> one(at);
        // A copied string always has a non-null c_str, so the optional from Argument holds a value
        // here.
        strings.push_back(*Argument(std::basic_string<Char>(one).c_str()));
        at += one.size() + 1;
    }
    return strings;
}

// Declared only; the two specializations below decide how UTF-16 results leave in the caller's
// character type.
template <typename Char>
std::basic_string<Char> Encode(std::u16string_view text);

template <>
std::u16string Encode<char16_t>(std::u16string_view text) {
    return std::u16string(text);
}

template <>
std::string Encode<char>(std::u16string_view text) {
    return nimbo::WideToAnsi(text);
}

template <typename Char>
std::vector<std::basic_string<Char>> EncodeAll(const std::vector<std::u16string>& texts) {
    std::vector<std::basic_string<Char>> encoded;
    encoded.reserve(texts.size());
    for (const std::u16string& text : texts) {
        encoded.push_back(Encode<Char>(text));
    }
    return encoded;
}

// Copies one string, cut to size - 1 units; returns the units copied.
template <typename Char>
DWORD CopyString(std::basic_string_view<Char> text, Char* out, DWORD size) {
    // Null or empty buffers get nothing written. Example: "hello" into size 4 copies "hel", writes
    // a zero at out[3] and returns 3.
    if (out == nullptr || size == 0) {
        return 0;
    }
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), count, out);
    out[count] = 0;
    return static_cast<DWORD>(count);
}

// Copies zero-terminated strings followed by one more zero. A list that does not fit is cut at
// size - 2 units and ends with two zeros, and size - 2 is returned, as Windows does.
template <typename Char>
DWORD CopyList(const std::vector<std::basic_string<Char>>& items, Char* out, DWORD size) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    // Each item is followed by its own zero; the list's final zero is written separately below.
    std::basic_string<Char> list;
    for (const std::basic_string<Char>& item : items) {
        list += item;
        list += Char(0);
    }
    // The list fits when it and the final zero fit. Items {"ab", "c"} form 5 units, so size 6
    // takes all of it and returns 5, which counts item terminators but not the final zero.
    if (list.size() < size) {
        std::copy(list.begin(), list.end(), out);
        out[list.size()] = 0;
        return static_cast<DWORD>(list.size());
    }
    // A one-unit buffer cannot hold two zeros, so it gets a single zero.
    if (size < 2) {
        out[0] = 0;
        return 0;
    }
    // With size 5 the same list keeps "ab\0", gets two more zeros and returns 3; a cut may fall
    // inside an item.
    std::copy_n(list.begin(), size - 2, out);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

// Writers of every file share one lock, since a write reads, changes and replaces a whole file.
std::mutex& WriteLock() {
    // A function-local static is constructed on the first call, and the language runs that
    // construction once even with concurrent callers.
    static std::mutex lock;
    return lock;
}

std::optional<WholeFile> FileOf(const Text& fileName) {
    // A null or empty name gives no file, which reads as empty and makes every write return FALSE.
    if (!fileName || fileName->empty()) {
        return std::nullopt;
    }
    // WholeFile takes a UTF-8 path.
    return WholeFile(nimbo::WideToUtf8(*fileName));
}

// A missing or unreadable file reads as an empty one.
ProfileDocument Load(const Text& fileName) {
    const std::optional<WholeFile> file = FileOf(fileName);
    std::string text;
    if (!file || file->Read(text) != WholeFile::ReadResult::Read) {
        return ProfileDocument{};
    }
    return ProfileDocument::Parse(std::move(text));
}

std::u16string DefaultValue(const Text& value) {
    // A null default counts as empty, and trailing spaces and tabs are dropped, so u"abc \t"
    // returns u"abc".
    std::u16string text = value.value_or(u"");
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
        text.pop_back();
    }
    return text;
}

template <typename Char>
DWORD GetString(const Text& appName, const Text& keyName, const Text& defaultValue, Char* out,
                DWORD size, const Text& fileName) {
    // Nothing is read when the buffer cannot hold even a zero.
    if (out == nullptr || size == 0) {
        return 0;
    }
    const ProfileDocument document = Load(fileName);
    // The mode follows which names are null: no section lists all section names, no key lists that
    // section's key names, otherwise one value is looked up.
    if (!appName) {
        return CopyList(EncodeAll<Char>(document.SectionNames()), out, size);
    }
    if (!keyName) {
        const std::vector<std::u16string> keys = document.KeyNames(*appName);
        // A missing section and a section without entries both fall through to the default value
        // rather than giving an empty list.
        if (!keys.empty()) {
            return CopyList(EncodeAll<Char>(keys), out, size);
        }
    } else if (const std::optional<std::u16string> value = document.Value(*appName, *keyName)) {
        // A found value, already trimmed and unquoted by Value, is returned even when empty; the
        // default is used only when the key is absent.
        return CopyString<Char>(Encode<Char>(*value), out, size);
    }
    return CopyString<Char>(Encode<Char>(DefaultValue(defaultValue)), out, size);
}

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    // 16 is no digit in base 10 or 16, so ParseInt stops at any other character.
    return 16;
}

// Digits past 32 bits wrap, as the Windows conversion does.
UINT ParseInt(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
        text.remove_prefix(1);
    }
    // Example: " -0x1F" drops the blank and the sign, reads 31 in base 16 and returns 0u - 31,
    // which is 4294967265; "12abc" stops at 'a' and gives 12, and text with no digits gives 0.
    const bool negative = text.starts_with(u'-');
    if (negative || text.starts_with(u'+')) {
        text.remove_prefix(1);
    }
    UINT base = 10;
    if (text.starts_with(u"0x") || text.starts_with(u"0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    UINT result = 0;
    for (const char16_t c : text) {
        const UINT digit = static_cast<UINT>(DigitValue(c));
        if (digit >= base) {
            break;
        }
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

UINT GetInt(const Text& appName, const Text& keyName, int32_t defaultValue, const Text& fileName) {
    // Without a section or key name no lookup happens, and the default is returned bit for bit, so
    // -1 gives 0xFFFFFFFF.
    if (!appName || !keyName) {
        return static_cast<UINT>(defaultValue);
    }
    const std::optional<std::u16string> value = Load(fileName).Value(*appName, *keyName);
    // Only an absent or empty value takes the default; a value such as "abc" parses to 0.
    if (!value || value->empty()) {
        return static_cast<UINT>(defaultValue);
    }
    return ParseInt(*value);
}

// Reads the file, lets edit change it and replaces it whole, all under the write lock; a change
// that only deletes leaves a missing file missing. FALSE when edit refuses (nothing is written).
BOOL ChangeFile(const Text& fileName, bool onlyDeletes,
                const std::function<bool(ProfileDocument&)>& edit) {
    // The name is checked before locking, so a null or empty name fails without waiting for the
    // lock.
    const std::optional<WholeFile> file = FileOf(fileName);
    if (!file) {
        return FALSE;
    }
    std::lock_guard lock(WriteLock());
    std::string before;
    const WholeFile::ReadResult read = file->Read(before);
    if (read == WholeFile::ReadResult::Failed) {
        return FALSE;  // writing now would drop what could not be read
    }
    // Deleting from a file that does not exist succeeds without creating it.
    if (read == WholeFile::ReadResult::Missing && onlyDeletes) {
        return TRUE;
    }
    // This is checked before editing, so a read-only file returns FALSE even for an edit that
    // would change nothing.
    if (!file->IsWritable()) {
        return FALSE;
    }
    // Parse takes its string by value, so before is copied and stays intact for the comparison
    // below.
    ProfileDocument document = ProfileDocument::Parse(before);
    if (!edit(document)) {
        return FALSE;
    }
    const std::string after = document.Serialize();
    // An unchanged document is not rewritten. A missing file never takes this path, so a set on it
    // creates the file.
    if (read == WholeFile::ReadResult::Read && after == before) {
        return TRUE;
    }
    return file->Replace(after) ? TRUE : FALSE;
}

BOOL WriteString(const Text& appName, const Text& keyName, const Text& value,
                 const Text& fileName) {
    if (!appName) {
        return FALSE;
    }
    // Only the delete modes may leave a missing file missing. Their results are ignored: deleting
    // something absent still returns TRUE, and the unchanged text then skips the write.
    return ChangeFile(fileName, !keyName || !value, [&](ProfileDocument& document) {
        if (!keyName) {
            document.DeleteSection(*appName);
            return true;
        }
        if (!value) {
            document.DeleteKey(*appName, *keyName);
            return true;
        }
        // When SetValue refuses, because the names or value would not read back as written, the
        // call returns FALSE and the file stays untouched.
        return document.SetValue(*appName, *keyName, *value);
    });
}

// The "key=value" strings of a list, each split at its first "="; empty when one has none.
std::optional<std::vector<std::pair<std::u16string, std::u16string>>> SplitEntries(
    const std::vector<std::u16string>& list) {
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    for (const std::u16string& entry : list) {
        // "a=b=c" splits into key "a" and value "b=c"; SetValue trims the keys later.
        const size_t equals = entry.find(u'=');
        if (equals == std::u16string::npos) {
            return std::nullopt;
        }
        entries.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return entries;
}

BOOL WriteSection(const Text& appName, const std::optional<std::vector<std::u16string>>& list,
                  const Text& fileName) {
    if (!appName) {
        return FALSE;
    }
    if (!list) {
        return WriteString(appName, std::nullopt, std::nullopt, fileName);  // deletes the section
    }
    // A malformed list fails before the file is read, so nothing changes.
    const auto entries = SplitEntries(*list);
    if (!entries) {
        return FALSE;
    }
    return ChangeFile(fileName, false, [&](ProfileDocument& document) {
        // KeyNames gives each name once, and DeleteKey removes every duplicate of it. The first
        // section of the name is left with no entries, while its comments and blank lines stay. An
        // absent section with an empty list stays absent.
        for (const std::u16string& key : document.KeyNames(*appName)) {
            document.DeleteKey(*appName, key);
        }
        // Entries are set in list order, so a repeated key keeps its last value. Any refusal
        // aborts the whole edit, and nothing is written.
        for (const auto& [key, value] : *entries) {
            if (!document.SetValue(*appName, key, value)) {
                return false;
            }
        }
        return true;
    });
}

template <typename Char>
DWORD GetSection(const Text& appName, Char* out, DWORD size, const Text& fileName) {
    if (!appName) {
        // Without a section name the buffer gets a single zero and 0 is returned, provided the
        // buffer has room.
        return CopyString<Char>({}, out, size);
    }
    // Entries gives "name=value" strings whose values are trimmed but, unlike a single-value read,
    // not unquoted.
    return CopyList(EncodeAll<Char>(Load(fileName).Entries(*appName)), out, size);
}

template <typename Char>
DWORD GetSectionNames(Char* out, DWORD size, const Text& fileName) {
    return CopyList(EncodeAll<Char>(Load(fileName).SectionNames()), out, size);
}

}  // namespace

// Each public pair differs only in character type: the template parameter is deduced from the
// output buffer, or from the input pointer in ListArgument for the section writers.
DWORD GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultValue,
                               LPWSTR returned, DWORD size, LPCWSTR fileName) {
    return GetString(Argument(appName), Argument(keyName), Argument(defaultValue), returned, size,
                     Argument(fileName));
}

DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returned,
                               DWORD size, LPCSTR fileName) {
    return GetString(Argument(appName), Argument(keyName), Argument(defaultValue), returned, size,
                     Argument(fileName));
}

UINT GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, int32_t defaultValue,
                           LPCWSTR fileName) {
    return GetInt(Argument(appName), Argument(keyName), defaultValue, Argument(fileName));
}

UINT GetPrivateProfileIntA(LPCSTR appName, LPCSTR keyName, int32_t defaultValue, LPCSTR fileName) {
    return GetInt(Argument(appName), Argument(keyName), defaultValue, Argument(fileName));
}

BOOL WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR value, LPCWSTR fileName) {
    return WriteString(Argument(appName), Argument(keyName), Argument(value), Argument(fileName));
}

BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName) {
    return WriteString(Argument(appName), Argument(keyName), Argument(value), Argument(fileName));
}

BOOL WritePrivateProfileSectionW(LPCWSTR appName, LPCWSTR string, LPCWSTR fileName) {
    return WriteSection(Argument(appName), ListArgument(string), Argument(fileName));
}

BOOL WritePrivateProfileSectionA(LPCSTR appName, LPCSTR string, LPCSTR fileName) {
    return WriteSection(Argument(appName), ListArgument(string), Argument(fileName));
}

DWORD GetPrivateProfileSectionW(LPCWSTR appName, LPWSTR returned, DWORD size, LPCWSTR fileName) {
    return GetSection(Argument(appName), returned, size, Argument(fileName));
}

DWORD GetPrivateProfileSectionA(LPCSTR appName, LPSTR returned, DWORD size, LPCSTR fileName) {
    return GetSection(Argument(appName), returned, size, Argument(fileName));
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size, LPCWSTR fileName) {
    return GetSectionNames(returned, size, Argument(fileName));
}

DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName) {
    return GetSectionNames(returned, size, Argument(fileName));
}
