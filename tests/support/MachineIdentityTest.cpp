/*
 * Tests how CMachineIdentity derives a machine id, a hardware id and a machine key from registry
 * values and from system files under the root folder passed to its constructor. The machine id
 * comes from the registry value (cut to 32 characters), then the machine-id file, and is kept once
 * it is not empty. The hardware id is the MD5 of the disk serial without trailing blanks, or else
 * the MD5 of the machine key. The machine key comes from the user value, the machine value, the
 * adapter address or a default, and some of these are written back. Cases reset state by deleting
 * the app-data folder, the machine registry file and the root folder.
 */
#include "support/MachineIdentity.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "Watchdog.h"
#include "common/Digest.h"
#include "nimbo/Registry.h"
#include "nimbo/Strings.h"
#include "nimbo/WinError.h"

namespace fs = std::filesystem;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

// The text written to the machine-id file, and expected back whenever no registry value wins.
constexpr const char* kMachineIdFile = "4f2a9c0e1b3d4e5f8a7b6c5d4e3f2a1b";

// The registry hives and a folder standing for "/" with the system files the identity reads.
class MachineIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NIMBO_APPDATA", (m_dir.Path() / "appdata").c_str(), 1);
        ::setenv("NIMBO_MACHINE_REGISTRY", (m_dir.Path() / "machine.ini").c_str(), 1);
    }

    void WriteSystemFile(const std::string& path, const std::string& text) {
        const fs::path file = m_dir.Path() / "root" / path;
        fs::create_directories(file.parent_path());
        WriteFileBytes(file, text);
    }
    void SetMachineIdFile() {
        WriteSystemFile("etc/machine-id", std::string(kMachineIdFile) + "\n");
    }
    void SetDiskSerial(const std::string& serial) {
        fs::create_directories(m_dir.Path() / "root/sys/block/sda/device");
        WriteSystemFile("sys/block/sda/device/serial", serial + "\n");
    }
    // One adapter with type 1 and index 2. Its address 52:54:00:ab:cd:ef becomes the key
    // "525400ABCDEF", in upper case and without colons.
    void SetAdapter() {
        WriteSystemFile("sys/class/net/eth0/type", "1\n");
        WriteSystemFile("sys/class/net/eth0/ifindex", "2\n");
        WriteSystemFile("sys/class/net/eth0/address", "52:54:00:ab:cd:ef\n");
    }
    static void SetText(HKEY root, const char16_t* key, const char16_t* name,
                        const std::u16string& text) {
        // The size is in bytes, two per character, without a terminator.
        ASSERT_EQ(
            SHSetValueW(root, key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() * 2)),
            ERROR_SUCCESS);
    }
    static void SetMid(const std::u16string& text) {
        SetText(HKEY_LOCAL_MACHINE, CMachineIdentity::kSecurityProductKey, u"mid", text);
    }
    static void SetKeymac(HKEY root, const std::u16string& text) {
        SetText(root, u"Software\\Microsoft\\Windows\\CurrentVersion\\nimbo", u"keymac", text);
    }
    static std::optional<std::string> UserKeymac() {
        char buffer[300] = {};
        // The size is in bytes; the zeroed buffer keeps the result terminated.
        DWORD size = sizeof(buffer);
        if (SHGetValueA(HKEY_CURRENT_USER, CMachineIdentity::kMachineKeyKey, "KEYMAC", nullptr,
                        buffer, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::string(buffer);
    }
    CMachineIdentity Identity() const { return CMachineIdentity((m_dir.Path() / "root").string()); }
    static std::u16string Md5(const std::string& text) {
        return nimbo::Utf8ToWide(CDigest::Md5Hex(text));
    }

    TempDir m_dir;
};

std::string Utf8(const std::u16string& text) {
    return nimbo::WideToUtf8(text);
}

}  // namespace

TEST_F(MachineIdentityTest, MachineIdPrefersTheRegistryValueThenTheMachineIdFile) {
    struct Case {
        const char* name;
        std::optional<std::u16string> mid;
        bool file;
        std::string expected;
    };
    const std::u16string longMid(40, u'7');
    // An empty registry value counts as missing, and with no source at all the id is empty.
    const Case cases[] = {
        {"registry", u"REGISTRYMID0001", true, "REGISTRYMID0001"},
        {"registry cut to 32", longMid, true, std::string(32, '7')},
        {"empty registry value", u"", true, kMachineIdFile},
        {"file only", std::nullopt, true, kMachineIdFile},
        {"neither", std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        fs::remove(m_dir.Path() / "machine.ini");
        fs::remove_all(m_dir.Path() / "root");
        if (c.mid) {
            SetMid(*c.mid);
        }
        if (c.file) {
            SetMachineIdFile();
        }
        EXPECT_EQ(Utf8(Identity().GetMachineId()), c.expected) << c.name;
    }
}

TEST_F(MachineIdentityTest, MachineIdIsKeptOnceNotEmptyAndAskedAgainWhileEmpty) {
    CMachineIdentity identity = Identity();
    // With no source yet the id is empty. An empty id is not kept, so the next call reads the
    // registry again.
    EXPECT_EQ(identity.GetMachineId(), u"");
    SetMid(u"FIRST");
    EXPECT_EQ(identity.GetMachineId(), u"FIRST");
    SetMid(u"SECOND");
    SetMachineIdFile();
    // Once a non-empty id is kept, later changes to both sources are ignored.
    EXPECT_EQ(identity.GetMachineId(), u"FIRST");
}

TEST_F(MachineIdentityTest, HardwareIdIsTheDigestOfTheDiskSerialWithItsEndBlanksRemoved) {
    SetDiskSerial("  WDCWX12345AB        ");
    SetAdapter();
    CMachineIdentity identity = Identity();
    // Leading blanks stay and only trailing blanks are removed before the digest.
    EXPECT_EQ(identity.GetDiskSerialText(), "  WDCWX12345AB");
    EXPECT_EQ(identity.GetHardwareId(), Md5("  WDCWX12345AB"));
    // The disk gave the id, so the machine key was never needed.
    EXPECT_FALSE(UserKeymac());
}

TEST_F(MachineIdentityTest, MachineKeySourcesInOrderAndWhatIsWrittenBack) {
    struct Case {
        const char* name;
        std::optional<std::u16string> userKeymac;
        std::optional<std::u16string> machineKeymac;
        bool adapter;
        std::string expected;
        std::optional<std::string> userKeymacAfter;
    };
    // The user value wins and stays. A machine value is used but not copied to the user key. An
    // adapter or default key is written to the user key, and an empty user value is skipped.
    const Case cases[] = {
        {"user value", u"USERKEY", u"MACHINEKEY", true, "USERKEY", "USERKEY"},
        {"machine value, not copied", std::nullopt, u"MACHINEKEY", true, "MACHINEKEY",
         std::nullopt},
        {"adapter", std::nullopt, std::nullopt, true, "525400ABCDEF", "525400ABCDEF"},
        {"empty user value counts as missing", u"", u"MACHINEKEY", true, "525400ABCDEF",
         "525400ABCDEF"},
        {"default", std::nullopt, std::nullopt, false, CMachineIdentity::kDefaultMachineKey,
         CMachineIdentity::kDefaultMachineKey},
    };
    for (const Case& c : cases) {
        // Removing the app-data folder clears the user value left by the previous case.
        fs::remove_all(m_dir.Path() / "appdata");
        fs::remove(m_dir.Path() / "machine.ini");
        fs::remove_all(m_dir.Path() / "root");
        if (c.userKeymac) {
            SetKeymac(HKEY_CURRENT_USER, *c.userKeymac);
        }
        if (c.machineKeymac) {
            SetKeymac(HKEY_LOCAL_MACHINE, *c.machineKeymac);
        }
        if (c.adapter) {
            SetAdapter();
        }
        CMachineIdentity identity = Identity();
        EXPECT_EQ(identity.GetMachineKey(), c.expected) << c.name;
        // UserKeymac reads the key where the identity writes back, which differs from the key
        // SetKeymac writes.
        EXPECT_EQ(UserKeymac(), c.userKeymacAfter) << c.name;
        // Without a disk serial the hardware id is the digest of the machine key.
        EXPECT_EQ(identity.GetHardwareId(), Md5(c.expected)) << c.name;
    }
}

TEST_F(MachineIdentityTest, ConcurrentFirstCallsAllGetTheSameCompleteValues) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "concurrent machine identity");
    SetAdapter();
    SetMid(u"MID42");
    CMachineIdentity identity = Identity();
    std::vector<std::u16string> hardwareIds(8);
    std::vector<std::u16string> machineIds(8);
    std::vector<std::thread> threads;
    // Eight threads make the first calls on one shared object at the same time, and each must see
    // the full values rather than empty or partial ones.
    for (size_t i = 0; i < hardwareIds.size(); ++i) {
        threads.emplace_back([&, i] {
            hardwareIds[i] = identity.GetHardwareId();
            machineIds[i] = identity.GetMachineId();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < hardwareIds.size(); ++i) {
        EXPECT_EQ(hardwareIds[i], Md5("525400ABCDEF"));
        EXPECT_EQ(machineIds[i], u"MID42");
    }
}
