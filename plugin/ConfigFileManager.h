// The plug-in's settings, read from "nimbo-config.ini" in the data folder: the address of every
// server and web site (with its scheme), the keys shared with the servers, the network time-outs,
// the CA file and the switch that lets an exchange fall back from HTTPS to HTTP.
//
// A missing file or key gives the default, which points at the reference server on loopback
// (https://127.0.0.1:8443 where a secret travels, http://127.0.0.1:8080 elsewhere) and keeps the
// system's own key values. A value that does not have its setting's form also gives the default,
// and is logged at level 2. One process-wide instance, loaded on first use; every accessor copies
// its value under a lock, so any thread may read while Load replaces the values.
//
// File layout (section, key, default):
//   [Servers]  AccountServer=https://127.0.0.1:8443       intf.php, secure requests
//              AccountServerPlain=http://127.0.0.1:8080   intf.php, requests made over plain HTTP
//              PasswordCheckServer=https://127.0.0.1:8443, PasswordCheckServerPlain=http://...:8080
//              DataServer=https://..:8443   BrowserWebSite=http://..:8080 (network test, Referer)
//              SyncServer1..SyncServer4=https://..:8443   TaskServer=https://..:8443
//              PushServer, NoticeServer, StatisticsServer, ProfileServer=http://..:8080
//              ReportServer=https://..:8443
//   [Sites]    AccountWebSite, UserCenterSite=https://127.0.0.1:8443   AppSite=http://..:8080
//              RestorePage=https://127.0.0.1:8443/recover/ MicroblogPage=http://..:8080/microblog/
//              AccountWebDomain=127.0.0.1   BrowserConfigPage=nimbo://settings/
//   [Keys]     ApplicationKey (10 lower-case hex digits), ReportKey (32 ASCII characters,
//              "lanternfishwebkey7788aabbccddeef"), UserCenterSalt (17 ASCII characters),
//              NoticeSigningKey (32 lower-case hex digits), PushDigestPrefix (ASCII),
//              LegacyCookieXorKey (3 ASCII characters), Base64Alphabet (64 distinct ASCII
//              characters, no '='; the standard one), PublisherKey (64 hex digits of the Ed25519
//              key module signatures are checked against, or empty for none; the build's own
//              signing key), SyncVtOffset (integer, 7), DefaultHeadPictures (the MD5 digests of
//              the account server's default head pictures, separated by commas)
//   [Network]  CaFile (empty: the system's store), AllowHttpFallback (0 or 1; 0),
//              ConnectTimeoutMs=20000, SendTimeoutMs=40000, ReceiveTimeoutMs=40000,
//              OpenUrlTimeoutMs=20000, ExchangeDeadlineMs=600000 (the longest any one
//              exchange may take, however its bytes trickle) (1 to 3,600,000)
//   [Login]    LogoutWaitMs=60000: how long a logout waits for the logout codes to be freed
//
// Server addresses are "http://" or "https://", a host with an optional port and an optional path
// prefix; they are given without a trailing '/', so a request joins them with "/" and its path.
// The page addresses (RestorePage, MicroblogPage) are whole URLs, kept as written.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

class ConfigFileManager {
public:
    enum class Server {
        AccountServer,
        AccountServerPlain,
        PasswordCheckServer,
        PasswordCheckServerPlain,
        DataServer,
        BrowserWebSite,
        SyncServer1,
        SyncServer2,
        SyncServer3,
        SyncServer4,
        TaskServer,
        PushServer,
        NoticeServer,
        StatisticsServer,
        ReportServer,
        ProfileServer,
        AccountWebSite,
        UserCenterSite,
        AppSite,
        RestorePage,
        MicroblogPage,
        Count
    };

    enum class SharedKey {
        ApplicationKey,
        ReportKey,
        UserCenterSalt,
        NoticeSigningKey,
        PushDigestPrefix,
        LegacyCookieXorKey,
        Base64Alphabet,
        PublisherKey,
        DefaultHeadPictures,
        Count
    };

    enum class Timeout { Connect, Send, Receive, OpenUrl, LogoutWait, ExchangeDeadline, Count };

    static constexpr const char16_t* kFileName = u"nimbo-config.ini";

    // The instance of the process, loaded from DefaultFile() on first use.
    static ConfigFileManager& Instance();
    // The data folder + "nimbo-config.ini".
    static std::u16string DefaultFile();

    // Loads file at once (a missing file gives every default).
    explicit ConfigFileManager(const std::u16string& file);
    ConfigFileManager(const ConfigFileManager&) = delete;
    ConfigFileManager& operator=(const ConfigFileManager&) = delete;

    // Reads file again and replaces every value.
    void Load(const std::u16string& file);

    std::u16string ServerAddress(Server server) const;
    // The four sync servers, in order.
    std::vector<std::u16string> SyncServers() const;
    // Keys are ASCII; they enter digests and ciphers as these bytes.
    std::string Key(SharedKey key) const;
    int TimeoutMs(Timeout timeout) const;
    int SyncVtOffset() const;
    std::u16string AccountWebDomain() const;
    std::u16string BrowserConfigPage() const;
    // Empty: verify peers against the system's certificate store.
    std::u16string CaFile() const;
    bool AllowHttpFallback() const;

private:
    struct Values {
        std::array<std::u16string, static_cast<size_t>(Server::Count)> servers;
        std::array<std::string, static_cast<size_t>(SharedKey::Count)> keys;
        std::array<int, static_cast<size_t>(Timeout::Count)> timeouts{};
        int syncVtOffset = 0;
        std::u16string accountWebDomain;
        std::u16string browserConfigPage;
        std::u16string caFile;
        bool allowHttpFallback = false;
    };

    static Values Read(const std::u16string& file);

    mutable std::mutex m_mutex;
    Values m_values;
};
