// nimbo-module-sign: the build's signing tool for the sibling modules.
//
//   nimbo-module-sign keygen DIR          a new Ed25519 test publisher: DIR/publisher.key (PEM
//                                         private key, mode 0600), DIR/publisher.pub (64 hex
//                                         digits) and DIR/include/NimboPublisherKey.h
//   nimbo-module-sign sign KEY MODULE     writes MODULE.sig, the 64-byte signature of MODULE
//
// The private key never leaves the build folder; only its public half goes into the build.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "nimbo/CryptoContexts.h"
#include "nimbo/WholeFile.h"

namespace {

namespace fs = std::filesystem;

using nimbo::Pkey;

// Prints the message on stderr with the tool's prefix and returns 1, the exit code for every
// failure.
int Fail(const std::string& message) {
    std::cerr << "nimbo-module-sign: " << message << "\n";
    return 1;
}

bool WriteText(const fs::path& path, const std::string& text) {
    return nimbo::WholeFile(path).Replace(text);
}

// The key in PEM form, readable by its owner only from its first byte on.
bool WritePrivateKey(const fs::path& path, EVP_PKEY* key) {
    const std::string pem = nimbo::PrivateKeyPem(key);
    return !pem.empty() && nimbo::WholeFile(path).Replace(pem, nimbo::WholeFile::Access::Private);
}

// Gives the 32 raw bytes of the Ed25519 public key as 64 lowercase hex digits, high nibble first,
// so byte 0xA7 becomes "a7". Returns empty text if the key has no raw form of that size, and
// KeyGen treats that as a failure.
std::string PublicKeyHex(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t size = sizeof(raw);
    if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != sizeof(raw)) {
        return std::string();
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : raw) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Reads the whole PEM file and parses it through a read-only memory BIO. pem is declared first, so
// it outlives the BIO that points into it. No passphrase or callback is supplied.
Pkey ReadPrivateKey(const fs::path& path) {
    std::string pem;
    if (nimbo::WholeFile(path).Read(pem) != nimbo::WholeFile::ReadResult::Read) {
        return nullptr;
    }
    const nimbo::Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Pkey(bio != nullptr ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                               : nullptr);
}

int KeyGen(const fs::path& folder) {
    const Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (key == nullptr) {
        return Fail("cannot make an Ed25519 key");
    }
    std::error_code error;
    // The error_code overload does not throw, and an existing folder is not an error.
    fs::create_directories(folder / "include", error);
    if (!WritePrivateKey(folder / "publisher.key", key.get())) {
        return Fail("cannot write " + (folder / "publisher.key").string());
    }
    const std::string hex = PublicKeyHex(key.get());
    const std::string header =
        "// Made by nimbo-module-sign for this build: the test publisher's public key, the\n"
        "// default key that sibling modules' signatures are checked against.\n"
        "#pragma once\n\n"
        "inline constexpr char kNimboBuildPublisherKey[] = \"" +
        hex + "\";\n";
    if (hex.empty() || !WriteText(folder / "publisher.pub", hex + "\n") ||
        !WriteText(folder / "include" / "NimboPublisherKey.h", header)) {
        return Fail("cannot write the public key");
    }
    std::cout << "made the test publisher key in " << folder.string() << "\n";
    return 0;
}

// Ed25519 signs the message in one pass with no separate digest. Hence the null digest given to
// EVP_DigestSignInit, and a single EVP_DigestSign over the whole module read into memory. The
// 64-byte result is written beside the module as raw bytes, not hex.
int Sign(const fs::path& keyFile, const fs::path& module) {
    const Pkey key = ReadPrivateKey(keyFile);
    if (key == nullptr) {
        return Fail("cannot read the private key " + keyFile.string());
    }
    std::string bytes;
    if (nimbo::WholeFile(module).Read(bytes) != nimbo::WholeFile::ReadResult::Read) {
        return Fail("cannot read " + module.string());
    }
    const nimbo::DigestContext context(EVP_MD_CTX_new());
    std::string signature(64, '\0');
    size_t size = signature.size();
    // Any signature length other than 64 is refused.
    if (context == nullptr ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
        size != signature.size()) {
        return Fail("cannot sign " + module.string());
    }
    if (!WriteText(module.string() + ".sig", signature)) {
        return Fail("cannot write " + module.string() + ".sig");
    }
    std::cout << "signed " << module.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only exact argument counts are accepted. Counting the program name, keygen DIR is 3 and sign
    // KEY MODULE is 4; anything else prints the usage and exits with 1.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) {
        return KeyGen(argv[2]);
    }
    if (command == "sign" && argc == 4) {
        return Sign(argv[2], argv[3]);
    }
    return Fail("usage: nimbo-module-sign keygen DIR | sign KEY MODULE");
}
