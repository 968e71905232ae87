#include "Certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>

#include "ServerLog.h"
#include "nimbo/CryptoContexts.h"
#include "nimbo/WholeFile.h"

namespace orb {

namespace {

struct ExtensionFree {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
using KeyHandle = nimbo::Pkey;
using CertHandle = nimbo::Certificate;
using ExtensionHandle = std::unique_ptr<X509_EXTENSION, ExtensionFree>;

// Ten years of 365 days, which is 315,360,000 seconds, counted from the current time for notAfter.
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

KeyHandle MakeKey() {
    return KeyHandle(EVP_EC_gen("P-256"));
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer is passed so that an authority key identifier can be read from the issuer's
    // subject key identifier; a CA is its own issuer.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    ExtensionHandle extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

CertHandle MakeCertificate(EVP_PKEY* key, const char* commonName, long serial) {
    CertHandle cert(X509_new());
    // Version value 2 means X.509 v3, which carries extensions. notBefore starts an hour in the
    // past, so a client whose clock runs slightly behind still accepts the certificate.
    if (!cert || X509_set_version(cert.get(), 2) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds) ||
        X509_set_pubkey(cert.get(), key) != 1) {
        return nullptr;
    }
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) != 1) {
        return nullptr;
    }
    return cert;
}

CertHandle MakeCa(EVP_PKEY* caKey) {
    CertHandle ca = MakeCertificate(caKey, "orb-server local CA", 1);
    if (!ca || X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1 ||
        !AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey, EVP_sha256()) == 0) {
        return nullptr;
    }
    return ca;
}

CertHandle MakeServerCertificate(EVP_PKEY* serverKey, X509* ca, EVP_PKEY* caKey) {
    // Serial 2 keeps this certificate distinct from the CA's serial 1.
    CertHandle cert = MakeCertificate(serverKey, "127.0.0.1", 2);
    if (!cert || X509_set_issuer_name(cert.get(), X509_get_subject_name(ca)) != 1 ||
        !AddExtension(cert.get(), ca, NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(cert.get(), ca, NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(cert.get(), ca, NID_ext_key_usage, "serverAuth") ||
        !AddExtension(cert.get(), ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !AddExtension(cert.get(), ca, NID_authority_key_identifier, "keyid") ||
        X509_sign(cert.get(), caKey, EVP_sha256()) == 0) {
        return nullptr;
    }
    return cert;
}

bool WriteCertificate(const std::string& path, X509* cert) {
    // The PEM text is built in a memory buffer first, so the file is replaced only once the whole
    // text exists.
    const nimbo::Bio pem(BIO_new(BIO_s_mem()));
    return pem != nullptr && PEM_write_bio_X509(pem.get(), cert) == 1 &&
           nimbo::WholeFile(path).Replace(nimbo::BytesOf(pem.get()));
}

// Readable by its owner only from its first byte on.
bool WritePrivateKey(const std::string& path, EVP_PKEY* key) {
    const std::string pem = nimbo::PrivateKeyPem(key);
    return !pem.empty() && nimbo::WholeFile(path).Replace(pem, nimbo::WholeFile::Access::Private);
}

}  // namespace

CertificateFiles Certificates::FilesIn(const std::string& folder) {
    return {folder + "/ca.pem", folder + "/server.pem", folder + "/server-key.pem"};
}

bool Certificates::Ensure(const std::string& folder, CertificateFiles& files, std::string& error) {
    files = FilesIn(folder);
    std::error_code ignored;
    // Existing files are reused without any check of their contents. If even one is missing, all
    // three are made again with new keys.
    if (std::filesystem::exists(files.caFile, ignored) &&
        std::filesystem::exists(files.certFile, ignored) &&
        std::filesystem::exists(files.keyFile, ignored)) {
        return true;
    }
    KeyHandle caKey = MakeKey();
    KeyHandle serverKey = MakeKey();
    if (!caKey || !serverKey) {
        error = "cannot make the TLS keys";
        return false;
    }
    CertHandle ca = MakeCa(caKey.get());
    // The server certificate is attempted only after the CA succeeds, and both failures report the
    // same message.
    CertHandle cert = ca ? MakeServerCertificate(serverKey.get(), ca.get(), caKey.get()) : nullptr;
    if (!cert) {
        error = "cannot make the TLS certificates";
        return false;
    }
    // The server key is written with owner-only access; the two certificates are written as
    // ordinary PEM files.
    if (!WritePrivateKey(files.keyFile, serverKey.get()) ||
        !WriteCertificate(files.certFile, cert.get()) ||
        !WriteCertificate(files.caFile, ca.get())) {
        error = "cannot write the TLS files in " + folder;
        return false;
    }
    LogLine("made a new CA and server certificate in " + folder);
    return true;
}

}  // namespace orb
