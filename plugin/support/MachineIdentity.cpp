/*
 * Works out the identifiers a machine is known by, each from sources tried in order: the registry,
 * then system files read under m_systemRoot, then derived or fixed values. The public getters pass
 * each computation to a CKeptText member. GetHardwareId builds on GetDiskSerialText and
 * GetMachineKey, and ReadMachineKey falls back to GetAdapterAddressText. The free functions at the
 * end forward to Instance.
 */
#include "support/MachineIdentity.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Digest.h"
#include "nimbo/Format.h"
#include "nimbo/MachineInfo.h"
#include "nimbo/Registry.h"
#include "nimbo/Strings.h"
#include "nimbo/WinError.h"

namespace {

constexpr DWORD kMachineIdBufferBytes = 259;
constexpr DWORD kMachineKeyBufferBytes = 260;
constexpr size_t kDiskSerialBufferBytes = 1024;

// The "mid" value as wide text, whatever type it was stored with; empty when it cannot be read.
std::u16string ReadRegistryMachineId() {
    // The value is read whatever its registry type, and its size is counted in bytes.
    char16_t buffer[kMachineIdBufferBytes / sizeof(char16_t) + 1] = {};
    DWORD size = kMachineIdBufferBytes;
    if (SHGetValueW(HKEY_LOCAL_MACHINE, CMachineIdentity::kSecurityProductKey,
                    CMachineIdentity::kMachineIdValue, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return {};
    }
    return std::u16string(buffer);
}

// "keymac" of the current user, else of the machine; empty when neither can be read.
std::string ReadRegistryMachineKey() {
    // The current user's value wins over the machine's, and the first one that can be read is cut
    // to 259 characters.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        char buffer[kMachineKeyBufferBytes + 1] = {};
        DWORD size = kMachineKeyBufferBytes;
        if (SHGetValueA(root, CMachineIdentity::kMachineKeyKey, CMachineIdentity::kMachineKeyValue,
                        nullptr, buffer, &size) == ERROR_SUCCESS) {
            return std::string(buffer).substr(0, CMachineIdentity::kMachineKeyChars);
        }
    }
    return {};
}

// Blanks at the end go, from the last character down to, but not including, the first.
std::string WithoutTrailingBlanks(std::string text) {
    // For example, "AB  " becomes "AB", and "   " becomes " " because the first character is never
    // removed.
    while (text.size() > 1 && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

CMachineIdentity& CMachineIdentity::Instance() {
    static CMachineIdentity identity;
    return identity;
}

CMachineIdentity::CMachineIdentity(std::string systemRoot) : m_systemRoot(std::move(systemRoot)) {}

std::u16string CMachineIdentity::GetMachineId() {
    return m_machineId.Get([this] { return ReadMachineId(); });
}

std::u16string CMachineIdentity::ReadMachineId() const {
    std::u16string id = ReadRegistryMachineId();
    if (id.empty()) {
        id = nimbo::AnsiToWide(nimbo::ReadMachineIdFile(m_systemRoot));
    }
    // A non-empty registry value is used in preference to the file, and either one is cut to 32
    // characters.
    return id.substr(0, kMachineIdChars);
}

std::u16string CMachineIdentity::GetHardwareId() {
    return m_hardwareId.Get([this] {
        std::string text = GetDiskSerialText();
        if (text.empty()) {
            text = GetMachineKey();
        }
        // The machine key is used only when the disk serial is empty, and whichever text is chosen
        // is hashed as ANSI bytes.
        return text.empty() ? std::u16string() : nimbo::AnsiToWide(CDigest::Md5Hex(text));
    });
}

std::string CMachineIdentity::GetMachineKey() {
    return m_machineKey.Get([this] { return ReadMachineKey(); });
}

std::string CMachineIdentity::ReadMachineKey() {
    if (std::string key = ReadRegistryMachineKey(); !key.empty()) {
        return key;
    }
    std::string key = GetAdapterAddressText();
    if (key.empty()) {
        // Neither registry root nor an adapter gave a key, so the fixed default is used and
        // ReadMachineKey never returns empty.
        key = kDefaultMachineKey;
    }
    // Stores the derived key for the current user, so later reads find it in the registry; the
    // result of the write is not checked.
    SHSetValueA(HKEY_CURRENT_USER, kMachineKeyKey, kMachineKeyValue, REG_SZ, key.data(),
                static_cast<DWORD>(key.size()));
    return key;
}

std::string CMachineIdentity::GetAdapterAddressText() {
    return m_adapterAddress.Get([this] {
        const std::vector<uint8_t> address = nimbo::ReadFirstAdapterAddress(m_systemRoot);
        // Any length other than exactly six bytes yields empty; for example, the bytes 00 1A 2B 3C
        // 4D 5E give "001A2B3C4D5E".
        if (address.size() != 6) {
            return std::string();
        }
        return nimbo::WideToAnsi(nimbo::FormatWide(u"%02X%02X%02X%02X%02X%02X", address[0],
                                                   address[1], address[2], address[3], address[4],
                                                   address[5]));
    });
}

std::string CMachineIdentity::GetDiskSerialText() {
    const std::string serial = nimbo::ReadFirstDiskSerial(m_systemRoot);
    // Read again on each call: the serial is cut to 1023 characters, then its trailing blanks are
    // removed.
    return WithoutTrailingBlanks(serial.substr(0, kDiskSerialBufferBytes - 1));
}

std::u16string GetMachineId() {
    return CMachineIdentity::Instance().GetMachineId();
}

std::u16string GetHardwareId() {
    return CMachineIdentity::Instance().GetHardwareId();
}

std::string GetMachineKey() {
    return CMachineIdentity::Instance().GetMachineKey();
}

std::string GetAdapterAddressText() {
    return CMachineIdentity::Instance().GetAdapterAddressText();
}

std::string GetDiskSerialText() {
    return CMachineIdentity::Instance().GetDiskSerialText();
}
