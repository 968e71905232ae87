/*
 * Converts a whole file to and from one packed form (a four-byte little-endian length, then one
 * zlib stream) and names any bytes by their MD5 in lower-case hex. The three static calls share no
 * state, only the layout that Pack writes and Unpack reads. Each reports failure through its
 * result: false for Pack and Unpack, an empty string for Md5Hex.
 */
#include "PackedData.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>

#include "nimbo/CryptoContexts.h"

bool CPackedData::Pack(std::string_view data, std::string& packed) {
    // The length prefix holds only 32 bits, so larger input cannot be described and is refused
    // before any work.
    if (data.size() > UINT32_MAX) {
        return false;
    }
    // The buffer is sized to the prefix plus zlib's worst case, then cut down to the size compress
    // reports.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    packed.assign(4 + size, '\0');
    const uint32_t length = static_cast<uint32_t>(data.size());
    // The length is stored low byte first: 300 (0x12C) gives the bytes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        packed[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    if (compress(reinterpret_cast<Bytef*>(packed.data() + 4), &size,
                 reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK) {
        return false;
    }
    packed.resize(4 + size);
    return true;
}

bool CPackedData::Unpack(std::string_view packed, std::string& data) {
    if (packed.size() < 4) {
        return false;
    }
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        length |= static_cast<uint32_t>(static_cast<unsigned char>(packed[i])) << (8 * i);
    }
    // The stated length is refused before anything is allocated; the limit 0x1400000 is 20 MiB.
    if (length > kLargestUnpacked) {
        return false;
    }
    std::string unpacked(length, '\0');
    // A stated length of 0 gives uncompress a one-byte local target instead of the empty string's
    // buffer; written must still come back as 0.
    Bytef empty = 0;
    uLongf written = length;
    const int result = uncompress(length == 0 ? &empty : reinterpret_cast<Bytef*>(unpacked.data()),
                                  &written, reinterpret_cast<const Bytef*>(packed.data() + 4),
                                  static_cast<uLong>(packed.size() - 4));
    // A failed stream and a stream yielding fewer bytes than stated are both refused, and data is
    // assigned only after both checks pass.
    if (result != Z_OK || written != length) {
        return false;
    }
    data = std::move(unpacked);
    return true;
}

std::string CPackedData::Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const nimbo::DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        return {};
    }
    // Each digest byte becomes two digits, high half first: 0xA7 gives "a7".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}
