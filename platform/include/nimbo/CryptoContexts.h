// Owners of OpenSSL's cipher and digest contexts, freed when the owner goes. Header-only, so any
// program of the tree can use them; each context is used by one thread at a time.
#pragma once

#include <openssl/evp.h>

#include <memory>

namespace nimbo {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

}  // namespace nimbo
