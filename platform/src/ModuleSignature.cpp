/*
 * Checks a module file against an Ed25519 signature stored beside it at the same path plus ".sig",
 * using a publisher key given as 64 hex digits. The library is loaded only after that check
 * passes. Check runs its steps in a fixed order and returns the first trust error it meets.
 * VerifyModuleSignature logs a refusal with its reason and code, and LoadSignedLibraryW also
 * leaves that code as the last error.
 */
#include "nimbo/ModuleSignature.h"

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nimbo/CryptoContexts.h"
#include "nimbo/Format.h"
#include "nimbo/HexDigits.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/WholeFile.h"
#include "nimbo/WinError.h"

namespace {

constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;
constexpr uint64_t kMaxSignatureFileBytes = 4096;
// Modules are a few megabytes; anything far larger is not one of ours.
constexpr uint64_t kMaxModuleBytes = uint64_t{512} << 20;

std::optional<std::vector<unsigned char>> ParsePublicKey(std::string_view hex) {
    if (hex.size() != 2 * kPublicKeyBytes) {
        return std::nullopt;
    }
    std::vector<unsigned char> key;
    // Two hex digits make one byte, high digit first: "af" gives 10 << 4 | 15 = 175.
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nimbo::HexDigitValue(hex[i]);
        const int low = nimbo::HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        key.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return key;
}

bool SignatureVerifies(const std::vector<unsigned char>& publicKey, const std::string& signature,
                       const std::string& module) {
    const nimbo::Pkey key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    const nimbo::DigestContext context(EVP_MD_CTX_new());
    // Ed25519 uses no separate digest, so the init passes none and the whole module is verified in
    // a single EVP_DigestVerify call; this is why the module is read into memory in full.
    return key != nullptr && context != nullptr &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(module.data()),
                            module.size()) == 1;
}

LONG Check(const std::string& path, std::string_view publisherKeyHex) {
    const auto publicKey = ParsePublicKey(publisherKeyHex);
    if (!publicKey) {
        return TRUST_E_SUBJECT_NOT_TRUSTED;
    }
    // A file of another size is a signature that does not verify, not a missing one.
    std::string signature;
    if (nimbo::WholeFile(path + ".sig").Read(signature, kMaxSignatureFileBytes) !=
        nimbo::WholeFile::ReadResult::Read) {
        return TRUST_E_NOSIGNATURE;
    }
    std::string module;
    if (nimbo::WholeFile(path).Read(module, kMaxModuleBytes) !=
        nimbo::WholeFile::ReadResult::Read) {
        return TRUST_E_SUBJECT_NOT_TRUSTED;
    }
    // The length is checked only after both reads, so a signature file that is too short or too
    // long reports TRUST_E_BAD_DIGEST, not TRUST_E_NOSIGNATURE.
    if (signature.size() != kSignatureBytes || !SignatureVerifies(*publicKey, signature, module)) {
        return TRUST_E_BAD_DIGEST;
    }
    return ERROR_SUCCESS;
}

const char16_t* ReasonOf(LONG result) {
    switch (result) {
        case TRUST_E_NOSIGNATURE:
            return u"no signature";
        case TRUST_E_BAD_DIGEST:
            return u"the signature does not verify";
        default:
            // TRUST_E_SUBJECT_NOT_TRUSTED lands here, for a malformed key or an unreadable module.
            return u"no publisher key, or the file cannot be read";
    }
}

}  // namespace

namespace nimbo {

LONG VerifyModuleSignature(std::u16string_view path, std::string_view publisherKeyHex) {
    const LONG result = Check(WideToUtf8(path), publisherKeyHex);
    if (result != ERROR_SUCCESS) {
        const std::u16string text(path);
        OutputDebugStringW(FormatWide(u"Module %s refused: %s (0x%08X).\n", text.c_str(),
                                      ReasonOf(result), static_cast<unsigned>(result))
                               .c_str());
    }
    return result;
}

HMODULE LoadSignedLibraryW(std::u16string_view path, std::string_view publisherKeyHex) {
    const LONG result = VerifyModuleSignature(path, publisherKeyHex);
    if (result != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(result));
        return nullptr;
    }
    // The path is copied into a zero-terminated string because LoadLibraryW takes a C string.
    return LoadLibraryW(std::u16string(path).c_str());
}

}  // namespace nimbo
