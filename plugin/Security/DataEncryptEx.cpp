/*
 * Makes and reads tagged texts. Encrypt scrambles the text with a layout byte and interleaved
 * filler, zero-fills it to whole blocks, encrypts it with AES-128 ECB, Base64-encodes it and
 * prefixes kTag; Decrypt undoes this for tagged text only. The N_ entry points turn any exception
 * into false with empty output, and DeriveStringKey hashes an account key and a context into a
 * string key.
 */
#include "Security/DataEncryptEx.h"

#include <ctime>
#include <random>

#include "Security/Aes128Ecb.h"
#include "common/Digest.h"
#include "support/DiagLog.h"

namespace {

// Example: 7 bytes gain 9 zeros to make 16; 32 bytes and empty input stay as they are.
std::string FilledToBlocks(std::string bytes) {
    const size_t rest = bytes.size() % CAes128Ecb::kBlockBytes;
    if (rest != 0) {
        bytes.append(CAes128Ecb::kBlockBytes - rest, '\0');
    }
    return bytes;
}

bool HasTag(const std::string& text) {
    return text.starts_with(CDataEncryptEx::kTag);
}

}  // namespace

CDataEncryptEx::CDataEncryptEx(std::string_view base64Alphabet) : m_base64(base64Alphabet) {}

bool CDataEncryptEx::N_Encrypt(const std::string& text, const std::string& key,
                               std::string& output) const {
    output.clear();
    try {
        return Encrypt(text, key, output);
    } catch (...) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Encrypt()，意外！\n");
        output.clear();
        return false;
    }
}

bool CDataEncryptEx::Encrypt(const std::string& text, const std::string& key,
                             std::string& output) const {
    // Tagged text passes through, so encrypting twice changes nothing; empty text then gives empty
    // output without a tag.
    if (HasTag(text)) {
        output = text;
        return true;
    }
    if (text.empty()) {
        return true;
    }
    std::string cipherText;
    // Scrambling makes 2n+1 bytes: 5 characters give 11, which are filled to 16, one cipher block.
    if (!CAes128Ecb::Encrypt(key, FilledToBlocks(Scramble(text)), cipherText)) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Encrypt()，意外！\n");
        return false;
    }
    const std::string body = m_base64.Encode(cipherText);
    if (body.empty()) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Encrypt()，base64失败！\n");
        return false;
    }
    output.assign(kTag);
    output += body;
    return true;
}

bool CDataEncryptEx::N_Decrypt(const std::string& text, const std::string& key,
                               std::string& output) const {
    try {
        // Untagged text comes back unchanged, since Decrypt returns before touching this copy.
        output = text;
        return Decrypt(text, key, output);
    } catch (...) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Decrypt()，意外！\n");
        output.clear();
        return false;
    }
}

bool CDataEncryptEx::Decrypt(const std::string& text, const std::string& key,
                             std::string& output) const {
    if (!HasTag(text)) {
        return true;
    }
    output.clear();
    // Tagged text with an empty key fails with empty output; a bare tag then succeeds as empty
    // text.
    if (key.empty()) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Decrypt()，没有key，失败！\n");
        return false;
    }
    const std::string_view body = std::string_view(text).substr(kTag.size());
    if (body.empty()) {
        return true;
    }
    std::string cipherText;
    if (!m_base64.Decode(body, cipherText)) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Decrypt()，base64失败！\n");
        return false;
    }
    std::string scrambled;
    if (!CAes128Ecb::Decrypt(key, cipherText, scrambled)) {
        DIAG_LOG(4, u"CDataEncryptEx::N_Decrypt()，意外！\n");
        return false;
    }
    // Cutting at the first zero drops the block filling; layout bytes are 1 or 2 and filler bytes
    // 1 to 100, so none of those is zero.
    output = Unscramble(scrambled.substr(0, scrambled.find('\0')));
    return true;
}

// Like Encrypt without the scrambling or the tag; an empty string when AES fails.
std::string CDataEncryptEx::EncryptRaw(const std::string& text, const std::string& key) const {
    std::string cipherText;
    if (!CAes128Ecb::Encrypt(key, FilledToBlocks(text), cipherText)) {
        return std::string();
    }
    return m_base64.Encode(cipherText);
}

std::string CDataEncryptEx::Scramble(std::string_view text) {
    // Seeded with the time in seconds; the first draw picks the layout, and later draws give the
    // filler.
    std::minstd_rand random(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    const char layout = static_cast<char>((random() & 1) + 1);
    std::string scrambled(1 + 2 * text.size(), '\0');
    scrambled[0] = layout;
    // Example: "ab" under layout 1 gives [1, filler, a, filler, b]; under layout 2 it gives [2, a,
    // filler, b, filler].
    const size_t firstInput = layout == 1 ? 2 : 1;
    const size_t firstFiller = layout == 1 ? 1 : 2;
    for (size_t i = 0; i < text.size(); ++i) {
        scrambled[firstInput + 2 * i] = text[i];
        scrambled[firstFiller + 2 * i] = static_cast<char>(random() % 100 + 1);
    }
    return scrambled;
}

std::string CDataEncryptEx::Unscramble(std::string_view scrambled) {
    // Empty input, or any first byte other than 1 or 2, gives empty text.
    if (scrambled.empty() || (scrambled[0] != 1 && scrambled[0] != 2)) {
        return std::string();
    }
    std::string text;
    for (size_t i = scrambled[0] == 1 ? 2 : 1; i < scrambled.size(); i += 2) {
        text += scrambled[i];
    }
    return text;
}

bool CDataEncryptEx::DeriveStringKey(const std::string& accountKey, const std::string& context,
                                     std::string& stringKey) {
    stringKey.clear();
    if (accountKey.empty()) {
        return false;
    }
    // The key is the hex MD5 of the raw SHA-256 bytes of the account key followed by the context;
    // an empty account key has already returned false.
    const CDigest::Sha256Bytes digest = CDigest::Sha256(accountKey);
    std::string material(digest.begin(), digest.end());
    material += context;
    stringKey = CDigest::Md5Hex(material);
    return true;
}
