// Owners of OpenSSL's cipher and digest contexts, keys, certificates and BIOs, freed when the
// owner goes. Header-only, so any program of the tree can use them; each object is used by one
// thread at a time.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace nimbo {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

// The bytes written into a memory BIO so far.
inline std::string BytesOf(BIO* memory) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// The key's private half in unencrypted PEM form; empty when it cannot be written.
inline std::string PrivateKeyPem(EVP_PKEY* key) {
    const Bio pem(BIO_new(BIO_s_mem()));
    return pem != nullptr && PEM_write_bio_PrivateKey(pem.get(), key, nullptr, nullptr, 0, nullptr,
                                                      nullptr) == 1
               ? BytesOf(pem.get())
               : std::string();
}

}  // namespace nimbo
