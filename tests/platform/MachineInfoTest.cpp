/*
 * Checks the machine-identity probes against a temporary directory that each probe takes as its
 * root. Each test writes only the files a probe reads and compares the probe's answer. The answers
 * are the machine id, the serial of the first fixed disk, and the first adapter's hardware
 * address. When nothing is present the probes give an empty string or an empty vector.
 */
#include "nimbo/MachineInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"

namespace fs = std::filesystem;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;

namespace {

// A folder laid out like the system's files, for the probes' root.
class MachineInfoTest : public ::testing::Test {
protected:
    // Creates any missing parent folders first, so one call can write a deep path such as
    // sys/block/sda/device/serial.
    void Write(const std::string& path, const std::string& text) {
        const fs::path file = m_root.Path() / path;
        fs::create_directories(file.parent_path());
        WriteFileBytes(file, text);
    }
    // Only the device subfolder is made. sdb has that folder and no removable file, and it still
    // counts as a disk.
    void Disk(const std::string& name) { fs::create_directories(Block(name) / "device"); }
    fs::path Block(const std::string& name) const { return m_root.Path() / "sys/block" / name; }
    // Writes the three files the adapter probe reads for one interface, each ending in a line
    // break.
    void Interface(const std::string& name, int index, int type, const std::string& address) {
        const std::string folder = "sys/class/net/" + name + "/";
        Write(folder + "ifindex", std::to_string(index) + "\n");
        Write(folder + "type", std::to_string(type) + "\n");
        Write(folder + "address", address + "\n");
    }
    std::string Root() const { return m_root.Str(); }

    TempDir m_root;
};

TEST_F(MachineInfoTest, MachineIdIsTheFileWithoutItsLineEnd) {
    // Before the file exists, the probe answers an empty string rather than failing.
    EXPECT_EQ(nimbo::ReadMachineIdFile(Root()), "");
    Write("etc/machine-id", "4f2a9c0e1b3d4e5f8a7b6c5d4e3f2a1b\n");
    EXPECT_EQ(nimbo::ReadMachineIdFile(Root()), "4f2a9c0e1b3d4e5f8a7b6c5d4e3f2a1b");
}

TEST_F(MachineInfoTest, DiskSerialComesFromTheFirstFixedDiskWithBlanksKept) {
    // With no block devices at all, there is no serial.
    EXPECT_EQ(nimbo::ReadFirstDiskSerial(Root()), "");
    // Listed before the disks, but a virtual device and a removable drive do not count.
    fs::create_directories(Block("loop0"));
    Write("sys/block/loop0/serial", "LOOP\n");
    Disk("a-cdrom");
    Write("sys/block/a-cdrom/removable", "1\n");
    Write("sys/block/a-cdrom/device/serial", "CDROM\n");
    Disk("sdb");
    Write("sys/block/sdb/device/serial", "SECOND\n");
    // sda is expected over sdb even though it was made later. The probe's order therefore follows
    // the names, not when the folders were made.
    Disk("sda");
    Write("sys/block/sda/removable", "0\n");
    // The serial is padded with blanks. The expected value keeps every blank and drops only the
    // final line break.
    Write("sys/block/sda/device/serial", "  WD-WCAV12345678        \n");
    EXPECT_EQ(nimbo::ReadFirstDiskSerial(Root()), "  WD-WCAV12345678        ");
}

TEST_F(MachineInfoTest, DiskSerialFallsBackToTheBlockSerialThenTheUnitSerialPage) {
    Disk("vda");
    // The length 10 is passed explicitly so the embedded zero bytes stay in the string. The
    // expected value keeps its leading blank.
    Write("sys/block/vda/device/vpd_pg80", std::string("\x00\x80\x00\x06 S1234", 10));
    EXPECT_EQ(nimbo::ReadFirstDiskSerial(Root()), " S1234");
    // A block-level serial outranks the page written before it.
    Write("sys/block/vda/serial", "VIRTIO-7\n");
    EXPECT_EQ(nimbo::ReadFirstDiskSerial(Root()), "VIRTIO-7");
    // The device's own serial outranks both earlier sources.
    Write("sys/block/vda/device/serial", "NVME-9\n");
    EXPECT_EQ(nimbo::ReadFirstDiskSerial(Root()), "NVME-9");
}

TEST_F(MachineInfoTest, AdapterIsTheFirstNonLoopbackInterfaceWithAnAddress) {
    EXPECT_TRUE(nimbo::ReadFirstAdapterAddress(Root()).empty());
    // lo, tun0 (empty address) and dummy (all-zero address) all come before eth0, and none of them
    // is picked.
    Interface("lo", 1, 772, "00:00:00:00:00:00");
    Interface("tun0", 2, 65534, "");
    Interface("dummy", 3, 1, "00:00:00:00:00:00");
    Interface("wlan0", 5, 1, "a4:5e:60:01:02:03");
    // eth0 is written after wlan0 but leads it both by name and by index. The mixed-case hex shows
    // the address parses regardless of letter case.
    Interface("eth0", 4, 1, "52:54:00:AB:cd:EF");
    EXPECT_EQ(nimbo::ReadFirstAdapterAddress(Root()),
              (std::vector<uint8_t>{0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF}));
}

}  // namespace
