// The server's SQLite store: accounts (with slow salted password hashes only), sessions (Q and T
// cookies), picture-code tokens, network-anomaly reports, the kept backup uploads and the notice
// board. Every statement is prepared and bound; no SQL text is built from input. One connection
// per object; use it from one thread at a time (the serving code holds a lock around it).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PasswordHash.h"

namespace orb {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// One kept upload of a backup category: the packed bytes as the client sent them, when they
// arrived, their size and MD5, and the parameter the client sent with them.
struct SyncVersion {
    int64_t id = 0;
    int64_t received = 0;
    int64_t size = 0;
    std::string md5;
    std::string param;
    std::string data;  // empty in listings
};

struct Account {
    int64_t zid = 0;
    std::string email;
    std::string userName;
    PasswordHash password;
    int failures = 0;         // login attempts that were not (yet) right since the last login
    int64_t lastFailure = 0;  // when the latest of them was counted (seconds since 1970)
};

// A live session as the administrator sees it: never its cookies or secrets.
struct SessionInfo {
    int64_t zid = 0;
    std::string email;
    int64_t created = 0;   // seconds since 1970
    int64_t lastUsed = 0;  // the latest login or cookie check that found it
};

class Database {
public:
    enum class Result { Ok, Exists, Failed };

    static constexpr const char* kFileName = "orb-server.db";

    // Opens (creating if needed) the store in folder and makes its tables; false on failure,
    // with the reason in Error().
    bool Open(const std::string& folder);
    const std::string& Error() const { return m_error; }

    Result AddAccount(const std::string& email, const PasswordHash& password);
    std::optional<Account> FindAccount(const std::string& nameOrEmail);
    // Counts a login attempt as failed at time now, in one statement so that parallel attempts
    // each count; a count whose latest failure lies more than memorySeconds back starts over.
    bool CountFailure(int64_t zid, int64_t now, int64_t memorySeconds);
    // Clears the count after a login.
    bool ClearFailures(int64_t zid);
    // Wrong passwords of a user name no account has: how many were counted within memorySeconds
    // before now (0 on failure), and counting one more (forgetting names not tried since).
    int NameFailures(const std::string& name, int64_t now, int64_t memorySeconds);
    bool CountNameFailure(const std::string& name, int64_t now, int64_t memorySeconds);
    bool AddCaptcha(const std::string& sc, const std::string& code);
    // The code of token sc if issued within maxAgeSeconds; the token is used up either way.
    std::optional<std::string> TakeCaptcha(const std::string& sc, int64_t maxAgeSeconds);
    bool AddReport(const std::string& text);
    // Every kept report, oldest first.
    std::vector<std::string> Reports();
    // Opens a session of account zid with the cookies q and t; false on failure.
    bool AddSession(const std::string& q, const std::string& t, int64_t zid);
    // The account of the session with exactly these cookies, opened at most lifetimeSeconds ago;
    // the session is marked as used now.
    std::optional<int64_t> FindSession(const std::string& q, const std::string& t,
                                       int64_t lifetimeSeconds);
    // Ends the session with exactly these cookies; false when there was none.
    bool EndSession(const std::string& q, const std::string& t);
    // Ends every session of account zid; the number ended, or nothing on failure.
    std::optional<int> EndSessions(int64_t zid);
    // The sessions opened at most lifetimeSeconds ago, of every account or of the account with
    // this address (any case), by account and age.
    std::vector<SessionInfo> LiveSessions(int64_t lifetimeSeconds, const std::string& email);
    // Forgets the sessions opened more than lifetimeSeconds ago.
    bool DropExpiredSessions(int64_t lifetimeSeconds);
    // The account's key for string encryption: the stored one, else newKey, stored now.
    std::optional<std::string> AccountKey(int64_t zid, const std::string& newKey);

    // Keeps version as the newest of (zid, category) and forgets all but the newest keep versions,
    // in one transaction: either the whole version is kept or nothing changes.
    // Refused (Full, nothing changed) when the account's kept uploads would then hold more than
    // quotaBytes in all.
    enum class KeepResult { Kept, Full, Failed };
    KeepResult AddSyncVersion(int64_t zid, int category, const SyncVersion& version, int keep,
                              int64_t quotaBytes);
    // The newest version, with its data when withData; nullopt when there is none (or on
    // failure).
    std::optional<SyncVersion> LatestSyncVersion(int64_t zid, int category, bool withData);
    // The kept versions, newest first, without their data.
    std::vector<SyncVersion> SyncVersions(int64_t zid, int category);

    // Sets the notice board's text of a category (its notice key); an empty text removes it.
    bool SetNotice(const std::string& category, const std::string& text);
    // The notice board: text by category; nullopt on failure.
    std::optional<std::map<std::string, std::string>> Notices();

private:
    bool Execute(const char* sql);
    // Gives a store made by an earlier version the columns added since; false on failure.
    bool AddColumnIfMissing(const char* table, const char* column, const char* definition);
    StatementHandle Prepare(const char* sql);
    void RecordError(const char* what);

    SqliteHandle m_db;
    std::string m_error;
};

}  // namespace orb
