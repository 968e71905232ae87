/*
 * Allocates length-prefixed UTF-16 strings: each block holds a 4-byte byte count, the units and
 * one terminating zero, and callers get a pointer just past the count. The length and free
 * functions find the count by stepping back 4 bytes from that pointer, so only pointers made here
 * may be passed to them. The exported Sys* names forward to the nimbo functions.
 */
#include "nimbo/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The byte length must fit the 4-byte prefix.
constexpr UINT kMaxLength = (UINT32_MAX - sizeof(uint32_t) - sizeof(char16_t)) / sizeof(char16_t);

// Steps back over the count to the start of the block that malloc returned.
uint32_t* PrefixOf(BSTR text) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

}  // namespace

namespace nimbo {

BSTR BstrAllocLen(const char16_t* text, UINT length) {
    if (length > kMaxLength) {
        return nullptr;
    }
    // Cannot overflow, since length is at most kMaxLength; length 3 gives 6 bytes and a block of 4
    // + 6 + 2 = 12.
    const size_t bytes = size_t{length} * sizeof(char16_t);
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
    if (block == nullptr) {
        return nullptr;
    }
    const auto byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLength, sizeof(byteLength));
    auto* string = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
    // A null text gives length zero units rather than failing.
    if (text != nullptr) {
        std::memcpy(string, text, bytes);
    } else {
        std::memset(string, 0, bytes);
    }
    // The terminating zero lies after the counted bytes and is not part of the prefix.
    string[length] = 0;
    return string;
}

BSTR BstrAlloc(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::char_traits<char16_t>::length(text);
    return length > kMaxLength ? nullptr : BstrAllocLen(text, static_cast<UINT>(length));
}

UINT BstrByteLen(BSTR text) {
    // A null string counts as empty, as in the Win32 functions.
    if (text == nullptr) {
        return 0;
    }
    uint32_t byteLength = 0;
    std::memcpy(&byteLength, PrefixOf(text), sizeof(byteLength));
    return byteLength;
}

UINT BstrLen(BSTR text) {
    return BstrByteLen(text) / sizeof(char16_t);
}

void BstrFree(BSTR text) {
    // Frees from the prefix, the address malloc gave; freeing the text pointer itself would pass
    // malloc a foreign address.
    if (text != nullptr) {
        std::free(PrefixOf(text));
    }
}

}  // namespace nimbo

// The exported names are thin doors, so that another module may export them too without the two
// calling each other.
BSTR SysAllocStringLen(const char16_t* text, UINT length) {
    return nimbo::BstrAllocLen(text, length);
}

BSTR SysAllocString(const char16_t* text) {
    return nimbo::BstrAlloc(text);
}

UINT SysStringByteLen(BSTR text) {
    return nimbo::BstrByteLen(text);
}

UINT SysStringLen(BSTR text) {
    return nimbo::BstrLen(text);
}

void SysFreeString(BSTR text) {
    nimbo::BstrFree(text);
}
