/*
 * Reads machine identifiers from a Linux-style file tree joined to the given root. These are the
 * machine-id file, the serial of the first fixed disk under sys/block, and the hardware address of
 * the network interface with the lowest index. Each reader returns an empty value when files are
 * missing or malformed. Directory listings are sorted, so the same tree always gives the same
 * answer.
 */
#include "nimbo/MachineInfo.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "nimbo/HexDigits.h"

namespace fs = std::filesystem;

namespace nimbo {

namespace {

constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK
constexpr size_t kVpdHeaderBytes = 4;

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Binary mode keeps every byte as read, NULs included, which the VPD page parsing needs.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FirstLine(const std::string& text) {
    // When there is no newline, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

std::string Trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

// The entries of a folder, sorted by name; empty when it cannot be listed.
std::vector<fs::path> SortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing. Iteration stops
    // at the first error and keeps what was listed so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the first entry stable, e.g. sda before
    // sdb.
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool IsFixedDisk(const fs::path& block) {
    std::error_code error;
    if (!fs::exists(block / "device", error)) {
        return false;  // loop, ram, zram, device-mapper and other virtual devices
    }
    const std::optional<std::string> removable = ReadWholeFile(block / "removable");
    // A missing removable file counts as fixed. Only an exact "1", after trimming, marks the disk
    // removable.
    return !removable || Trimmed(*removable) != "1";
}

// The product serial number of a unit serial number page: a 4-byte header holding its length.
std::string SerialOfVpdPage(const std::string& page) {
    // Byte 1 must be 0x80, the page code. Bytes 2 and 3 hold the payload length, big-endian.
    if (page.size() < kVpdHeaderBytes || static_cast<unsigned char>(page[1]) != 0x80) {
        return {};
    }
    // Example: bytes 0x00 0x0C give a length of 12. substr clamps when the page holds fewer bytes
    // than that.
    const size_t length =
        static_cast<unsigned char>(page[2]) << 8 | static_cast<unsigned char>(page[3]);
    std::string serial = page.substr(kVpdHeaderBytes, length);
    // Anything from the first NUL on is padding and is dropped.
    return serial.substr(0, serial.find('\0'));
}

std::string SerialOfDisk(const fs::path& block) {
    // The sysfs serial files are tried first. An empty first line falls through to the next
    // source, and finally to the VPD page.
    for (const fs::path& file : {block / "device" / "serial", block / "serial"}) {
        if (const std::optional<std::string> text = ReadWholeFile(file)) {
            const std::string serial = FirstLine(*text);
            if (!serial.empty()) {
                return serial;
            }
        }
    }
    const std::optional<std::string> page = ReadWholeFile(block / "device" / "vpd_pg80");
    return page ? SerialOfVpdPage(*page) : std::string();
}

std::optional<int> ReadNumber(const fs::path& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        return std::nullopt;
    }
    const std::string digits = Trimmed(*text);
    int number = 0;
    // from_chars rejects a leading '+' or a space. The end check rejects trailing text such as
    // "12abc".
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

// "aa:bb:cc:dd:ee:ff" as six bytes; empty for any other form.
std::vector<uint8_t> ParseHardwareAddress(const std::string& text) {
    constexpr size_t kBytes = 6;
    // Exactly 17 characters: six hex pairs and five colons.
    if (text.size() != kBytes * 3 - 1) {
        return {};
    }
    std::vector<uint8_t> address;
    for (size_t i = 0; i < kBytes; ++i) {
        const int high = HexDigitValue(text[i * 3]);
        const int low = HexDigitValue(text[i * 3 + 1]);
        // No colon is expected after the last pair, which ends the string.
        if (high < 0 || low < 0 || (i + 1 < kBytes && text[i * 3 + 2] != ':')) {
            return {};
        }
        address.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return address;
}

}  // namespace

std::string ReadMachineIdFile(const std::string& root) {
    const std::optional<std::string> text = ReadWholeFile(fs::path(root) / "etc" / "machine-id");
    return text ? Trimmed(FirstLine(*text)) : std::string();
}

std::string ReadFirstDiskSerial(const std::string& root) {
    // Only the first fixed disk in sorted order is consulted. Its serial is returned even when
    // empty; later disks are not tried.
    for (const fs::path& block : SortedEntries(fs::path(root) / "sys" / "block")) {
        if (IsFixedDisk(block)) {
            return SerialOfDisk(block);
        }
    }
    return {};
}

std::vector<uint8_t> ReadFirstAdapterAddress(const std::string& root) {
    std::vector<uint8_t> first;
    int firstIndex = INT_MAX;
    for (const fs::path& interface : SortedEntries(fs::path(root) / "sys" / "class" / "net")) {
        // A missing or unparsable type file gives nullopt, which never equals 772, so such
        // interfaces are kept.
        if (ReadNumber(interface / "type") == kLoopbackType) {
            continue;
        }
        const std::optional<std::string> text = ReadWholeFile(interface / "address");
        std::vector<uint8_t> address = ParseHardwareAddress(text ? Trimmed(*text) : "");
        // An unparsable or all-zero address is skipped.
        if (address.empty() ||
            std::all_of(address.begin(), address.end(), [](uint8_t byte) { return byte == 0; })) {
            continue;
        }
        // A missing ifindex ranks as INT_MAX - 1, still below the starting INT_MAX, so an
        // unindexed interface is picked only when no indexed one qualifies. On equal indexes the
        // earlier name in sort order stays.
        const int index = ReadNumber(interface / "ifindex").value_or(INT_MAX - 1);
        if (index < firstIndex) {
            firstIndex = index;
            first = std::move(address);
        }
    }
    return first;
}

}  // namespace nimbo
