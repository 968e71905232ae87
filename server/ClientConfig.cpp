#include "ClientConfig.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "ConfigFileManager.h"
#include "PrivateFile.h"
#include "nimbo/Strings.h"

namespace orb {

namespace {

using Server = ConfigFileManager::Server;
using SharedKey = ConfigFileManager::SharedKey;

// A path that can never name a file, so the plug-in's configuration yields its defaults.
constexpr const char16_t* kNoFile = u"/dev/null/nimbo-config.ini";

constexpr std::pair<const char*, Server> kServers[] = {
    {"AccountServer", Server::AccountServer},
    {"AccountServerPlain", Server::AccountServerPlain},
    {"PasswordCheckServer", Server::PasswordCheckServer},
    {"PasswordCheckServerPlain", Server::PasswordCheckServerPlain},
    {"DataServer", Server::DataServer},
    {"BrowserWebSite", Server::BrowserWebSite},
    {"SyncServer1", Server::SyncServer1},
    {"SyncServer2", Server::SyncServer2},
    {"SyncServer3", Server::SyncServer3},
    {"SyncServer4", Server::SyncServer4},
    {"TaskServer", Server::TaskServer},
    {"PushServer", Server::PushServer},
    {"NoticeServer", Server::NoticeServer},
    {"StatisticsServer", Server::StatisticsServer},
    {"ReportServer", Server::ReportServer},
    {"ProfileServer", Server::ProfileServer},
};

constexpr std::pair<const char*, Server> kSites[] = {
    {"AccountWebSite", Server::AccountWebSite},
    {"UserCenterSite", Server::UserCenterSite},
    {"AppSite", Server::AppSite},
    {"RestorePage", Server::RestorePage},
    {"MicroblogPage", Server::MicroblogPage},
};

// The keys the server shares with the plug-in come from the server's settings.
const std::pair<const char*, std::string ServerSettings::*> kSharedKeys[] = {
    {"ApplicationKey", &ServerSettings::applicationKey},
    {"ReportKey", &ServerSettings::reportKey},
    {"UserCenterSalt", &ServerSettings::userCenterSalt},
    {"NoticeSigningKey", &ServerSettings::noticeSigningKey},
    {"PushDigestPrefix", &ServerSettings::pushDigestPrefix},
};

// The keys only the plug-in uses keep the plug-in's defaults.
constexpr std::pair<const char*, SharedKey> kClientKeys[] = {
    {"LegacyCookieXorKey", SharedKey::LegacyCookieXorKey},
    {"Base64Alphabet", SharedKey::Base64Alphabet},
    {"PublisherKey", SharedKey::PublisherKey},
};

// Quotes a key whose blanks at either end would otherwise be lost.
std::string Quoted(const std::string& value) {
    const bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.back() == ' ');
    return blankAtEnd ? "\"" + value + "\"" : value;
}

// "scheme://host[:port]rest" becomes "scheme://<our host>:<our port for the scheme>rest".
std::string Relocate(const std::string& address, const ClientEndpoints& endpoints) {
    const bool secure = address.rfind("https://", 0) == 0;
    const size_t hostStart = address.find("://");
    if (hostStart == std::string::npos)
        return address;
    const size_t rest = address.find('/', hostStart + 3);
    const std::string tail = rest == std::string::npos ? std::string() : address.substr(rest);
    return (secure ? "https://" : "http://") + endpoints.host + ":" +
           std::to_string(secure ? endpoints.httpsPort : endpoints.httpPort) + tail;
}

void AppendAddresses(std::string& text, const char* section,
                     const std::pair<const char*, Server>* begin,
                     const std::pair<const char*, Server>* end, const ConfigFileManager& defaults,
                     const ClientEndpoints& endpoints) {
    text += std::string("[") + section + "]\n";
    for (auto it = begin; it != end; ++it)
        text += std::string(it->first) + "=" +
                Relocate(nimbo::WideToUtf8(defaults.ServerAddress(it->second)), endpoints) + "\n";
}

}  // namespace

std::string ClientConfig::Build(const ClientEndpoints& endpoints, const ServerSettings& settings) {
    const ConfigFileManager defaults(kNoFile);
    std::string text;
    AppendAddresses(text, "Servers", std::begin(kServers), std::end(kServers), defaults, endpoints);
    AppendAddresses(text, "Sites", std::begin(kSites), std::end(kSites), defaults, endpoints);
    text += "AccountWebDomain=" + endpoints.host + "\n";
    text += "BrowserConfigPage=" + nimbo::WideToUtf8(defaults.BrowserConfigPage()) + "\n";
    text += "[Keys]\n";
    for (const auto& [name, member] : kSharedKeys)
        text += std::string(name) + "=" + Quoted(settings.*member) + "\n";
    for (const auto& [name, key] : kClientKeys)
        text += std::string(name) + "=" + Quoted(defaults.Key(key)) + "\n";
    text += "SyncVtOffset=" + std::to_string(settings.syncVtOffset) + "\n";
    text += "[Network]\nCaFile=" + endpoints.caFile + "\nAllowHttpFallback=0\n";
    return text;
}

bool ClientConfig::Write(const std::string& path, const ClientEndpoints& endpoints,
                         const ServerSettings& settings) {
    const std::string text = Build(endpoints, settings);
    const std::string temporary = path + ".tmp";
    // The file holds the shared keys: readable by its owner only from its first byte on.
    std::remove(temporary.c_str());
    if (!WritePrivateFile(temporary, text)) {
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::remove(temporary.c_str());
    return !error;
}

}  // namespace orb
