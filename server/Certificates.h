// The server's TLS identity: a self-signed CA and a server certificate for 127.0.0.1 and
// localhost signed by it, made at first start in the data folder and reused afterwards. The CA's
// private key is never written: it lives only while the pair is made. Any thread.
#pragma once

#include <string>

namespace orb {

struct CertificateFiles {
    std::string caFile;    // the CA certificate clients trust
    std::string certFile;  // the server certificate
    std::string keyFile;   // the server's private key (mode 0600)
};

class Certificates {
public:
    static CertificateFiles FilesIn(const std::string& folder);
    // Makes the files when any is missing; false with the reason in error on failure.
    static bool Ensure(const std::string& folder, CertificateFiles& files, std::string& error);
};

}  // namespace orb
