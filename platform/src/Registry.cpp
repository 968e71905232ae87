/*
 * Implements SHGetValue, SHSetValue and SHDeleteValue on the INI-file hives of RegistryHive, with
 * the W and A forms sharing one template each over the character type. Names are widened to UTF-16
 * before they reach the hive. The A calls convert REG_SZ texts through AnsiToWide and WideToAnsi,
 * while DWORD and binary data pass through as bytes.
 */
#include "nimbo/Registry.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "RegistryHive.h"
#include "nimbo/Strings.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::detail::RegistryHive;
using nimbo::detail::RegistryValue;

// A null subkey or value name becomes empty, which means the root key or the unnamed value.
std::u16string Name(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string Name(const char* text) {
    return text != nullptr ? nimbo::AnsiToWide(text) : std::u16string();
}

// The value's bytes as the W or A function hands them out: texts with their terminating zero.
std::string BytesOf(const RegistryValue& value, bool wide) {
    // For example, the text "ab" is handed out as 6 bytes by the W form and as 3 bytes by the A
    // form.
    if (value.type != REG_SZ) {
        return value.bytes;
    }
    if (!wide) {
        return nimbo::WideToAnsi(value.text) + '\0';
    }
    const std::u16string text = value.text + u'\0';
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// A text given as dataSize bytes, up to its first zero.
std::u16string TextOf(const void* data, DWORD dataSize, bool wide) {
    // An odd last byte of wide data is dropped, and text with no zero is taken whole.
    if (!wide) {
        const std::string_view bytes(static_cast<const char*>(data), dataSize);
        return nimbo::AnsiToWide(bytes.substr(0, bytes.find('\0')));
    }
    std::u16string units(dataSize / sizeof(char16_t), u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    return units.substr(0, units.find(u'\0'));
}

template <typename Char>
LSTATUS GetValue(HKEY key, const Char* subKey, const Char* name, DWORD* type, void* data,
                 DWORD* dataSize) {
    const std::optional<RegistryHive> hive = RegistryHive::Of(key);
    if (!hive) {
        return ERROR_INVALID_HANDLE;
    }
    // dataSize alone asks for the size, but data without dataSize has nowhere to report it.
    if (data != nullptr && dataSize == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::optional<RegistryValue> value = hive->Get(Name(subKey), Name(name));
    if (!value) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    // With no dataSize, the call only reports existence and type.
    if (dataSize == nullptr) {
        return ERROR_SUCCESS;
    }
    const std::string bytes = BytesOf(*value, sizeof(Char) == sizeof(char16_t));
    const DWORD needed = static_cast<DWORD>(bytes.size());
    // A buffer that is too small gets ERROR_MORE_DATA and the needed size, with the type already
    // filled in and nothing copied.
    if (data != nullptr && needed > *dataSize) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *dataSize = needed;
    return ERROR_SUCCESS;
}

template <typename Char>
LSTATUS SetValue(HKEY key, const Char* subKey, const Char* name, DWORD type, const void* data,
                 DWORD dataSize) {
    const std::optional<RegistryHive> hive = RegistryHive::Of(key);
    if (!hive) {
        return ERROR_INVALID_HANDLE;
    }
    if (data == nullptr && dataSize != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // Null data with zero size stores an empty text or binary value, while a DWORD still needs 4
    // bytes.
    const char* bytes = data != nullptr ? static_cast<const char*>(data) : "";
    RegistryValue value{type, {}, {}};
    switch (type) {
        case REG_SZ:
            value.text = TextOf(bytes, dataSize, sizeof(Char) == sizeof(char16_t));
            break;
        case REG_DWORD:
            // Only the first 4 bytes of a DWORD are stored, and any more are ignored.
            if (dataSize < 4) {
                return ERROR_INVALID_PARAMETER;
            }
            value.bytes.assign(bytes, 4);
            break;
        case REG_BINARY:
            value.bytes.assign(bytes, dataSize);
            break;
        default:
            return ERROR_INVALID_PARAMETER;
    }
    return hive->Set(Name(subKey), Name(name), value);
}

}  // namespace

LSTATUS SHGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD* type, void* data,
                    DWORD* dataSize) {
    return GetValue(key, subKey, value, type, data, dataSize);
}

LSTATUS SHGetValueA(HKEY key, LPCSTR subKey, LPCSTR value, DWORD* type, void* data,
                    DWORD* dataSize) {
    return GetValue(key, subKey, value, type, data, dataSize);
}

LSTATUS SHSetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD type, const void* data,
                    DWORD dataSize) {
    return SetValue(key, subKey, value, type, data, dataSize);
}

LSTATUS SHSetValueA(HKEY key, LPCSTR subKey, LPCSTR value, DWORD type, const void* data,
                    DWORD dataSize) {
    return SetValue(key, subKey, value, type, data, dataSize);
}

// A missing key or value gives ERROR_FILE_NOT_FOUND from the hive.
LSTATUS SHDeleteValueW(HKEY key, LPCWSTR subKey, LPCWSTR value) {
    const std::optional<RegistryHive> hive = RegistryHive::Of(key);
    if (!hive) {
        return ERROR_INVALID_HANDLE;
    }
    return hive->Delete(Name(subKey), Name(value));
}
