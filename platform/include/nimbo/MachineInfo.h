// The sources of the machine's identity on Linux, each read afresh at every call from files of the
// running system. root stands for "/" so that tests can point the probes at a folder of fixture
// files laid out like the system's ("etc/machine-id", "sys/block/...", "sys/class/net/...").
// Never fail: what cannot be read is empty. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nimbo/Export.h"

namespace nimbo {

// The first line of etc/machine-id, without blanks around it.
NIMBO_API std::string ReadMachineIdFile(const std::string& root = "/");

// The serial number of the first disk the kernel lists (sys/block entries in name order that have
// a device and are not removable): device/serial, else serial, else the unit serial number page
// device/vpd_pg80. The text as the kernel gives it, blanks kept, without its line end.
NIMBO_API std::string ReadFirstDiskSerial(const std::string& root = "/");

// The six-byte hardware address of the first network interface (by interface index) that is not a
// loopback and has an address other than zero.
NIMBO_API std::vector<uint8_t> ReadFirstAdapterAddress(const std::string& root = "/");

}  // namespace nimbo
