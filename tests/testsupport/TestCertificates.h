// A certificate authority made on the spot for TLS tests: its certificate as a PEM file to
// configure as the trusted CA, and server certificates it signs for the loopback host names.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "nimbo/CryptoContexts.h"

namespace nimbo::test {

class TestAuthority {
public:
    // A fresh CA called name; its certificate goes to folder/<name>-ca.pem.
    TestAuthority(const std::filesystem::path& folder, const std::string& name);

    bool Valid() const { return m_key && m_certificate; }
    std::string CaFile() const { return m_caFile.string(); }

    // A server certificate signed by this CA for subjectAltNames such as "IP:127.0.0.1" or
    // "DNS:localhost", written with its key to folder/<stem>.pem and folder/<stem>-key.pem.
    LoopbackTls Issue(const std::string& stem, const std::string& subjectAltNames) const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_caFile;
    nimbo::Pkey m_key;
    nimbo::Certificate m_certificate;
};

}  // namespace nimbo::test
