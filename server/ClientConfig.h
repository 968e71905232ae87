// Writes the nimbo-config.ini that points a plug-in at this server: every server and site address
// of the plug-in's defaults, moved to this server's host and bound ports with the scheme kept, the
// server's CA file, and the plug-in's default keys (taken from its own configuration code, so the
// two never differ). Any thread.
#pragma once

#include <string>

namespace orb {

struct ClientEndpoints {
    std::string host;  // as clients reach it, e.g. "127.0.0.1"
    int httpPort = 0;
    int httpsPort = 0;
    std::string caFile;  // absolute path
};

class ClientConfig {
public:
    // The whole INI text.
    static std::string Build(const ClientEndpoints& endpoints);
    // Writes Build()'s text to path (replacing the file as a whole); false on failure.
    static bool Write(const std::string& path, const ClientEndpoints& endpoints);
    // The plug-in's default application key, which signs the account requests.
    static std::string DefaultApplicationKey();
    // The plug-in's default key of the network-anomaly reports.
    static std::string DefaultReportKey();
};

}  // namespace orb
