// The values that tell the machine to the servers: the machine id (the sibling security product's
// registry value, else the system's machine-id file), the hardware id (MD5 of the first disk's
// serial number, else of the machine key), the per-user machine key "keymac" (else the first
// adapter's address, else a fixed default) and the adapter address. Each value is worked out on
// first use and kept for the life of the object once it is not empty; an empty value is worked
// out again at the next call. The first computation of each value is serialised, so concurrent
// callers get a complete value. Never fails; callable from any thread.
#pragma once

#include <string>

#include "common/KeptText.h"

class CMachineIdentity {
public:
    static constexpr const char16_t* kSecurityProductKey = u"SOFTWARE\\Verdan\\Liveup";
    static constexpr const char16_t* kMachineIdValue = u"mid";
    static constexpr const char* kMachineKeyKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\nimbo\\";
    static constexpr const char* kMachineKeyValue = "keymac";
    // The machine key of a machine without a "keymac" value and without a network adapter.
    static constexpr const char* kDefaultMachineKey = "ORB";
    static constexpr size_t kMachineIdChars = 32;
    static constexpr size_t kMachineKeyChars = 259;

    // The process's values, probing the running system.
    static CMachineIdentity& Instance();

    // systemRoot stands for "/" when the system's files are read (tests point it at fixtures).
    explicit CMachineIdentity(std::string systemRoot = "/");
    CMachineIdentity(const CMachineIdentity&) = delete;
    CMachineIdentity& operator=(const CMachineIdentity&) = delete;

    // At most 32 characters; empty when neither source has one.
    std::u16string GetMachineId();
    // 32 lower-case hexadecimal digits, or empty.
    std::u16string GetHardwareId();
    // ANSI text of at most 259 characters; written to the current user's "keymac" when it was
    // missing there and in the machine's registry.
    std::string GetMachineKey();
    // 12 upper-case hexadecimal digits, or empty.
    std::string GetAdapterAddressText();
    // ANSI text, blanks at its end removed (the first character always stays); not kept.
    std::string GetDiskSerialText();

private:
    std::u16string ReadMachineId() const;
    std::string ReadMachineKey();

    std::string m_systemRoot;
    CKeptText<std::u16string> m_machineId;
    CKeptText<std::u16string> m_hardwareId;
    CKeptText<std::string> m_machineKey;
    CKeptText<std::string> m_adapterAddress;
};

// The process's values, for the request builders.
std::u16string GetMachineId();
std::u16string GetHardwareId();
std::string GetMachineKey();
std::string GetAdapterAddressText();
std::string GetDiskSerialText();
