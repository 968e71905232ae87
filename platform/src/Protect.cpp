/*
 * Implements CryptProtectData and CryptUnprotectData with AES-256-GCM under a per-user key from
 * ProtectKey. Protecting builds a header from the magic bytes and the caller's description, draws
 * a fresh nonce, and encrypts with the header and optional entropy as authenticated data.
 * Unprotecting checks the layout, takes the same header from the blob, sets the stored tag and
 * decrypts, so a change to the header, ciphertext, tag or entropy makes it fail. Output buffers
 * come from malloc and are released by LocalFree below, and the key is wiped when each call
 * returns.
 */
#include "nimbo/Protect.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProtectKey.h"
#include "nimbo/CryptoContexts.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

namespace {

using nimbo::CipherContext;
using nimbo::detail::ProtectKey;

// Blob layout: magic, description length in bytes (little-endian), the description in UTF-16,
// nonce, ciphertext, tag. Everything before the nonce and the caller's entropy are authenticated
// as additional data.
constexpr char kMagic[4] = {'N', 'P', 'D', '1'};
// With an empty description and 5 bytes of data, a blob is 4 + 4 + 0 + 12 + 5 + 16 = 41 bytes, and
// 36 is the least any blob can have.
constexpr size_t kLengthBytes = 4;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr size_t kHeaderBytes = sizeof(kMagic) + kLengthBytes;

// The user's key, wiped when it goes out of scope.
class ScopedKey {
public:
    // m_key is declared before m_loaded, so it is already zeroed when Load fills it in m_loaded's
    // initializer.
    ScopedKey() : m_loaded(ProtectKey::Load(m_key)) {}
    ~ScopedKey() { OPENSSL_cleanse(m_key.data(), m_key.size()); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    bool IsLoaded() const { return m_loaded; }
    const unsigned char* Data() const { return m_key.data(); }

private:
    ProtectKey::Bytes m_key{};
    bool m_loaded;
};

using Bytes = std::vector<unsigned char>;

// Null for a missing or empty blob, whatever pbData holds.
const unsigned char* BytesOf(const DATA_BLOB* blob) {
    return blob != nullptr && blob->cbData > 0 ? blob->pbData : nullptr;
}

size_t SizeOf(const DATA_BLOB* blob) {
    return blob != nullptr && blob->pbData != nullptr ? blob->cbData : 0;
}

// OpenSSL takes lengths as int; larger data is refused rather than cut.
constexpr DWORD kMaxBlobBytes = 0x7FFF0000;

// An empty blob may have a null buffer, but a non-empty one needs a buffer and must stay within
// kMaxBlobBytes so the int casts below keep its length.
bool IsValidBlob(const DATA_BLOB* blob) {
    return blob != nullptr && (blob->cbData == 0 || blob->pbData != nullptr) &&
           blob->cbData <= kMaxBlobBytes;
}

// Little-endian, so 10 is written as 0A 00 00 00, and GetLength reads it back the same way.
void PutLength(Bytes& out, uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
}

uint32_t GetLength(const unsigned char* in) {
    return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

// Hands the bytes to the caller in a buffer LocalFree releases.
BOOL HandOut(const unsigned char* data, size_t size, DATA_BLOB* out) {
    auto* buffer = static_cast<BYTE*>(std::malloc(size > 0 ? size : 1));
    if (buffer == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (size > 0) {
        std::memcpy(buffer, data, size);
    }
    out->cbData = static_cast<DWORD>(size);
    out->pbData = buffer;
    return TRUE;
}

// In GCM, an update with no output buffer feeds authenticated data; empty data is skipped and
// counts as success.
bool AddAuthenticatedData(EVP_CIPHER_CTX* context, const unsigned char* data, size_t size) {
    int unused = 0;
    return size == 0 ||
           EVP_CipherUpdate(context, nullptr, &unused, data, static_cast<int>(size)) == 1;
}

// AES-256-GCM under the key and nonce, with header and entropy as authenticated data.
CipherContext StartCipher(const ScopedKey& key, const unsigned char* nonce, bool encrypt,
                          const Bytes& header, const DATA_BLOB* entropy) {
    // Both directions feed the header first and the entropy second, and that order must match or
    // the tag check fails. The 32-byte key suits AES-256, and 12 bytes is GCM's default nonce
    // length.
    CipherContext context(EVP_CIPHER_CTX_new());
    if (context == nullptr ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce,
                          encrypt ? 1 : 0) != 1 ||
        !AddAuthenticatedData(context.get(), header.data(), header.size()) ||
        !AddAuthenticatedData(context.get(), BytesOf(entropy), SizeOf(entropy))) {
        return nullptr;
    }
    return context;
}

// Runs the cipher over `in` into `out` (same length) and checks or makes the tag.
bool RunCipher(EVP_CIPHER_CTX* context, const unsigned char* in, size_t size, unsigned char* out) {
    int written = 0;
    if (size > 0 && EVP_CipherUpdate(context, out, &written, in, static_cast<int>(size)) != 1) {
        return false;
    }
    // GCM writes nothing at the end; the spare buffer keeps the call valid for empty data.
    unsigned char tail[EVP_MAX_BLOCK_LENGTH];
    int finalWritten = 0;
    // When decrypting, this is where a wrong tag is found, so the tag must be set before this
    // call; when encrypting, the tag can only be read after it.
    return EVP_CipherFinal_ex(context, tail, &finalWritten) == 1 && finalWritten == 0;
}

// UTF-16 little-endian without the terminating zero, so u"ab" gives 61 00 62 00, and a null
// description gives no bytes.
Bytes DescriptionBytes(LPCWSTR description) {
    Bytes bytes;
    for (const char16_t* p = description; p != nullptr && *p != 0; ++p) {
        bytes.push_back(static_cast<unsigned char>(*p & 0xFF));
        bytes.push_back(static_cast<unsigned char>(*p >> 8));
    }
    return bytes;
}

LPWSTR NewDescription(const unsigned char* bytes, size_t size) {
    // size / 2 + 1 zeroed units leave room for the terminator: 6 bytes give 3 characters and a
    // zero fourth unit.
    auto* text = static_cast<char16_t*>(std::calloc(size / 2 + 1, sizeof(char16_t)));
    for (size_t i = 0; text != nullptr && i + 1 < size; i += 2) {
        text[i / 2] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    }
    return text;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy, void*,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* dataOut) {
    if (!IsValidBlob(dataIn) || dataOut == nullptr || (flags & CRYPTPROTECT_LOCAL_MACHINE) != 0 ||
        (optionalEntropy != nullptr && !IsValidBlob(optionalEntropy))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const ScopedKey key;
    if (!key.IsLoaded()) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    const Bytes descriptionBytes = DescriptionBytes(description);
    Bytes blob(kMagic, kMagic + sizeof(kMagic));
    PutLength(blob, static_cast<uint32_t>(descriptionBytes.size()));
    blob.insert(blob.end(), descriptionBytes.begin(), descriptionBytes.end());
    // A copy, because the resize below may move the blob's bytes while the header is still needed
    // as authenticated data.
    const Bytes header = blob;

    const size_t nonceAt = blob.size();
    blob.resize(nonceAt + kNonceBytes + dataIn->cbData + kTagBytes);
    unsigned char* nonce = blob.data() + nonceAt;
    unsigned char* cipherText = nonce + kNonceBytes;
    unsigned char* tag = cipherText + dataIn->cbData;
    if (RAND_bytes(nonce, kNonceBytes) != 1) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    const CipherContext context = StartCipher(key, nonce, true, header, optionalEntropy);
    // On any failure the partly built blob is dropped and dataOut is left untouched.
    if (context == nullptr ||
        !RunCipher(context.get(), BytesOf(dataIn), dataIn->cbData, cipherText) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return HandOut(blob.data(), blob.size(), dataOut);
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, void*,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* dataOut) {
    if (!IsValidBlob(dataIn) || dataOut == nullptr || (flags & CRYPTPROTECT_LOCAL_MACHINE) != 0 ||
        (optionalEntropy != nullptr && !IsValidBlob(optionalEntropy))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const unsigned char* in = BytesOf(dataIn);
    const size_t size = dataIn->cbData;
    // The 36-byte minimum covers header, nonce and tag, so the magic and the length can be read
    // before anything else.
    if (size < kHeaderBytes + kNonceBytes + kTagBytes ||
        std::memcmp(in, kMagic, sizeof(kMagic)) != 0) {
        return Fail(ERROR_INVALID_DATA);
    }
    const size_t descriptionSize = GetLength(in + sizeof(kMagic));
    // The description must be whole UTF-16 units and must leave room for nonce and tag, which
    // keeps plainSize below from going negative.
    if (descriptionSize % 2 != 0 ||
        descriptionSize > size - kHeaderBytes - kNonceBytes - kTagBytes) {
        return Fail(ERROR_INVALID_DATA);
    }
    const Bytes header(in, in + kHeaderBytes + descriptionSize);
    const unsigned char* nonce = in + header.size();
    const unsigned char* cipherText = nonce + kNonceBytes;
    const size_t plainSize = size - header.size() - kNonceBytes - kTagBytes;
    Bytes tag(cipherText + plainSize, cipherText + plainSize + kTagBytes);

    // The key is loaded only once the layout checks pass, so malformed input reports
    // ERROR_INVALID_DATA without touching the key file.
    const ScopedKey key;
    if (!key.IsLoaded()) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    Bytes plain(plainSize);
    const CipherContext context = StartCipher(key, nonce, false, header, optionalEntropy);
    // The expected tag is set before RunCipher finalises. A wrong key, entropy, header or tag all
    // end here as ERROR_INVALID_DATA, with any partial plaintext wiped.
    if (context == nullptr ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        !RunCipher(context.get(), cipherText, plainSize, plain.data())) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return Fail(ERROR_INVALID_DATA);
    }
    LPWSTR text = nullptr;
    if (description != nullptr) {
        // Allocated before the data is handed out, so an allocation failure leaves dataOut
        // untouched.
        text = NewDescription(in + kHeaderBytes, descriptionSize);
        if (text == nullptr) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    // The local plaintext is wiped whether or not the hand-out succeeds. On failure the
    // description is freed and *description is not set.
    const BOOL handedOut = HandOut(plain.data(), plain.size(), dataOut);
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!handedOut) {
        std::free(text);
        return FALSE;
    }
    if (description != nullptr) {
        *description = text;
    }
    return TRUE;
}

// Releases buffers from HandOut and NewDescription, and returns null as LocalFree does on success.
void* LocalFree(void* memory) {
    std::free(memory);
    return nullptr;
}
