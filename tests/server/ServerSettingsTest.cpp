// orb-server.ini: the server's keys and session lifetime, written with the system's values at
// first start, read back with overrides, and refused when a value has not its form.
#include "ServerSettings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigFileManager.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/Strings.h"

namespace {

using orb::ServerSettings;

// A ConfigFileManager path under /dev/null cannot name a real file, so the plug-in side holds only
// its built-in values.
TEST(ServerSettings, DefaultsAreTheKeysThePlugInAssumes) {
    const ConfigFileManager plugIn(u"/dev/null/nimbo-config.ini");
    using Key = ConfigFileManager::SharedKey;
    const ServerSettings defaults;
    EXPECT_EQ(defaults.applicationKey, plugIn.Key(Key::ApplicationKey));
    EXPECT_EQ(defaults.reportKey, plugIn.Key(Key::ReportKey));
    EXPECT_EQ(defaults.userCenterSalt, plugIn.Key(Key::UserCenterSalt));
    EXPECT_EQ(defaults.noticeSigningKey, plugIn.Key(Key::NoticeSigningKey));
    EXPECT_EQ(defaults.pushDigestPrefix, plugIn.Key(Key::PushDigestPrefix));
    EXPECT_EQ(defaults.syncVtOffset, plugIn.SyncVtOffset());
    // Thirty days: 30 * 24 * 3600 = 2,592,000 seconds.
    EXPECT_EQ(defaults.sessionLifetimeSeconds, 30 * 24 * 3600);
}

TEST(ServerSettings, ReadsOverridesOverTheDefaults) {
    // Covers ";" and "#" comments, CR LF endings, section and key names in any case, blanks around
    // "=", quotes that keep blanks at the ends, an unknown key that is skipped, and a
    // LifetimeSeconds under [Other] that is not read, since keys only count in their own section.
    const std::string text =
        "; comment\n"
        "[keys]\r\n"
        "applicationkey = 0123456789\r\n"
        "ReportKey=\" report key with blanks at ends \"\n"
        "UnknownKey=anything\n"
        "# another comment\n"
        "[Sessions]\n"
        "LifetimeSeconds=60\n"
        "[Limits]\n"
        "LoginsPerMinute=0\n"
        "ReportMaxBytes=1024\n"
        "[Backup]\n"
        "Categories = 2, 100,4\n"
        "QuotaBytes=4096\n"
        "[Network]\n"
        "AllowSecretsOverHttp=1\n"
        "ConnectionsPerAddress=0\n"
        "[Other]\n"
        "LifetimeSeconds=not read here\n";
    ServerSettings settings;
    std::string error;
    ASSERT_TRUE(ServerSettings::Parse(text, settings, error)) << error;
    EXPECT_EQ(settings.applicationKey, "0123456789");
    EXPECT_EQ(settings.reportKey, " report key with blanks at ends ");
    EXPECT_EQ(settings.sessionLifetimeSeconds, 60);
    // Zero is a valid limit here and for ConnectionsPerAddress; -1 is refused in the next test.
    EXPECT_EQ(settings.loginsPerMinute, 0);
    EXPECT_EQ(settings.reportMaxBytes, 1024);
    EXPECT_EQ(settings.registrationsPerHour, ServerSettings().registrationsPerHour);
    EXPECT_TRUE(settings.allowSecretsOverHttp);
    EXPECT_EQ(settings.userCenterSalt, ServerSettings().userCenterSalt);
    // Categories keep the order given, not a sorted one, and blanks after commas are dropped.
    EXPECT_EQ(settings.syncCategories, (std::vector<int>{2, 100, 4}));
    EXPECT_EQ(settings.syncQuotaBytes, 4096);
    EXPECT_EQ(settings.connectionsPerAddress, 0);

    // Text() must write a form that Parse reads back, including quotes around the report key's
    // outer blanks.
    ServerSettings again;
    ASSERT_TRUE(ServerSettings::Parse(settings.Text(), again, error)) << error;
    EXPECT_EQ(again.reportKey, settings.reportKey);
    EXPECT_EQ(again.applicationKey, settings.applicationKey);
    EXPECT_EQ(again.loginsPerMinute, 0);
    EXPECT_EQ(again.reportMaxBytes, 1024);
    EXPECT_TRUE(again.allowSecretsOverHttp);
    // Secrets over HTTP stay off unless the file turns them on.
    EXPECT_FALSE(ServerSettings().allowSecretsOverHttp);
    EXPECT_EQ(again.syncCategories, settings.syncCategories);
    EXPECT_EQ(again.syncQuotaBytes, 4096);
    EXPECT_EQ(again.connectionsPerAddress, 0);
}

TEST(ServerSettings, RefusesValuesWithoutTheirForm) {
    struct Case {
        std::string text;
        std::string errorMentions;
    };
    // ApplicationKey takes ten lowercase hex digits (eleven or uppercase fail), NoticeSigningKey
    // refuses 31 digits, LifetimeSeconds must be a plain integer from 1 to 315360000,
    // ReportMaxBytes refuses 8, and a Categories list may not be empty, have an empty entry, hold
    // 10000 or hold a word; syntax errors name their line counted from 1.
    const Case cases[] = {
        {"[Keys]\nApplicationKey=0123456789A\n", "ApplicationKey"},
        {"[Keys]\nApplicationKey=ABCDEF0123\n", "ApplicationKey"},
        {"[Keys]\nReportKey=short\n", "ReportKey"},
        {"[Keys]\nNoticeSigningKey=8c3e5a71f09b4d26a1e7c5b3d9f2048\n", "NoticeSigningKey"},
        {"[Keys]\nPushDigestPrefix=\n", "PushDigestPrefix"},
        {"[Keys]\nSyncVtOffset=seven\n", "SyncVtOffset"},
        {"[Sessions]\nLifetimeSeconds=0\n", "LifetimeSeconds"},
        {"[Sessions]\nLifetimeSeconds=315360001\n", "LifetimeSeconds"},
        {"[Sessions]\nLifetimeSeconds=1e3\n", "LifetimeSeconds"},
        {"[Limits]\nLoginsPerMinute=-1\n", "LoginsPerMinute"},
        {"[Limits]\nReportMaxBytes=8\n", "ReportMaxBytes"},
        {"[Network]\nAllowSecretsOverHttp=yes\n", "AllowSecretsOverHttp"},
        {"[Network]\nConnectionsPerAddress=-1\n", "ConnectionsPerAddress"},
        {"[Backup]\nQuotaBytes=0\n", "QuotaBytes"},
        {"[Backup]\nCategories=\n", "Categories"},
        {"[Backup]\nCategories=2,,4\n", "Categories"},
        {"[Backup]\nCategories=2,10000\n", "Categories"},
        {"[Backup]\nCategories=favorites\n", "Categories"},
        {"[Keys\n", "line 1"},
        {"[Keys]\nno equals sign\n", "line 2"},
    };
    for (const Case& c : cases) {
        ServerSettings settings;
        std::string error;
        EXPECT_FALSE(ServerSettings::Parse(c.text, settings, error)) << c.text;
        EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
    }
}

TEST(ServerSettings, FirstLoadWritesThePrivateFileOfDefaults) {
    nimbo::test::TempDir dir;
    ServerSettings settings;
    // Clearing the key shows that Load fills the defaults in, since the caller's value does not
    // survive.
    settings.reportKey.clear();
    std::string error;
    ASSERT_TRUE(ServerSettings::Load(dir.Str(), settings, error)) << error;
    EXPECT_EQ(settings.reportKey, ServerSettings().reportKey);
    const std::filesystem::path file = dir.Path() / ServerSettings::kFileName;
    // The first load writes exactly the default text, readable and writable by the owner alone.
    EXPECT_EQ(nimbo::test::ReadFileBytes(file), ServerSettings().Text());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    nimbo::test::WriteFileBytes(file, "[Keys]\nApplicationKey=abcdefabcd\n");
    ASSERT_TRUE(ServerSettings::Load(dir.Str(), settings, error)) << error;
    EXPECT_EQ(settings.applicationKey, "abcdefabcd");
    // A file that fails to parse makes Load return false and leaves the earlier value in place.
    nimbo::test::WriteFileBytes(file, "[Keys]\nApplicationKey=bad\n");
    EXPECT_FALSE(ServerSettings::Load(dir.Str(), settings, error));
    EXPECT_EQ(settings.applicationKey, "abcdefabcd");
}

TEST(ServerSettings, HandsItsKeysToTheClientAndRefusesToServeWithABadFile) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "server settings");
    nimbo::test::TempDir dir;
    const std::filesystem::path data = dir.Path() / "data";
    std::filesystem::create_directories(data);
    nimbo::test::WriteFileBytes(data / ServerSettings::kFileName,
                                "[Keys]\nApplicationKey=abcdefabcd\n"
                                "ReportKey=0123456789abcdef0123456789abcdef\nSyncVtOffset=-3\n");
    const std::string configFile = (dir.Path() / "nimbo-config.ini").string();
    {
        // With --client-config the server writes the plug-in's config file from its own settings
        // as it starts.
        orb::test::ServerProcess server(data.string(), {"--client-config", configFile});
        ASSERT_TRUE(server.Running());
        EXPECT_EQ(server.Stop(), 0);
    }
    const ConfigFileManager written(nimbo::Utf8ToWide(configFile));
    const ConfigFileManager defaults(u"/dev/null/nimbo-config.ini");
    using Key = ConfigFileManager::SharedKey;
    EXPECT_EQ(written.Key(Key::ApplicationKey), "abcdefabcd");
    EXPECT_EQ(written.Key(Key::ReportKey), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(written.SyncVtOffset(), -3);
    // Keys the server file does not set come out as the plug-in's built-in values.
    for (const Key key :
         {Key::UserCenterSalt, Key::Base64Alphabet, Key::PublisherKey, Key::LegacyCookieXorKey})
        EXPECT_EQ(written.Key(key), defaults.Key(key)) << static_cast<int>(key);

    // A bad file makes the server exit with status 1 and name the key on stderr.
    nimbo::test::WriteFileBytes(data / ServerSettings::kFileName, "[Keys]\nReportKey=short\n");
    const orb::test::CommandResult refused = orb::test::RunServerCommand(
        {"--data", data.string(), "--http-port", "0", "--https-port", "0"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("ReportKey"), std::string::npos) << refused.err;
}

}  // namespace
