// The sync server's download.php and upload.php answers over a fresh store: the session check,
// the check number with the shared offset, the results 0, 2, 3, -2 and -4, and the kept versions.
#include <gtest/gtest.h>
#include <zlib.h>

#include <mutex>
#include <string>

#include "Database.h"
#include "PasswordHash.h"
#include "ServerSettings.h"
#include "SessionCookies.h"
#include "SyncService.h"
#include "TempDir.h"

namespace {

using orb::Answer;
using orb::PasswordHasher;
using orb::SyncRequest;
using orb::SyncService;

// Added to the client's vt, so vt=41 is answered with 48.
constexpr int kOffset = 7;

// The plug-in's packed form: the unpacked length as four little-endian bytes, then a zlib stream;
// compressBound gives room, and the resize keeps what compress wrote.
std::string Packed(const std::string& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string packed(4 + length, '\0');
    for (int i = 0; i < 4; ++i) {
        packed[i] = static_cast<char>((data.size() >> (8 * i)) & 0xff);
    }
    compress(reinterpret_cast<Bytef*>(packed.data() + 4), &length,
             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    packed.resize(4 + length);
    return packed;
}

class SyncServiceTest : public ::testing::Test {
protected:
    // A fresh store with one account and a session whose Q and T secrets match the cookies in
    // m_qt, sent as "Q=...\r\nT=..." as a client does.
    void SetUp() override {
        ASSERT_TRUE(m_db.Open(m_folder.Str()));
        orb::PasswordHash hash;
        ASSERT_TRUE(PasswordHasher::Hash(PasswordHasher::Md5Hex("pw"), hash));
        ASSERT_EQ(m_db.AddAccount("a@example.test", hash), orb::Database::Result::Ok);
        m_zid = m_db.FindAccount("a@example.test")->zid;
        ASSERT_TRUE(m_db.AddSession("0a1b2c", "3d4e5f", m_zid));
        m_qt = "Q=" + orb::SessionCookies::MakeQ({m_zid, "a@example.test", "0a1b2c", ""}) +
               "\r\nT=" + orb::SessionCookies::MakeT({m_zid, "a@example.test", "3d4e5f", "0"});
    }

    // The query after the file type (and the size of an upload), as the plug-in writes it.
    std::string Rest(const std::string& extra = "") const {
        return extra + "module_version=1.0&zid=" + std::to_string(m_zid) +
               "&mid=m&guid=g&main_version=1&usercenter_version=2&pid=nimbo&ppid=1&tid=2&vt=41";
    }

    // filesize and localMd5 come from the packed bytes, so by default the upload is complete and
    // consistent.
    Answer Upload(const std::string& packed, const std::string& lastServerMd5 = "",
                  const std::string& extra = "", int category = 2) {
        SyncRequest request;
        request.rawQuery = "filetype=" + std::to_string(category) +
                           "&filesize=" + std::to_string(packed.size()) + "&" + Rest(extra);
        request.qt = m_qt;
        request.localMd5 = PasswordHasher::Md5Hex(packed);
        request.lastServerMd5 = lastServerMd5;
        request.hasData = true;
        request.data = packed;
        request.secure = m_secure;
        return m_sync.Upload(request);
    }

    Answer Download(const std::string& lastServerMd5 = "", int category = 2) {
        SyncRequest request;
        request.rawQuery = "filetype=" + std::to_string(category) + "&" + Rest();
        request.qt = m_qt;
        request.lastServerMd5 = lastServerMd5;
        request.secure = m_secure;
        return m_sync.Download(request);
    }

    nimbo::test::TempDir m_folder;
    orb::Database m_db;
    std::mutex m_mutex;
    // One-hour sessions, the test offset, and the quota, which only the quota test lowers.
    static orb::ServerSettings Settings(int64_t quotaBytes = orb::ServerSettings().syncQuotaBytes) {
        orb::ServerSettings settings;
        settings.sessionLifetimeSeconds = 3600;
        settings.syncVtOffset = kOffset;
        settings.syncQuotaBytes = quotaBytes;
        return settings;
    }

    // Declared after m_db and m_mutex, which it is given and which members build in declaration
    // order, so that order must stay.
    SyncService m_sync{m_db, m_mutex, Settings()};
    // Tests set false to send as plain HTTP.
    bool m_secure = true;
    int64_t m_zid = 0;
    std::string m_qt;
};

// An upload gives result=0, and a download then returns that copy after its MD5 and a blank line;
// result=3 means the client's MD5 is already the kept copy's, and result=2 answers a stated last
// MD5 that is not.
TEST_F(SyncServiceTest, AnUploadBecomesTheCopyADownloadGets) {
    const std::string packed = Packed("favourites\n");
    const std::string md5 = PasswordHasher::Md5Hex(packed);
    const Answer taken = Upload(packed);
    EXPECT_EQ(taken.body, "result=0\r\n");
    EXPECT_EQ(taken.headers.find("vt")->second, std::to_string(41 + kOffset));
    EXPECT_EQ(Download().body, "result=0\r\nserver_md5=" + md5 + "\r\n\r\n" + packed);
    EXPECT_EQ(Download(md5).body.rfind("result=3\r\n", 0), 0u);
    // An empty category gives result=0 with the MD5 of no bytes and no data.
    EXPECT_EQ(Download("", 100).body,
              "result=0\r\nserver_md5=" + PasswordHasher::Md5Hex("") + "\r\n\r\n");
    EXPECT_EQ(Upload(packed, md5).body, "result=3\r\n");
    const std::string newer = Packed("favourites, newer\n");
    EXPECT_EQ(Upload(newer, "0123456789abcdef0123456789abcdef").body, "result=2\r\n");
}

TEST_F(SyncServiceTest, AnIncompleteUploadNeverBecomesTheCopy) {
    const std::string packed = Packed("favourites\n");
    ASSERT_EQ(Upload(packed).body, "result=0\r\n");
    const std::string newer = Packed("favourites, newer\n");
    SyncRequest request;
    // A filesize one more than the bytes sent.
    request.rawQuery = "filetype=2&filesize=" + std::to_string(newer.size() + 1) +
                       "&zid=" + std::to_string(m_zid) + "&vt=1";
    request.qt = m_qt;
    request.localMd5 = PasswordHasher::Md5Hex(newer);
    request.hasData = true;
    request.data = newer;
    request.secure = true;
    // Each bad upload gets -4: a wrong size, then a wrong MD5, then data that is not packed.
    EXPECT_EQ(m_sync.Upload(request).body.rfind("result=-4\r\nmsg=", 0), 0u);  // size
    request.rawQuery = "filetype=2&filesize=" + std::to_string(newer.size()) +
                       "&zid=" + std::to_string(m_zid) + "&vt=1";
    request.localMd5 = std::string(32, '0');
    EXPECT_EQ(m_sync.Upload(request).body.rfind("result=-4\r\n", 0), 0u);  // MD5
    request.data = "not packed";
    request.localMd5 = PasswordHasher::Md5Hex(request.data);
    request.rawQuery = "filetype=2&filesize=10&zid=" + std::to_string(m_zid) + "&vt=1";
    EXPECT_EQ(m_sync.Upload(request).body.rfind("result=-4\r\n", 0), 0u);  // format
    // The first upload is still what a download returns, and only its one version is kept.
    EXPECT_EQ(Download().body.substr(Download().body.size() - packed.size()), packed);
    EXPECT_EQ(m_db.SyncVersions(m_zid, 2).size(), 1u);
}

TEST_F(SyncServiceTest, ALoginTheServerDoesNotKnowIsRefused) {
    const std::string packed = Packed("favourites\n");
    const std::string qt = m_qt;
    // A T cookie the session store does not know gives -2 on both paths.
    m_qt = qt.substr(0, qt.find("\r\nT=")) + "\r\nT=other";
    EXPECT_EQ(Upload(packed).body.rfind("result=-2\r\nmsg=", 0), 0u);
    EXPECT_EQ(Download().body.rfind("result=-2\r\n", 0), 0u);
    m_qt = qt;
    const int64_t realZid = m_zid;
    // The session's own cookies with another zid also give -2, and nothing is kept for either
    // account.
    m_zid = realZid + 1;  // another account's identifier with this session
    EXPECT_EQ(Upload(packed).body.rfind("result=-2\r\n", 0), 0u);
    EXPECT_TRUE(m_db.SyncVersions(realZid, 2).empty());
}

TEST_F(SyncServiceTest, TheLastTenVersionsAreKeptWithTimeSizeMd5AndParam) {
    std::string last;
    for (int i = 0; i < 12; ++i) {
        last = Packed("favourites version " + std::to_string(i) + "\n");
        // Each upload carries its own "fmt=" piece, which is kept as the version's param.
        ASSERT_EQ(Upload(last, "", "fmt=" + std::to_string(i) + "&").body.rfind("result=", 0), 0u);
    }
    const std::vector<orb::SyncVersion> versions = m_db.SyncVersions(m_zid, 2);
    // Twelve uploads keep ten, newest first, so fmt=0 and fmt=1 are gone.
    ASSERT_EQ(versions.size(), 10u);
    EXPECT_EQ(versions.front().md5, PasswordHasher::Md5Hex(last));
    EXPECT_EQ(versions.front().size, static_cast<int64_t>(last.size()));
    EXPECT_EQ(versions.front().param, "fmt=11");
    EXPECT_EQ(versions.back().param, "fmt=2");
    EXPECT_GT(versions.front().received, 0);
    // Versions are kept per category.
    EXPECT_TRUE(m_db.SyncVersions(m_zid, 100).empty());
}

// Cookies over plain HTTP and categories no client backs up are refused before anything else,
// with a message the plug-in shows; "result=-2" would log the user out instead.
TEST_F(SyncServiceTest, RequestsTheServerDoesNotServeAreRefusedWithAMessage) {
    const std::string packed = Packed("favourites\n");
    struct Case {
        const char* what;
        bool secure;
        int category;
        const char* answer;
    };
    // The messages are checked as prefixes; 9999 is the largest number Categories accepts, and
    // neither of these categories is served.
    const Case cases[] = {
        {"plain HTTP", false, 2, "result=5031\r\nmsg=请使用安全连接(HTTPS)\r\n"},
        {"unknown category", true, 7, "result=5012\r\nmsg=无效的请求\r\n"},
        {"largest category number", true, 9999, "result=5012\r\n"},
    };
    for (const Case& c : cases) {
        m_secure = c.secure;
        EXPECT_EQ(Upload(packed, "", "", c.category).body.rfind(c.answer, 0), 0u) << c.what;
        EXPECT_EQ(Download("", c.category).body.rfind(c.answer, 0), 0u) << c.what;
        EXPECT_TRUE(m_db.SyncVersions(m_zid, c.category).empty()) << c.what;
    }
    m_secure = true;
    // The served categories all accept the same upload once the connection is secure.
    for (const int category : {1, 2, 3, 4, 5, 100}) {
        EXPECT_EQ(Upload(packed, "", "", category).body, "result=0\r\n") << category;
    }
}

TEST_F(SyncServiceTest, AnAccountCannotKeepMoreThanItsQuota) {
    const std::string first = Packed("favourites, first\n");
    const std::string second = Packed("favourites, second\n");
    // Room for three copies of the first upload, all categories together.
    SyncService sync(m_db, m_mutex, Settings(static_cast<int64_t>(3 * first.size())));
    const auto upload = [&](const std::string& packed, int category) {
        SyncRequest request;
        request.rawQuery = "filetype=" + std::to_string(category) +
                           "&filesize=" + std::to_string(packed.size()) + "&" + Rest();
        request.qt = m_qt;
        request.localMd5 = PasswordHasher::Md5Hex(packed);
        request.hasData = true;
        request.data = packed;
        request.secure = true;
        return sync.Upload(request).body;
    };
    EXPECT_EQ(upload(first, 2), "result=0\r\n");
    EXPECT_EQ(upload(first, 5), "result=0\r\n");
    EXPECT_EQ(upload(first, 100), "result=0\r\n");
    EXPECT_EQ(upload(second, 4).rfind("result=5032\r\nmsg=", 0), 0u);
    EXPECT_TRUE(m_db.SyncVersions(m_zid, 4).empty());
    EXPECT_EQ(m_db.SyncVersions(m_zid, 2).size(), 1u);
    // The same upload again needs no room.
    EXPECT_EQ(upload(first, 2), "result=3\r\n");
}

// The check counts what unpacking gives without keeping it; a stream that gives more or less
// than its stated length, or states more than the largest, is refused.
TEST(SyncServicePacked, TheStatedLengthMustBeExactlyWhatUnpackingGives) {
    // Zeros pack small but unpack to exactly the largest allowed length; one more byte is over it.
    const std::string zeros(SyncService::kLargestUnpacked, '\0');
    std::string largest = Packed(zeros);
    std::string over = Packed(zeros + '\0');
    std::string shorter = Packed("abc");
    // With the lower three length bytes already 0, setting byte 0 states 4, while the stream gives
    // 3, or 5 below.
    shorter[0] = 4;
    std::string longer = Packed("abcde");
    longer[0] = 4;
    std::string cut = Packed("favourites\n");
    // Dropping the last three bytes leaves a zlib stream that does not end.
    cut.resize(cut.size() - 3);
    struct Case {
        const char* what;
        std::string packed;
        bool packedWell;
    };
    const Case cases[] = {
        {"empty", Packed(""), true},
        {"small", Packed("favourites\n"), true},
        {"largest", largest, true},
        {"over the largest", over, false},
        {"stream shorter than stated", shorter, false},
        {"stream longer than stated", longer, false},
        {"cut stream", cut, false},
        {"no stream", std::string("\0\0\0\0", 4), false},
        {"no length", "ab", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncService::IsPacked(c.packed), c.packedWell) << c.what;
    }
}

}  // namespace
