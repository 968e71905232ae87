// The store: a store made before the failure times and the session use times were kept opens with
// its accounts and sessions intact.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <string>

#include "Database.h"
#include "TempDir.h"

namespace {

// The store is built by hand with an accounts table that has no last-failure column and a sessions
// table that has no last-used column. Database::Open must accept that layout and still serve both
// rows.
TEST(Database, OpensAStoreOfTheEarlierFormWithItsAccountsAndSessions) {
    nimbo::test::TempDir dir;
    // The file goes at the spot Database::Open reads from, which is the directory joined with
    // kFileName.
    const std::string path = (dir.Path() / orb::Database::kFileName).string();
    // The current time, as decimal text, is put into both inserts. The session's created time is
    // therefore recent, and FindSession with a 3600-second lifetime still counts it as live.
    const std::string now = std::to_string(std::time(nullptr));
    {
        sqlite3* opened = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &opened), SQLITE_OK);
        // The handle is destroyed at the closing brace, which closes the connection before
        // Database opens the same file.
        const orb::SqliteHandle earlier(opened);
        const std::string schema =
            "CREATE TABLE accounts (zid INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT NOT NULL "
            "UNIQUE COLLATE NOCASE, username TEXT NOT NULL, salt BLOB NOT NULL, iterations "
            "INTEGER NOT NULL, hash BLOB NOT NULL, failures INTEGER NOT NULL DEFAULT 0, created "
            "INTEGER NOT NULL);"
            "CREATE TABLE sessions (q TEXT PRIMARY KEY, t TEXT NOT NULL, zid INTEGER NOT NULL, "
            "created INTEGER NOT NULL);"
            "INSERT INTO accounts VALUES (7, 'old@example.com', 'old@example.com', x'00', 1, "
            "x'00', 2, " +
            now +
            ");"
            "INSERT INTO sessions VALUES ('qq', 'tt', 7, " +
            now + ");";
        ASSERT_EQ(sqlite3_exec(earlier.get(), schema.c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    orb::Database db;
    ASSERT_TRUE(db.Open(dir.Str())) << db.Error();
    const auto account = db.FindAccount("old@example.com");
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->failures, 2);
    // A row written without the last-failure column reads back 0.
    EXPECT_EQ(account->lastFailure, 0);
    EXPECT_EQ(db.FindSession("qq", "tt", 3600), 7);
    const std::vector<orb::SessionInfo> sessions = db.LiveSessions(3600, "");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].email, "old@example.com");
    // A session from the older layout gets a last-used time no earlier than its created time.
    EXPECT_GE(sessions[0].lastUsed, sessions[0].created);
    EXPECT_EQ(db.EndSessions(7), 1);
    // Opening it again finds the columns in place.
    orb::Database again;
    EXPECT_TRUE(again.Open(dir.Str())) << again.Error();
}

}  // namespace
