// Network-anomaly reports arriving at hc.php: decrypted with the report key and kept.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <json/json.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "Database.h"
#include "ServerProcess.h"
#include "ServerSettings.h"
#include "TempDir.h"
#include "Watchdog.h"

namespace {

// What a plug-in sends: zero fill to a whole block, AES-128-ECB under the key's first 16 bytes,
// Base64.
std::string EncryptReport(std::string text, const std::string& key) {
    // Rounds the length up to a whole number of 16-byte blocks with zero bytes: "x" becomes 16
    // bytes, "exactly sixteen!" stays 16 with no extra block, and an empty text stays empty
    // because (0 + 15) / 16 * 16 is 0.
    text.resize((text.size() + 15) / 16 * 16, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // One spare block of room, which EVP_EncryptUpdate may need in general; with padding off and
    // whole blocks it writes exactly text.size() bytes.
    std::string cipher(text.size() + 16, '\0');
    int length = 0;
    // AES-128 reads 16 key bytes, and ECB takes no IV, hence the null last argument.
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    // Padding is off because the text is already block-aligned, so EVP_EncryptUpdate gives all the
    // output and no EVP_EncryptFinal_ex call is made.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipher.data()), &length,
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_CIPHER_CTX_free(context);
    // Trims the spare block to the bytes actually written.
    cipher.resize(static_cast<size_t>(length));
    // Base64 needs 4 characters per 3 bytes rounded up, plus one for the NUL that EVP_EncodeBlock
    // writes; 16 cipher bytes give 4 * 6 + 1 = 25.
    std::string base64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
    // Resizing to the returned count drops that NUL, so "x" gives a 24-character body.
    base64.resize(static_cast<size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(base64.data()),
        reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()))));
    return base64;
}

// curl posts the body as "application/x-www-form-urlencoded", as the plug-in does.
long PostReport(int port, const std::string& body) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // The path ends in an empty query, the form the first report below shows.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/hc.php?";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // "*" bypasses any proxy from the environment for this loopback request.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    // An explicit size keeps curl from measuring the body with strlen, and lets an empty body go
    // out with zero length.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // Discards the answer body, which curl would otherwise print to stdout; the unary + turns the
    // captureless lambda into the plain function pointer that the variadic curl_easy_setopt needs.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    // Stays 0 when the transfer fails (refused connection, timeout), so no expected status can
    // match by accident.
    long status = 0;
    if (curl_easy_perform(curl.get()) == CURLE_OK)
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

TEST(ReportServer, KeepsTheDecryptedTextOfEachReportAndRefusesOthers) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "reports");
    nimbo::test::TempDir dir;
    orb::test::ServerProcess server(dir.Str());
    ASSERT_TRUE(server.Running());
    // No settings file is written, so the server starts with the defaults, whose report key a
    // default-constructed ServerSettings also holds.
    const std::string key = orb::ServerSettings().reportKey;
    const std::string reports[] = {
        "http://127.0.0.1/hc.php??m=mid&mn=LoginEnro_AuthLogin&v=3.1.0.12&qt=Q%3D1%0D%0AT%3D2"
        "&zid=7&n=\xE7\x94\xA8\xE6\x88\xB7\r\nGET /intf.php HTTP/1.1",
        "exactly sixteen!",
        "x",
    };
    for (const std::string& report : reports)
        EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport(report, key)), 200);
    EXPECT_EQ(PostReport(server.HttpPort(), "not base64!"), 400);
    EXPECT_EQ(PostReport(server.HttpPort(), ""), 400);
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport("other key", "0123456789abcdef")), 400);
    // The server is stopped before the store is opened here; its exit status must be 0.
    EXPECT_EQ(server.Stop(), 0);

    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str()));
    // Only the three accepted texts, in the order they were posted.
    EXPECT_EQ(db.Reports(), std::vector<std::string>(std::begin(reports), std::end(reports)));
}

// Hostile bodies get a plain refusal and nothing is kept; what `reports` prints stays JSON, even
// for a text that an older version kept without checking it.
TEST(ReportServer, RefusesHostileReportsAndPrintsJsonThatParses) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "hostile reports");
    nimbo::test::TempDir dir;
    orb::test::ServerProcess server(dir.Str());
    ASSERT_TRUE(server.Running());
    const std::string key = orb::ServerSettings().reportKey;
    // The first two bodies are Base64 made of padding alone or too short to decode; the rest
    // decrypt to texts that break UTF-8 in the ways their words name.
    const std::string hostile[] = {
        "====",
        "A===",
        EncryptReport("overlong slash \xC0\xAF", key),
        EncryptReport("overlong three \xE0\x80\xAF", key),
        EncryptReport("surrogate \xED\xA0\x80", key),
        EncryptReport("past the last \xF4\x90\x80\x80", key),
        EncryptReport("cut short \xE7\x94", key),
    };
    for (const std::string& body : hostile)
        EXPECT_EQ(PostReport(server.HttpPort(), body), 400) << body;
    // A well-formed multibyte text is still accepted after the refusals.
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport("fine \xE7\x94\xA8", key)), 200);
    EXPECT_EQ(server.Stop(), 0);
    {
        // The inner scope closes the store before the reports command opens it.
        orb::Database db;
        ASSERT_TRUE(db.Open(dir.Str()));
        // Added straight to the store, so the server's checks never saw this surrogate and 0xFF
        // byte.
        ASSERT_TRUE(db.AddReport("kept earlier \xED\xA0\x80\xFF"));
    }

    const orb::test::CommandResult printed =
        orb::test::RunServerCommand({"reports", "--data", dir.Str()});
    ASSERT_EQ(printed.exitStatus, 0) << printed.err;
    Json::CharReaderBuilder builder;
    // Strict mode makes the parse fail on anything outside standard JSON, such as comments or
    // trailing text.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    Json::Value reports;
    std::string errors;
    std::istringstream in(printed.out);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &reports, &errors)) << errors << printed.out;
    // Only the accepted text and the one added directly; the hostile bodies left nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].asString(), "fine \xE7\x94\xA8");
    // A prefix check: the first bad byte must print as U+FFFD (EF BF BD), and what follows it is
    // left open.
    EXPECT_EQ(reports[1].asString().rfind("kept earlier \xEF\xBF\xBD", 0), 0u);
}

TEST(ReportServer, LimitsTheSizeAndTheNumberOfReportsOfAClient) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "report limits");
    nimbo::test::TempDir dir;
    // A limit of 3 reports per minute and 64 bytes per report.
    nimbo::test::WriteFileBytes(dir.Path() / orb::ServerSettings::kFileName,
                                "[Limits]\nReportsPerMinute=3\nReportMaxBytes=64\n");
    orb::test::ServerProcess server(dir.Str());
    ASSERT_TRUE(server.Running());
    const std::string key = orb::ServerSettings().reportKey;
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport("small", key)), 200);
    // "small" encrypts to 16 bytes, or a 24-character body, which is under 64; 100 bytes become
    // 112 cipher bytes and a 152-character body, which is over 64 however it is measured.
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport(std::string(100, 'x'), key)), 413);
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport("small again", key)), 200);
    // After 200, 413 and 200 the fourth post gets 429, so the refused 413 post also counted toward
    // the three.
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport("one too many", key)), 429);
    EXPECT_EQ(server.Stop(), 0);
    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str()));
    // Neither the oversized nor the rate-limited report is kept.
    EXPECT_EQ(db.Reports(), (std::vector<std::string>{"small", "small again"}));
}

// The plug-in's own reports: a reported upload carries the packed file, whose length header
// holds zero bytes, and a report of a large answer runs past the form size a library allows.
TEST(ReportServer, KeepsThePlugInsReportsWithZeroBytesAndOfAnySizeUpToTheLimit) {
    nimbo::test::Watchdog wd(std::chrono::seconds(60), "plug-in reports");
    nimbo::test::TempDir dir;
    orb::test::ServerProcess server(dir.Str());
    ASSERT_TRUE(server.Running());
    const std::string key = orb::ServerSettings().reportKey;
    const std::string head =
        "http://127.0.0.1/hc.php??m=mid&mn=favorites_uploadfile&v=3.1.0.12\r\n";
    // The length argument 8 keeps the embedded zero bytes, where a plain literal would stop at the
    // first "\x00".
    const std::string reports[] = {
        head + "POST /upload.php HTTP/1.1\r\n\r\n" +
            std::string("\x2c\x01\x00\x00x\xEF\xBF\xBD", 8) +
            "\r\n------------------------------------------------\r\nresult=0",
        head + std::string(26 * 1024, 'a'),
        head + std::string(orb::ServerSettings().reportMaxBytes * 3 / 4 - head.size() - 16, 'b'),
    };
    for (const std::string& report : reports) {
        EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport(report, key)), 200) << report.size();
    }
    // Already reportMaxBytes before encryption, and four thirds of that once encoded, so it gets
    // 413.
    const std::string tooLarge(orb::ServerSettings().reportMaxBytes, 'c');
    EXPECT_EQ(PostReport(server.HttpPort(), EncryptReport(tooLarge, key)), 413);
    EXPECT_EQ(server.Stop(), 0);
    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str()));
    // Every accepted report comes back byte for byte, zero bytes included.
    EXPECT_EQ(db.Reports(), std::vector<std::string>(std::begin(reports), std::end(reports)));
}

}  // namespace
