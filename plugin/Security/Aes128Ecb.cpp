/*
 * Runs AES-128 ECB through a fresh OpenSSL cipher context per call with padding off, so the output
 * is as long as the whole blocks of the input. Encrypt and Decrypt differ only in the direction
 * flag.
 */
#include "Security/Aes128Ecb.h"

#include <openssl/evp.h>

#include <memory>

#include "nimbo/CryptoContexts.h"

namespace {

bool Run(bool encrypt, std::string_view key, std::string_view in, std::string& out) {
    out.clear();
    // EVP_aes_128_ecb reads exactly 16 key bytes, so longer keys use their first 16 and shorter
    // ones are refused here.
    if (key.size() < CAes128Ecb::kKeyBytes) {
        return false;
    }
    // Only whole blocks go in: 37 bytes give size 32, and the last 5 are dropped.
    const size_t size = in.size() - in.size() % CAes128Ecb::kBlockBytes;
    const nimbo::CipherContext context(EVP_CIPHER_CTX_new());
    // A spare block leaves room for EVP_CipherFinal_ex; with padding off it writes nothing, and
    // the resize trims the spare.
    std::string result(size + CAes128Ecb::kBlockBytes, '\0');
    int written = 0;
    int finalWritten = 0;
    if (context == nullptr ||
        EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(result.data()), &written,
                         reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(size)) != 1 ||
        EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(result.data()) + written,
                           &finalWritten) != 1) {
        return false;
    }
    result.resize(static_cast<size_t>(written + finalWritten));
    out = std::move(result);
    return true;
}

}  // namespace

bool CAes128Ecb::Encrypt(std::string_view key, std::string_view in, std::string& out) {
    return Run(true, key, in, out);
}

bool CAes128Ecb::Decrypt(std::string_view key, std::string_view in, std::string& out) {
    return Run(false, key, in, out);
}
