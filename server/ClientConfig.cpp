#include "ClientConfig.h"

#include <utility>

#include "nimbo/WholeFile.h"

namespace orb {

namespace {

// Every address the plug-in has, as this server serves it: whether it is reached over HTTPS, and
// the path after the host.
struct Endpoint {
    const char* name;
    bool secure;
    const char* path;
};

constexpr Endpoint kServers[] = {
    {"AccountServer", true, ""},       {"AccountServerPlain", false, ""},
    {"PasswordCheckServer", true, ""}, {"PasswordCheckServerPlain", false, ""},
    {"DataServer", true, ""},          {"BrowserWebSite", false, ""},
    {"SyncServer1", true, ""},         {"SyncServer2", true, ""},
    {"SyncServer3", true, ""},         {"SyncServer4", true, ""},
    {"TaskServer", true, ""},          {"PushServer", false, ""},
    {"NoticeServer", false, ""},       {"StatisticsServer", false, ""},
    {"ReportServer", true, ""},        {"ProfileServer", false, ""},
};

constexpr Endpoint kSites[] = {
    {"AccountWebSite", true, ""},
    {"UserCenterSite", true, ""},
    {"AppSite", false, ""},
    {"RestorePage", true, "/recover/"},
    {"MicroblogPage", false, "/microblog/"},
};

// The keys the server shares with the plug-in come from the server's settings; the plug-in keeps
// its own defaults of the keys only it uses.
const std::pair<const char*, std::string ServerSettings::*> kSharedKeys[] = {
    {"ApplicationKey", &ServerSettings::applicationKey},
    {"ReportKey", &ServerSettings::reportKey},
    {"UserCenterSalt", &ServerSettings::userCenterSalt},
    {"NoticeSigningKey", &ServerSettings::noticeSigningKey},
    {"PushDigestPrefix", &ServerSettings::pushDigestPrefix},
};

// Quotes a key whose blanks at either end would otherwise be lost.
std::string Quoted(const std::string& value) {
    const bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.back() == ' ');
    return blankAtEnd ? "\"" + value + "\"" : value;
}

// The endpoint on this server's host and port for its scheme, or on the refusing port for a
// server that is to refuse connections.
std::string Address(const Endpoint& endpoint, const ClientEndpoints& endpoints) {
    const int port = endpoints.refusedServers.contains(endpoint.name)
                         ? endpoints.refusingPort
                         : (endpoint.secure ? endpoints.httpsPort : endpoints.httpPort);
    return (endpoint.secure ? "https://" : "http://") + endpoints.host + ":" +
           std::to_string(port) + endpoint.path;
}

template <size_t N>
void AppendAddresses(std::string& text, const Endpoint (&table)[N],
                     const ClientEndpoints& endpoints) {
    for (const Endpoint& endpoint : table) {
        text += std::string(endpoint.name) + "=" + Address(endpoint, endpoints) + "\n";
    }
}

}  // namespace

std::string ClientConfig::Build(const ClientEndpoints& endpoints, const ServerSettings& settings) {
    std::string text = "[Servers]\n";
    AppendAddresses(text, kServers, endpoints);
    text += "[Sites]\n";
    AppendAddresses(text, kSites, endpoints);
    text += "AccountWebDomain=" + endpoints.host + "\n";
    text += "[Keys]\n";
    for (const auto& [name, member] : kSharedKeys) {
        text += std::string(name) + "=" + Quoted(settings.*member) + "\n";
    }
    text += "SyncVtOffset=" + std::to_string(settings.syncVtOffset) + "\n";
    text += "[Network]\nCaFile=" + endpoints.caFile + "\nAllowHttpFallback=0\n";
    return text;
}

bool ClientConfig::Write(const std::string& path, const ClientEndpoints& endpoints,
                         const ServerSettings& settings) {
    const std::string text = Build(endpoints, settings);
    // The file holds the shared keys: readable by its owner only from its first byte on.
    return nimbo::WholeFile(path).Replace(text, nimbo::WholeFile::Access::Private);
}

}  // namespace orb
