/*
 * Checks how the configuration reader turns an INI file into server addresses, shared keys,
 * timeouts and network flags. A missing file gives built-in values, a file overrides only the keys
 * it holds, and Load replaces everything read before. Invalid values, and plain HTTP addresses for
 * servers that carry secrets, fall back to the default and are written to the diagnostic log.
 * SetUp points the application-data variable at a fresh temporary folder, where both the config
 * file and the log live, so tests stay apart.
 */
#include "ConfigFileManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "NimboPublisherKey.h"
#include "TempDir.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace fs = std::filesystem;
using nimbo::test::ReadFileBytes;
using nimbo::test::TempDir;
using nimbo::test::WriteFileBytes;
using Server = ConfigFileManager::Server;
using SharedKey = ConfigFileManager::SharedKey;
using Timeout = ConfigFileManager::Timeout;

namespace {

class ConfigFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1); }

    // Overwrites the same file on each call, so a later call replaces the earlier text; returns
    // the path in the wide form the constructor and Load take.
    std::u16string WriteConfig(const std::string& text) {
        WriteFileBytes(File(), text);
        return nimbo::Utf8ToWide(File().string());
    }
    fs::path File() const { return m_appData.Path() / "nimbo-config.ini"; }
    // Reads the whole log file under the temporary folder, which the tests below check after
    // calling CDiagLog::Init.
    std::string DiagLogText() const {
        return ReadFileBytes(m_appData.Path() / "nimbo" / "apps" / "logs" / "DovezIduve30.log");
    }

    TempDir m_appData;
};

std::string Utf8(const std::u16string& text) {
    return nimbo::WideToUtf8(text);
}

}  // namespace

TEST_F(ConfigFileManagerTest, MissingFileGivesLoopbackAddressesAndTheBuiltInValues) {
    // The file is never written in this test, so every value is a built-in one.
    const ConfigFileManager config(nimbo::Utf8ToWide(File().string()));

    // Where a password, a digest or a cookie travels the default is HTTPS.
    for (Server server : {Server::AccountServer, Server::PasswordCheckServer, Server::DataServer,
                          Server::SyncServer1, Server::SyncServer4, Server::TaskServer,
                          Server::ReportServer, Server::AccountWebSite}) {
        // Servers where secrets travel default to the loopback HTTPS address; the other servers
        // default to loopback plain HTTP.
        EXPECT_EQ(Utf8(config.ServerAddress(server)), "https://127.0.0.1:8443")
            << static_cast<int>(server);
    }
    for (Server server : {Server::AccountServerPlain, Server::BrowserWebSite,
                          Server::StatisticsServer, Server::ProfileServer, Server::NoticeServer}) {
        EXPECT_EQ(Utf8(config.ServerAddress(server)), "http://127.0.0.1:8080")
            << static_cast<int>(server);
    }
    EXPECT_EQ(config.Key(SharedKey::ReportKey), "lanternfishwebkey7788aabbccddeef");
    // Only the lengths of these built-in keys are checked: 10, 17, 32 and 3.
    EXPECT_EQ(config.Key(SharedKey::ApplicationKey).size(), 10u);
    EXPECT_EQ(config.Key(SharedKey::UserCenterSalt).size(), 17u);
    EXPECT_EQ(config.Key(SharedKey::NoticeSigningKey).size(), 32u);
    EXPECT_EQ(config.Key(SharedKey::LegacyCookieXorKey).size(), 3u);
    // The built-in alphabet is the standard Base64 one.
    EXPECT_EQ(config.Key(SharedKey::Base64Alphabet),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_EQ(config.Key(SharedKey::PublisherKey), kNimboBuildPublisherKey);
    // Connect and open-URL default to 20000 ms, send and receive to 40000 ms; there is no CA file
    // and no HTTP fallback by default.
    EXPECT_EQ(config.TimeoutMs(Timeout::Connect), 20000);
    EXPECT_EQ(config.TimeoutMs(Timeout::Send), 40000);
    EXPECT_EQ(config.TimeoutMs(Timeout::Receive), 40000);
    EXPECT_EQ(config.TimeoutMs(Timeout::OpenUrl), 20000);
    EXPECT_TRUE(config.CaFile().empty());
    EXPECT_FALSE(config.AllowHttpFallback());
}

TEST_F(ConfigFileManagerTest, FileValuesOverrideTheDefaults) {
    // Section and key names match whatever their case, as "servers" and "statisticsserver" show;
    // quotes around a value are removed and its blanks kept.
    const ConfigFileManager config(WriteConfig(
        "[servers]\n"
        "statisticsserver = http://stats.example:9000/\n"
        "SyncServer1=https://a.example\nSyncServer2=https://b.example\n"
        "SyncServer3=https://c.example\nSyncServer4=https://d.example/prefix\n"
        "[Sites]\nRestorePage=https://web.example/recover/\nAccountWebDomain=.web.example\n"
        "[Keys]\nApplicationKey=0123456789\nUserCenterSalt=\" salt with blank!\"\n"
        "SyncVtOffset=-3\n"
        "[Network]\nCaFile=/tmp/ca.pem\nAllowHttpFallback=1\nReceiveTimeoutMs=150\n"));

    // An address whose path is only a slash loses it, while the restore page keeps its trailing
    // slash.
    EXPECT_EQ(Utf8(config.ServerAddress(Server::StatisticsServer)), "http://stats.example:9000");
    // The four SyncServerN keys come back in order.
    const std::vector<std::u16string> sync = config.SyncServers();
    ASSERT_EQ(sync.size(), 4u);
    EXPECT_EQ(Utf8(sync[0]), "https://a.example");
    EXPECT_EQ(Utf8(sync[3]), "https://d.example/prefix");
    EXPECT_EQ(Utf8(config.ServerAddress(Server::RestorePage)), "https://web.example/recover/");
    EXPECT_EQ(Utf8(config.AccountWebDomain()), ".web.example");
    EXPECT_EQ(config.Key(SharedKey::ApplicationKey), "0123456789");
    EXPECT_EQ(config.Key(SharedKey::UserCenterSalt), " salt with blank!");
    EXPECT_EQ(config.SyncVtOffset(), -3);
    EXPECT_EQ(Utf8(config.CaFile()), "/tmp/ca.pem");
    EXPECT_TRUE(config.AllowHttpFallback());
    EXPECT_EQ(config.TimeoutMs(Timeout::Receive), 150);
    // Keys absent from the file keep their defaults: send stays 40000 though receive was set.
    EXPECT_EQ(config.TimeoutMs(Timeout::Send), 40000);
}

TEST_F(ConfigFileManagerTest, LoadReplacesEveryValue) {
    ConfigFileManager config(WriteConfig("[Network]\nAllowHttpFallback=1\n"));
    ASSERT_TRUE(config.AllowHttpFallback());
    // Load on the same object drops the fallback flag because the new file lacks it, so nothing
    // carries over from the earlier file.
    config.Load(WriteConfig("[Servers]\nDataServer=https://data.example\n"));
    EXPECT_FALSE(config.AllowHttpFallback());
    EXPECT_EQ(Utf8(config.ServerAddress(Server::DataServer)), "https://data.example");
}

// An address where a secret travels speaks HTTPS unless falling back to HTTP is allowed.
TEST_F(ConfigFileManagerTest, APlainAddressForSecretsIsRefusedUnlessFallbackIsAllowed) {
    // Never written, so it gives the built-in values to compare against.
    const ConfigFileManager defaults(nimbo::Utf8ToWide((m_appData.Path() / "none.ini").string()));
    // Starts the diagnostic log before the checked file is loaded, so the refusal below is written
    // to it.
    CDiagLog::Init(2);
    const std::string plain =
        "[Servers]\nAccountServer=http://acct.example\n"
        "StatisticsServer=http://stats.example\n";
    const ConfigFileManager refused(WriteConfig(plain));
    // The plain account address is refused and the default kept, while the statistics address is
    // accepted as plain HTTP.
    EXPECT_EQ(refused.ServerAddress(Server::AccountServer),
              defaults.ServerAddress(Server::AccountServer));
    EXPECT_EQ(Utf8(refused.ServerAddress(Server::StatisticsServer)), "http://stats.example")
        << "no secret travels there";
    // The log line names the section, key and refused value.
    EXPECT_NE(DiagLogText().find("[Servers]AccountServer的地址“http://acct.example”不是HTTPS"),
              std::string::npos)
        << DiagLogText();

    // The fallback flag is honoured even though its section follows Servers in the file.
    const ConfigFileManager allowed(WriteConfig(plain + "[Network]\nAllowHttpFallback=1\n"));
    EXPECT_EQ(Utf8(allowed.ServerAddress(Server::AccountServer)), "http://acct.example");
}

// One malformed entry: the case's name, and the section, key and value written as the file's only
// line.
struct MalformedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigMalformedTest : public ConfigFileManagerTest,
                            public ::testing::WithParamInterface<MalformedCase> {};

// The bad key itself gives its default, and the other checked values confirm nothing else shifts.
TEST_P(ConfigMalformedTest, GivesTheDefaultAndLogsTheValue) {
    const MalformedCase& c = GetParam();
    const ConfigFileManager defaults(nimbo::Utf8ToWide((m_appData.Path() / "none.ini").string()));
    CDiagLog::Init(2);
    const ConfigFileManager config(
        WriteConfig(std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n"));

    EXPECT_EQ(config.ServerAddress(Server::AccountServer),
              defaults.ServerAddress(Server::AccountServer));
    EXPECT_EQ(config.ServerAddress(Server::StatisticsServer),
              defaults.ServerAddress(Server::StatisticsServer));
    EXPECT_EQ(config.Key(SharedKey::ApplicationKey), defaults.Key(SharedKey::ApplicationKey));
    EXPECT_EQ(config.Key(SharedKey::Base64Alphabet), defaults.Key(SharedKey::Base64Alphabet));
    EXPECT_EQ(config.TimeoutMs(Timeout::Connect), defaults.TimeoutMs(Timeout::Connect));
    EXPECT_EQ(config.AllowHttpFallback(), defaults.AllowHttpFallback());
    EXPECT_EQ(config.SyncVtOffset(), defaults.SyncVtOffset());

    // Built from the same section, key and value, so the log check fits every case.
    const std::string expected = std::string("ConfigFileManager::Load失败，[") + c.section + "]" +
                                 c.key + "的值“" + c.value + "”无效";
    EXPECT_NE(DiagLogText().find(expected), std::string::npos) << DiagLogText();
}

// Cases cover address shape (scheme, host, query), key length and case, repeated alphabet letters,
// timeouts that are zero, carry a unit or overflow, a flag given as a word and a non-numeric
// offset; each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigMalformedTest,
    ::testing::Values(
        MalformedCase{"AddressWithoutScheme", "Servers", "AccountServer", "127.0.0.1:8443"},
        MalformedCase{"AddressWithOtherScheme", "Servers", "AccountServer", "ftp://x.example"},
        MalformedCase{"AddressWithoutHost", "Servers", "StatisticsServer", "http:///q"},
        MalformedCase{"AddressWithQuery", "Servers", "StatisticsServer", "http://x.example/?a"},
        MalformedCase{"ApplicationKeyTooShort", "Keys", "ApplicationKey", "012345678"},
        MalformedCase{"ApplicationKeyUpperCase", "Keys", "ApplicationKey", "012345678A"},
        MalformedCase{"AlphabetWithRepeat", "Keys", "Base64Alphabet",
                      "AACDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
        MalformedCase{"TimeoutZero", "Network", "ConnectTimeoutMs", "0"},
        MalformedCase{"TimeoutWithUnit", "Network", "ConnectTimeoutMs", "20s"},
        MalformedCase{"TimeoutOutOfRange", "Network", "ConnectTimeoutMs", "99999999999"},
        MalformedCase{"FlagWord", "Network", "AllowHttpFallback", "yes"},
        MalformedCase{"OffsetNotANumber", "Keys", "SyncVtOffset", "7a"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });
