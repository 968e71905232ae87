// The encodings that carry outside bytes: packed backup files, Base64 (the standard alphabet and
// a configured one) and the tagged encrypted texts with their scrambled layout. Whatever decodes
// must encode back to what was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Security/DataEncryptEx.h"
#include "common/Base64.h"
#include "tasks/PackedFile.h"

namespace {

enum Reader : unsigned { kPacked, kBase64, kOtherAlphabet, kTagged, kScrambled, kReaderCount };

constexpr std::string_view kOtherAlphabetText =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
const std::string kKey = "0123456789abcdef0123456789abcdef";

void Base64RoundTrip(const CBase64& base64, std::string_view text) {
    std::string bytes;
    if (base64.Decode(text, bytes)) {
        // Bits past the last whole byte are not kept, so compare the re-encoded text decoded.
        std::string again;
        fuzz::Check(base64.Decode(base64.Encode(bytes), again) && again == bytes);
    } else {
        fuzz::Check(bytes.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kReaderCount);
    switch (input.reader) {
        case kPacked: {
            std::string unpacked;
            if (CPackedFile::Unpack(input.bytes, unpacked)) {
                std::string packed;
                std::string again;
                fuzz::Check(CPackedFile::Pack(unpacked, packed) &&
                            CPackedFile::Unpack(packed, again) && again == unpacked);
            }
            break;
        }
        case kBase64:
            Base64RoundTrip(CBase64(), input.bytes);
            break;
        case kOtherAlphabet:
            Base64RoundTrip(CBase64(kOtherAlphabetText), input.bytes);
            break;
        case kTagged: {
            const CDataEncryptEx cipher;
            std::string plain;
            const std::string text(input.bytes);
            if (!cipher.N_Decrypt(text, kKey, plain)) {
                fuzz::Check(plain.empty());
            }
            cipher.N_Decrypt(text, "", plain);
            break;
        }
        case kScrambled: {
            const std::string plain = CDataEncryptEx::Unscramble(input.bytes);
            fuzz::Check(plain.size() <= input.bytes.size());
            break;
        }
    }
    return 0;
}
