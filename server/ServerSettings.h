// The server's own settings, kept in "orb-server.ini" in its data folder: the keys it shares with
// the plug-in (defaults: the system's values, the same the plug-in assumes) and how long a
// session lives. The file is written with the defaults at first start, readable by its owner only
// since it holds keys. A plain value; loading is pure file work, any thread.
//
//   [Keys]      ApplicationKey (10 lower-case hex digits), ReportKey (32 ASCII characters),
//               UserCenterSalt (17 ASCII characters), NoticeSigningKey (32 lower-case hex
//               digits), PushDigestPrefix (ASCII), SyncVtOffset (integer)
//   [Sessions]  LifetimeSeconds (1 to 315360000; 2592000, thirty days)
//   [Limits]    per client address, 0 for no limit: LoginsPerMinute (30), RegistrationsPerHour
//               (20), ReportsPerMinute (20); ReportMaxBytes (262144), the largest report body
//   [Network]   RequestHeadSeconds (1 to 3600; 20): the time a client has to send a request's
//               head (after the wait between kept-alive requests, or the TLS handshake);
//               RequestBodyBytesPerSecond (1 to 1073741824; 16384): the slowest a body may come,
//               on top of RequestHeadSeconds; ConnectionsPerAddress (0 to 100000, 0 for no limit;
//               64): the most connections one client address keeps open at once;
//               ConnectionThreads (0 to 100000; 0: 64 per processor, at least 256): the most
//               connections each of HTTP and HTTPS serves at once;
//               AllowSecretsOverHttp (0 or 1; 0): whether logins, registrations, cookie checks,
//               logouts, account keys and the backup pages are served over plain HTTP
//   [Backup]    Categories (category numbers from 0 to 9999, separated by commas; 1,2,3,4,5,100,
//               those the plug-in and the notification program back up): the only ones stored;
//               QuotaBytes (1 to 1099511627776; 104857600): the most bytes of kept uploads of one
//               account, all categories and versions together
//
// Section and key names compare without case; a value may stand in double quotes (which keep
// blanks at its ends); lines starting with ";" or "#" are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orb {

struct ServerSettings {
    static constexpr const char* kFileName = "orb-server.ini";
    static constexpr int64_t kLongestLifetimeSeconds = 315360000;  // ten years

    std::string applicationKey = "5d1f0a3c9e";
    std::string reportKey = "lanternfishwebkey7788aabbccddeef";
    std::string userCenterSalt = "Kq7uXc2Lm9Pz4Rt8W";
    std::string noticeSigningKey = "8c3e5a71f09b4d26a1e7c5b3d9f20486";
    std::string pushDigestPrefix = "OrbLoginPush2012";
    int syncVtOffset = 7;
    int64_t sessionLifetimeSeconds = 30 * 24 * 3600;
    int64_t loginsPerMinute = 30;
    int64_t registrationsPerHour = 20;
    int64_t reportsPerMinute = 20;
    int64_t reportMaxBytes = 256 * 1024;
    int64_t requestHeadSeconds = 20;
    int64_t requestBodyBytesPerSecond = 16 * 1024;
    int64_t connectionsPerAddress = 64;
    int64_t connectionThreads = 0;
    bool allowSecretsOverHttp = false;
    std::vector<int> syncCategories = {1, 2, 3, 4, 5, 100};
    int64_t syncQuotaBytes = 100 * 1024 * 1024;

    // Reads folder/orb-server.ini, first writing it with the defaults when it is missing. A key
    // the file lacks keeps its default. False, with the reason in error, when the file cannot be
    // read or written or a value does not have its setting's form.
    static bool Load(const std::string& folder, ServerSettings& settings, std::string& error);
    // The same with the settings file named by its path (the folder's file is folder/kFileName).
    static bool LoadFile(const std::string& path, ServerSettings& settings, std::string& error);
    // Reads settings from INI text over the defaults; false with the reason in error.
    static bool Parse(const std::string& text, ServerSettings& settings, std::string& error);
    // The INI text of these settings.
    std::string Text() const;
};

}  // namespace orb
