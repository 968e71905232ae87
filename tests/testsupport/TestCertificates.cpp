/*
 * Builds a throwaway certificate authority with OpenSSL and issues server certificates from it,
 * writing each certificate and key as PEM files into a folder. The authority and each issued
 * certificate get a fresh P-256 key. MakeCertificate fills in the common fields and the subject
 * key identifier; callers add their own extensions and sign last, since any later change would
 * void the signature. TestAuthority keeps its key and certificate in memory for Issue.
 */
#include "TestCertificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>

namespace nimbo::test {

namespace {

struct FileDeleter {
    void operator()(FILE* file) const { std::fclose(file); }
};
struct ExtensionDeleter {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};

using KeyPtr = nimbo::Pkey;
using CertificatePtr = nimbo::Certificate;

KeyPtr MakeKey() {
    // Null when key generation fails; callers check.
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // With no configuration database, values such as "hash" or "keyid:always" are resolved only
    // from the issuer and subject set here.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtensionDeleter> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// A certificate for key named commonName, issued by issuer (itself when null), valid from an hour
// ago for a day.
CertificatePtr MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
    // Shared by every certificate made in the process, so serials do not repeat across authorities
    // or threads.
    static std::atomic<long> serial{1};
    CertificatePtr certificate(X509_new());
    // The version is zero-based: 2 means X.509 v3, the version that carries extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    X509* const signer = issuer != nullptr ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    // Computed from the public key set above; Issue's authority key identifier copies the issuer's
    // value.
    AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    return certificate;
}

bool WritePem(const std::filesystem::path& path, X509* certificate, EVP_PKEY* key) {
    // Mode "w" truncates an existing file.
    std::unique_ptr<FILE, FileDeleter> file(std::fopen(path.c_str(), "w"));
    if (!file) {
        return false;
    }
    return certificate != nullptr
               ? PEM_write_X509(file.get(), certificate) == 1
               : PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

TestAuthority::TestAuthority(const std::filesystem::path& folder, const std::string& name)
    : m_folder(folder), m_caFile(folder / (name + "-ca.pem")), m_key(MakeKey()) {
    if (!m_key) {
        return;
    }
    CertificatePtr certificate = MakeCertificate(m_key.get(), name + " Test CA", nullptr);
    // Each step runs only if the one before succeeded; m_certificate is set only once the CA file
    // is written.
    if (AddExtension(certificate.get(), certificate.get(), NID_basic_constraints,
                     "critical,CA:TRUE") &&
        AddExtension(certificate.get(), certificate.get(), NID_key_usage,
                     "critical,keyCertSign,cRLSign") &&
        X509_sign(certificate.get(), m_key.get(), EVP_sha256()) > 0 &&
        WritePem(m_caFile, certificate.get(), nullptr)) {
        m_certificate = std::move(certificate);
    }
}

LoopbackTls TestAuthority::Issue(const std::string& stem,
                                 const std::string& subjectAltNames) const {
    // The paths are returned even when issuing fails, in which case the files may be absent.
    LoopbackTls files{(m_folder / (stem + ".pem")).string(),
                      (m_folder / (stem + "-key.pem")).string()};
    KeyPtr key = MakeKey();
    if (!Valid() || !key) {
        return files;
    }
    CertificatePtr certificate = MakeCertificate(key.get(), stem, m_certificate.get());
    if (AddExtension(certificate.get(), m_certificate.get(), NID_basic_constraints, "CA:FALSE") &&
        AddExtension(certificate.get(), m_certificate.get(), NID_authority_key_identifier,
                     "keyid:always") &&
        AddExtension(certificate.get(), m_certificate.get(), NID_ext_key_usage, "serverAuth") &&
        AddExtension(certificate.get(), m_certificate.get(), NID_subject_alt_name,
                     subjectAltNames.c_str()) &&
        X509_sign(certificate.get(), m_key.get(), EVP_sha256()) > 0) {
        WritePem(files.certFile, certificate.get(), nullptr);
        WritePem(files.keyFile, nullptr, key.get());
    }
    return files;
}

}  // namespace nimbo::test
