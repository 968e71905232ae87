/*
 * Converts backup files to and from the packed form with zlib's one-call compress and uncompress,
 * reading and writing them through the local-file helpers. Pack and Unpack work in memory;
 * PackFile, UnpackFile and PackedMd5 add the file steps around them.
 */
#include "tasks/PackedFile.h"

#include <zlib.h>

#include "common/Digest.h"
#include "common/LocalFile.h"

namespace {

constexpr size_t kLengthBytes = 4;

}  // namespace

bool CPackedFile::Pack(std::string_view data, std::string& packed) {
    if (data.size() > UINT32_MAX) {
        return false;
    }
    // compressBound is the worst-case stream size, so the buffer is made that large first and cut
    // to the real length afterwards.
    uLongf streamLength = compressBound(static_cast<uLong>(data.size()));
    packed.resize(kLengthBytes + streamLength);
    const auto length = static_cast<uint32_t>(data.size());
    // The length is written little-endian; for example, 300 bytes are stored as 2C 01 00 00.
    for (size_t i = 0; i < kLengthBytes; ++i) {
        packed[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    if (compress(reinterpret_cast<Bytef*>(packed.data() + kLengthBytes), &streamLength,
                 reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK) {
        // A failed pack leaves packed empty.
        packed.clear();
        return false;
    }
    packed.resize(kLengthBytes + streamLength);
    return true;
}

bool CPackedFile::Unpack(std::string_view packed, std::string& data) {
    if (packed.size() < kLengthBytes) {
        return false;
    }
    uint32_t length = 0;
    for (size_t i = 0; i < kLengthBytes; ++i) {
        length |= static_cast<uint32_t>(static_cast<unsigned char>(packed[i])) << (8 * i);
    }
    // A stated length above kLargestUnpacked (20 MiB) is refused before any memory is taken.
    if (length > kLargestUnpacked) {
        return false;
    }
    data.resize(length);
    uLongf written = length;
    // uncompress needs a non-null buffer even for an empty file.
    Bytef empty = 0;
    Bytef* out = length == 0 ? &empty : reinterpret_cast<Bytef*>(data.data());
    // uncompress writes at most length bytes, so a stream that holds more fails; one that holds
    // fewer leaves written short, so both cases are refused.
    const int result =
        uncompress(out, &written, reinterpret_cast<const Bytef*>(packed.data() + kLengthBytes),
                   static_cast<uLong>(packed.size() - kLengthBytes));
    if (result != Z_OK || written != length) {
        // A failed unpack leaves data empty.
        data.clear();
        return false;
    }
    return true;
}

bool CPackedFile::PackFile(const std::u16string& source, std::string& packed) {
    std::string data;
    // The read limit matches the largest length Pack can state in its 4 bytes.
    return CLocalFile::Exists(source) && CLocalFile::Read(source, data, UINT32_MAX) &&
           Pack(data, packed);
}

bool CPackedFile::UnpackFile(const std::u16string& source, const std::u16string& target) {
    std::string packed;
    std::string data;
    // Nothing is written to target unless the whole unpack succeeds.
    return CLocalFile::Read(source, packed) && Unpack(packed, data) &&
           CLocalFile::Replace(target, data);
}

std::string CPackedFile::PackedMd5(const std::u16string& file) {
    std::string packed;
    // The digest covers the packed bytes, length prefix included, not the file's own bytes.
    return PackFile(file, packed) ? CDigest::Md5Hex(packed) : std::string();
}
