// Writes the nimbo-config.ini that points a plug-in at this server: every server and site address
// the plug-in has, at this server's host and bound ports (HTTPS where the plug-in expects it), the
// server's CA file and the keys the server shares with the plug-in from the server's settings.
// The keys only the plug-in uses are left to its own defaults. Any thread.
#pragma once

#include <set>
#include <string>

#include "ServerSettings.h"

namespace orb {

struct ClientEndpoints {
    std::string host;  // as clients reach it, e.g. "127.0.0.1"
    int httpPort = 0;
    int httpsPort = 0;
    std::string caFile;  // absolute path
    // The servers (by their names in the configuration) that are to refuse connections: their
    // addresses name this port instead.
    std::set<std::string> refusedServers;
    int refusingPort = 0;
};

class ClientConfig {
public:
    // The whole INI text.
    static std::string Build(const ClientEndpoints& endpoints, const ServerSettings& settings);
    // Writes Build()'s text to path (replacing the file as a whole, readable by its owner only);
    // false on failure.
    static bool Write(const std::string& path, const ClientEndpoints& endpoints,
                      const ServerSettings& settings);
};

}  // namespace orb
