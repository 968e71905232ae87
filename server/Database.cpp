/*
 * Implements the SQLite store. Open creates the file with owner-only permissions, opens one
 * serialized connection, runs the schema script and adds any columns that existing tables lack.
 * Each query method prepares its statements through Prepare, binds values with the helpers below
 * and steps them once or in a loop. A failed prepare or step yields false, nullopt, an empty
 * result or a Failed result, and many paths also leave a message in m_error through RecordError or
 * Execute. Time windows are computed as now minus a span in seconds: rows count as live with >=
 * and as stale with <. Only AddSyncVersion wraps its statements in an explicit transaction.
 */
#include "Database.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

namespace orb {

namespace {

// Several statements in one text, so it must go through sqlite3_exec (Execute) rather than
// Prepare. CREATE ... IF NOT EXISTS makes it safe to run on every Open, but it never changes a
// table that already exists; that is why Open follows it with AddColumnIfMissing. The NOCASE
// collation on email makes every comparison against that column case-insensitive, and ON DELETE
// CASCADE only works because foreign_keys is switched on here.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
    zid INTEGER PRIMARY KEY AUTOINCREMENT,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    username TEXT NOT NULL,
    salt BLOB NOT NULL,
    iterations INTEGER NOT NULL,
    hash BLOB NOT NULL,
    failures INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    last_failure INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sessions (
    q TEXT PRIMARY KEY,
    t TEXT NOT NULL,
    zid INTEGER NOT NULL REFERENCES accounts(zid) ON DELETE CASCADE,
    created INTEGER NOT NULL,
    last_used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS account_keys (
    zid INTEGER PRIMARY KEY REFERENCES accounts(zid) ON DELETE CASCADE,
    key TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS name_failures (
    name TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    last_failure INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS captchas (
    sc TEXT PRIMARY KEY,
    code TEXT NOT NULL,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    zid INTEGER NOT NULL REFERENCES accounts(zid) ON DELETE CASCADE,
    category INTEGER NOT NULL,
    received INTEGER NOT NULL,
    size INTEGER NOT NULL,
    md5 TEXT NOT NULL,
    param TEXT NOT NULL,
    data BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS sync_versions_by_category ON sync_versions (zid, category, id);
CREATE TABLE IF NOT EXISTS reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received INTEGER NOT NULL,
    body BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS notices (
    category TEXT PRIMARY KEY,
    text TEXT NOT NULL
);
)sql";

// SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the string may be a temporary that
// dies before the statement is stepped. Passing the explicit length lets the text contain NUL
// bytes.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// Same as BindText but stores a BLOB, which keeps salts, hashes and upload bytes from ever being
// treated as text.
void BindBlob(sqlite3_stmt* statement, int index, const std::string& bytes) {
    sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
}

// For a zero-length value SQLite returns a null pointer, so the null check turns an empty BLOB or
// the '' placeholder column into an empty string instead of dereferencing null.
std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return data ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// id, received, size, md5 and param in the first five columns.
SyncVersion VersionRow(sqlite3_stmt* statement) {
    SyncVersion version;
    version.id = sqlite3_column_int64(statement, 0);
    version.received = sqlite3_column_int64(statement, 1);
    version.size = sqlite3_column_int64(statement, 2);
    version.md5 = ColumnBytes(statement, 3);
    version.param = ColumnBytes(statement, 4);
    return version;
}

// The file is created with mode 0600 before SQLite touches it, so the store never exists with
// wider permissions. Without O_EXCL an existing file is reused and its mode is left as it is.
bool CreatePrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

// The order matters: the file is created first, then the connection is opened, then the schema is
// run, then the missing columns are added. Any failed step stops the sequence and leaves its
// reason in m_error.
bool Database::Open(const std::string& folder) {
    const std::string path = folder + "/" + kFileName;
    // The store holds password hashes and session cookies: only its owner may read it, and
    // SQLite gives its journal files the same mode.
    if (!CreatePrivateFile(path)) {
        m_error = "cannot create " + path;
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // The handle is stored even when opening failed, because SQLite may still return a connection
    // that must be closed and that can supply the error text to RecordError.
    m_db.reset(db);
    if (rc != SQLITE_OK) {
        RecordError(("cannot open " + path).c_str());
        return false;
    }
    // Makes a statement wait up to 5000 ms for another connection's lock before giving up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db.get(), 5000);
    return Execute(kSchema) &&
           AddColumnIfMissing("accounts", "last_failure", "INTEGER NOT NULL DEFAULT 0") &&
           AddColumnIfMissing("sessions", "last_used", "INTEGER NOT NULL DEFAULT 0");
}

// Probes for the column by preparing a zero-row SELECT, which only fails to prepare when the
// column (or the table) is missing. In that case the column is added with ALTER TABLE. The
// definitions used by Open carry defaults, so existing rows get 0.
bool Database::AddColumnIfMissing(const char* table, const char* column, const char* definition) {
    // Names and definitions are the code's own constants, never input.
    const std::string probe = std::string("SELECT ") + column + " FROM " + table + " LIMIT 0";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), probe.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_finalize(statement);
        return true;
    }
    const std::string alter =
        std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + definition;
    return Execute(alter.c_str());
}

bool Database::Execute(const char* sql) {
    char* message = nullptr;
    // Runs every statement in sql in order and stops at the first error. The message SQLite
    // allocates is copied into m_error and then freed.
    if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) {
        return true;
    }
    m_error = message ? message : "unknown SQLite error";
    sqlite3_free(message);
    return false;
}

// Returns a null handle on failure, and every caller checks for it before binding. The handle
// finalizes the statement when it goes out of scope, so each method releases its statements on
// every return path.
StatementHandle Database::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        RecordError("cannot prepare a statement");
        return nullptr;
    }
    return StatementHandle(statement);
}

void Database::RecordError(const char* what) {
    // A null connection only happens when sqlite3_open_v2 could not allocate one, hence the fixed
    // text in place of sqlite3_errmsg.
    m_error = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db.get()) : "out of memory");
}

// ?1 fills both email and username, so a new account's user name starts out equal to its address.
Database::Result Database::AddAccount(const std::string& email, const PasswordHash& password) {
    StatementHandle insert = Prepare(
        "INSERT INTO accounts (email, username, salt, iterations, hash, created) "
        "VALUES (?1, ?1, ?2, ?3, ?4, ?5)");
    if (!insert) {
        return Result::Failed;
    }
    BindText(insert.get(), 1, email);
    BindBlob(insert.get(), 2, password.salt);
    sqlite3_bind_int(insert.get(), 3, password.iterations);
    BindBlob(insert.get(), 4, password.hash);
    sqlite3_bind_int64(insert.get(), 5, static_cast<sqlite3_int64>(std::time(nullptr)));
    const int rc = sqlite3_step(insert.get());
    if (rc == SQLITE_DONE) {
        return Result::Ok;
    }
    // Masking the extended code with 0xff leaves the primary code. For example,
    // SQLITE_CONSTRAINT_UNIQUE reduces to SQLITE_CONSTRAINT, so an address that differs from an
    // existing one only in case reports Exists, because of the NOCASE column.
    if ((sqlite3_extended_errcode(m_db.get()) & 0xff) == SQLITE_CONSTRAINT) {
        return Result::Exists;
    }
    RecordError("cannot add the account");
    return Result::Failed;
}

// The email side of the OR compares case-insensitively through the column collation, while
// username compares exactly. LIMIT 1 returns a single row even when the text matches different
// accounts by name and by address.
std::optional<Account> Database::FindAccount(const std::string& nameOrEmail) {
    StatementHandle select = Prepare(
        "SELECT zid, email, username, salt, iterations, hash, failures, last_failure FROM accounts "
        "WHERE email = ?1 OR username = ?1 LIMIT 1");
    if (!select) {
        return std::nullopt;
    }
    BindText(select.get(), 1, nameOrEmail);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    Account account;
    account.zid = sqlite3_column_int64(select.get(), 0);
    account.email = ColumnBytes(select.get(), 1);
    account.userName = ColumnBytes(select.get(), 2);
    account.password.salt = ColumnBytes(select.get(), 3);
    account.password.iterations = sqlite3_column_int(select.get(), 4);
    account.password.hash = ColumnBytes(select.get(), 5);
    account.failures = sqlite3_column_int(select.get(), 6);
    account.lastFailure = sqlite3_column_int64(select.get(), 7);
    return account;
}

// Both statements are prepared before anything runs, so a failed prepare returns without touching
// the session. The step result of touch is not checked: the account is returned even when
// last_used could not be updated.
std::optional<int64_t> Database::FindSession(const std::string& q, const std::string& t,
                                             int64_t lifetimeSeconds) {
    StatementHandle select =
        Prepare("SELECT zid FROM sessions WHERE q = ?1 AND t = ?2 AND created >= ?3");
    StatementHandle touch = Prepare("UPDATE sessions SET last_used = ?2 WHERE q = ?1");
    if (!select || !touch) {
        return std::nullopt;
    }
    const auto now = static_cast<sqlite3_int64>(std::time(nullptr));
    BindText(select.get(), 1, q);
    BindText(select.get(), 2, t);
    // The cutoff for live sessions, e.g. with now 1,000,000 and a lifetime of 86,400 it is
    // 913,600, so a session created at 913,600 still matches and one created at 913,599 does not.
    sqlite3_bind_int64(select.get(), 3, now - lifetimeSeconds);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    const int64_t zid = sqlite3_column_int64(select.get(), 0);
    BindText(touch.get(), 1, q);
    sqlite3_bind_int64(touch.get(), 2, now);
    sqlite3_step(touch.get());
    return zid;
}

bool Database::EndSession(const std::string& q, const std::string& t) {
    StatementHandle remove = Prepare("DELETE FROM sessions WHERE q = ?1 AND t = ?2");
    if (!remove) {
        return false;
    }
    BindText(remove.get(), 1, q);
    BindText(remove.get(), 2, t);
    // sqlite3_changes tells a successful delete of no rows (wrong or already-ended cookies) apart
    // from one that removed the session.
    return sqlite3_step(remove.get()) == SQLITE_DONE && sqlite3_changes(m_db.get()) > 0;
}

std::optional<int> Database::EndSessions(int64_t zid) {
    StatementHandle remove = Prepare("DELETE FROM sessions WHERE zid = ?1");
    if (!remove) {
        return std::nullopt;
    }
    sqlite3_bind_int64(remove.get(), 1, static_cast<sqlite3_int64>(zid));
    if (sqlite3_step(remove.get()) != SQLITE_DONE) {
        RecordError("cannot end the sessions");
        return std::nullopt;
    }
    // 0 is a valid result, meaning the account had no sessions.
    return sqlite3_changes(m_db.get());
}

// When email is empty the ?2 = '' test matches every row, so the address filter drops out.
// Otherwise a.email = ?2 uses the column's NOCASE collation.
std::vector<SessionInfo> Database::LiveSessions(int64_t lifetimeSeconds, const std::string& email) {
    std::vector<SessionInfo> sessions;
    StatementHandle select = Prepare(
        "SELECT s.zid, a.email, s.created, s.last_used FROM sessions s "
        "JOIN accounts a ON a.zid = s.zid "
        "WHERE s.created >= ?1 AND (?2 = '' OR a.email = ?2) ORDER BY a.email, s.created");
    if (!select) {
        return sessions;
    }
    sqlite3_bind_int64(select.get(), 1,
                       static_cast<sqlite3_int64>(std::time(nullptr) - lifetimeSeconds));
    BindText(select.get(), 2, email);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        sessions.push_back({sqlite3_column_int64(select.get(), 0), ColumnBytes(select.get(), 1),
                            sqlite3_column_int64(select.get(), 2),
                            sqlite3_column_int64(select.get(), 3)});
    }
    return sessions;
}

// INSERT OR IGNORE keeps an existing row for zid, so newKey is only stored when the account has no
// key yet. The SELECT then returns whichever key is stored, which gives every caller for an
// account the same key.
std::optional<std::string> Database::AccountKey(int64_t zid, const std::string& newKey) {
    StatementHandle insert =
        Prepare("INSERT OR IGNORE INTO account_keys (zid, key) VALUES (?1, ?2)");
    StatementHandle select = Prepare("SELECT key FROM account_keys WHERE zid = ?1");
    if (!insert || !select) {
        return std::nullopt;
    }
    sqlite3_bind_int64(insert.get(), 1, static_cast<sqlite3_int64>(zid));
    BindText(insert.get(), 2, newKey);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        RecordError("cannot store the account key");
        return std::nullopt;
    }
    sqlite3_bind_int64(select.get(), 1, static_cast<sqlite3_int64>(zid));
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return ColumnBytes(select.get(), 0);
}

// The whole read-modify-write happens inside the UPDATE. For example, with last_failure 1000, now
// 1500 and memorySeconds 600, the test is 1000 >= 900, so the count grows; at now 1700 the test is
// 1000 >= 1100, so the count restarts at 1.
bool Database::CountFailure(int64_t zid, int64_t now, int64_t memorySeconds) {
    StatementHandle update = Prepare(
        "UPDATE accounts SET failures = CASE WHEN last_failure >= ?2 - ?3 THEN failures + 1 "
        "ELSE 1 END, last_failure = ?2 WHERE zid = ?1");
    if (!update) {
        return false;
    }
    sqlite3_bind_int64(update.get(), 1, static_cast<sqlite3_int64>(zid));
    sqlite3_bind_int64(update.get(), 2, static_cast<sqlite3_int64>(now));
    sqlite3_bind_int64(update.get(), 3, static_cast<sqlite3_int64>(memorySeconds));
    return sqlite3_step(update.get()) == SQLITE_DONE;
}

// Leaves last_failure unchanged. The next CountFailure then restarts at 1 or adds to 0, and either
// way the count becomes 1.
bool Database::ClearFailures(int64_t zid) {
    StatementHandle update = Prepare("UPDATE accounts SET failures = 0 WHERE zid = ?1");
    if (!update) {
        return false;
    }
    sqlite3_bind_int64(update.get(), 1, static_cast<sqlite3_int64>(zid));
    return sqlite3_step(update.get()) == SQLITE_DONE;
}

// A missing row and a row older than the window both give 0, as does a failed prepare.
int Database::NameFailures(const std::string& name, int64_t now, int64_t memorySeconds) {
    StatementHandle select =
        Prepare("SELECT failures FROM name_failures WHERE name = ?1 AND last_failure >= ?2 - ?3");
    if (!select) {
        return 0;
    }
    BindText(select.get(), 1, name);
    sqlite3_bind_int64(select.get(), 2, static_cast<sqlite3_int64>(now));
    sqlite3_bind_int64(select.get(), 3, static_cast<sqlite3_int64>(memorySeconds));
    return sqlite3_step(select.get()) == SQLITE_ROW ? sqlite3_column_int(select.get(), 0) : 0;
}

// The upsert follows the same window rule as CountFailure, then forget removes every name whose
// latest failure lies outside the window. The row just written has last_failure = now, so it
// survives whenever memorySeconds is not negative.
bool Database::CountNameFailure(const std::string& name, int64_t now, int64_t memorySeconds) {
    StatementHandle upsert = Prepare(
        "INSERT INTO name_failures (name, failures, last_failure) VALUES (?1, 1, ?2) "
        "ON CONFLICT (name) DO UPDATE SET failures = CASE WHEN last_failure >= ?2 - ?3 "
        "THEN failures + 1 ELSE 1 END, last_failure = ?2");
    StatementHandle forget = Prepare("DELETE FROM name_failures WHERE last_failure < ?1 - ?2");
    if (!upsert || !forget) {
        return false;
    }
    BindText(upsert.get(), 1, name);
    sqlite3_bind_int64(upsert.get(), 2, static_cast<sqlite3_int64>(now));
    sqlite3_bind_int64(upsert.get(), 3, static_cast<sqlite3_int64>(memorySeconds));
    sqlite3_bind_int64(forget.get(), 1, static_cast<sqlite3_int64>(now));
    sqlite3_bind_int64(forget.get(), 2, static_cast<sqlite3_int64>(memorySeconds));
    return sqlite3_step(upsert.get()) == SQLITE_DONE && sqlite3_step(forget.get()) == SQLITE_DONE;
}

bool Database::AddCaptcha(const std::string& sc, const std::string& code) {
    StatementHandle insert =
        Prepare("INSERT INTO captchas (sc, code, created) VALUES (?1, ?2, ?3)");
    if (!insert) {
        return false;
    }
    BindText(insert.get(), 1, sc);
    BindText(insert.get(), 2, code);
    sqlite3_bind_int64(insert.get(), 3, static_cast<sqlite3_int64>(std::time(nullptr)));
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

// Deletes sc whether or not it matched or was fresh, and at the same time sweeps every token older
// than maxAgeSeconds. A token can therefore be answered at most once, and an expired code is never
// returned.
std::optional<std::string> Database::TakeCaptcha(const std::string& sc, int64_t maxAgeSeconds) {
    StatementHandle select = Prepare("SELECT code, created FROM captchas WHERE sc = ?1");
    StatementHandle remove = Prepare("DELETE FROM captchas WHERE sc = ?1 OR created < ?2");
    if (!select || !remove) {
        return std::nullopt;
    }
    const auto now = static_cast<sqlite3_int64>(std::time(nullptr));
    BindText(select.get(), 1, sc);
    std::optional<std::string> code;
    if (sqlite3_step(select.get()) == SQLITE_ROW &&
        sqlite3_column_int64(select.get(), 1) >= now - maxAgeSeconds) {
        code = ColumnBytes(select.get(), 0);
    }
    BindText(remove.get(), 1, sc);
    sqlite3_bind_int64(remove.get(), 2, now - maxAgeSeconds);
    sqlite3_step(remove.get());
    return code;
}

bool Database::AddReport(const std::string& text) {
    StatementHandle insert = Prepare("INSERT INTO reports (received, body) VALUES (?1, ?2)");
    if (!insert) {
        return false;
    }
    sqlite3_bind_int64(insert.get(), 1, static_cast<sqlite3_int64>(std::time(nullptr)));
    BindBlob(insert.get(), 2, text);
    if (sqlite3_step(insert.get()) == SQLITE_DONE) {
        return true;
    }
    RecordError("cannot keep the report");
    return false;
}

std::vector<std::string> Database::Reports() {
    std::vector<std::string> reports;
    StatementHandle select = Prepare("SELECT body FROM reports ORDER BY id");
    // A failed prepare leaves the loop at once, so the caller gets an empty list and cannot tell
    // it apart from having no reports.
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        reports.push_back(ColumnBytes(select.get(), 0));
    }
    return reports;
}

bool Database::SetNotice(const std::string& category, const std::string& text) {
    // An empty text selects a different statement that has only parameter ?1, which is why ?2 is
    // bound only for the upsert.
    StatementHandle change = text.empty()
                                 ? Prepare("DELETE FROM notices WHERE category = ?1")
                                 : Prepare(
                                       "INSERT INTO notices (category, text) VALUES (?1, ?2) "
                                       "ON CONFLICT (category) DO UPDATE SET text = excluded.text");
    if (!change) {
        return false;
    }
    BindText(change.get(), 1, category);
    if (!text.empty()) {
        BindText(change.get(), 2, text);
    }
    if (sqlite3_step(change.get()) == SQLITE_DONE) {
        return true;
    }
    RecordError("cannot change the notice");
    return false;
}

std::optional<std::map<std::string, std::string>> Database::Notices() {
    std::map<std::string, std::string> notices;
    StatementHandle select = Prepare("SELECT category, text FROM notices");
    if (!select) {
        return std::nullopt;
    }
    // Remembering the last step code tells a finished scan (SQLITE_DONE) apart from one that
    // stopped on an error midway, which would otherwise return a partial map.
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        notices[ColumnBytes(select.get(), 0)] = ColumnBytes(select.get(), 1);
    }
    if (step != SQLITE_DONE) {
        RecordError("cannot read the notices");
        return std::nullopt;
    }
    return notices;
}

// Uses < where FindSession uses >=, so a session exactly at the cutoff is still found and not yet
// dropped.
bool Database::DropExpiredSessions(int64_t lifetimeSeconds) {
    StatementHandle remove = Prepare("DELETE FROM sessions WHERE created < ?1");
    if (!remove) {
        return false;
    }
    sqlite3_bind_int64(remove.get(), 1,
                       static_cast<sqlite3_int64>(std::time(nullptr) - lifetimeSeconds));
    return sqlite3_step(remove.get()) == SQLITE_DONE;
}

bool Database::AddSession(const std::string& q, const std::string& t, int64_t zid) {
    // created and last_used both take ?4, so a new session counts as used at the moment it opens.
    StatementHandle insert =
        Prepare("INSERT INTO sessions (q, t, zid, created, last_used) VALUES (?1, ?2, ?3, ?4, ?4)");
    if (!insert) {
        return false;
    }
    BindText(insert.get(), 1, q);
    BindText(insert.get(), 2, t);
    sqlite3_bind_int64(insert.get(), 3, static_cast<sqlite3_int64>(zid));
    sqlite3_bind_int64(insert.get(), 4, static_cast<sqlite3_int64>(std::time(nullptr)));
    if (sqlite3_step(insert.get()) == SQLITE_DONE) {
        return true;
    }
    RecordError("cannot open the session");
    return false;
}

Database::KeepResult Database::AddSyncVersion(int64_t zid, int category, const SyncVersion& version,
                                              int keep, int64_t quotaBytes) {
    // IMMEDIATE takes the write lock before the insert, so the quota check and the commit see no
    // other writer in between.
    if (!Execute("BEGIN IMMEDIATE")) {
        return KeepResult::Failed;
    }
    StatementHandle insert = Prepare(
        "INSERT INTO sync_versions (zid, category, received, size, md5, param, data) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Keeps the newest keep ids of this zid and category and deletes the rest, including older
    // rows from before. For example, with keep 3 and ids 1, 2, 3 stored, inserting id 4 deletes id
    // 1.
    StatementHandle prune = Prepare(
        "DELETE FROM sync_versions WHERE zid = ?1 AND category = ?2 AND id NOT IN "
        "(SELECT id FROM sync_versions WHERE zid = ?1 AND category = ?2 ORDER BY id DESC "
        "LIMIT ?3)");
    // After the oldest versions made room: what the account keeps in all.
    StatementHandle total =
        Prepare("SELECT COALESCE(SUM(size), 0) FROM sync_versions WHERE zid = ?1");
    bool done = insert && prune && total;
    bool full = false;
    if (done) {
        sqlite3_bind_int64(insert.get(), 1, static_cast<sqlite3_int64>(zid));
        sqlite3_bind_int(insert.get(), 2, category);
        sqlite3_bind_int64(insert.get(), 3, static_cast<sqlite3_int64>(version.received));
        sqlite3_bind_int64(insert.get(), 4, static_cast<sqlite3_int64>(version.size));
        BindText(insert.get(), 5, version.md5);
        BindText(insert.get(), 6, version.param);
        BindBlob(insert.get(), 7, version.data);
        sqlite3_bind_int64(prune.get(), 1, static_cast<sqlite3_int64>(zid));
        sqlite3_bind_int(prune.get(), 2, category);
        sqlite3_bind_int(prune.get(), 3, keep);
        sqlite3_bind_int64(total.get(), 1, static_cast<sqlite3_int64>(zid));
        done = sqlite3_step(insert.get()) == SQLITE_DONE &&
               sqlite3_step(prune.get()) == SQLITE_DONE && sqlite3_step(total.get()) == SQLITE_ROW;
        // The sum covers every category of the account after pruning. For example, with quotaBytes
        // 1000 and kept sizes 400 and 700 after this insert, 1100 > 1000 refuses the upload.
        full = done && sqlite3_column_int64(total.get(), 0) > quotaBytes;
    }
    // Both a failed step and a quota overrun undo the insert and the prune together. Only a
    // failure records an error, and done then separates Full from Failed.
    if (!done || full) {
        if (!done) {
            RecordError("cannot keep the upload");
        }
        Execute("ROLLBACK");
        return done ? KeepResult::Full : KeepResult::Failed;
    }
    return Execute("COMMIT") ? KeepResult::Kept : KeepResult::Failed;
}

std::optional<SyncVersion> Database::LatestSyncVersion(int64_t zid, int category, bool withData) {
    // Without data, the '' placeholder keeps the data column at index 5, so VersionRow and
    // ColumnBytes(5) read the same layout for both statements, and data comes back empty.
    StatementHandle select =
        Prepare(withData ? "SELECT id, received, size, md5, param, data FROM sync_versions "
                           "WHERE zid = ?1 AND category = ?2 ORDER BY id DESC LIMIT 1"
                         : "SELECT id, received, size, md5, param, '' FROM sync_versions "
                           "WHERE zid = ?1 AND category = ?2 ORDER BY id DESC LIMIT 1");
    if (!select) {
        return std::nullopt;
    }
    sqlite3_bind_int64(select.get(), 1, static_cast<sqlite3_int64>(zid));
    sqlite3_bind_int(select.get(), 2, category);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    SyncVersion version = VersionRow(select.get());
    version.data = ColumnBytes(select.get(), 5);
    return version;
}

// Leaves data empty in every entry. Prepare or step failures end in an empty or shortened list
// without a separate signal.
std::vector<SyncVersion> Database::SyncVersions(int64_t zid, int category) {
    std::vector<SyncVersion> versions;
    StatementHandle select = Prepare(
        "SELECT id, received, size, md5, param FROM sync_versions "
        "WHERE zid = ?1 AND category = ?2 ORDER BY id DESC");
    if (!select) {
        return versions;
    }
    sqlite3_bind_int64(select.get(), 1, static_cast<sqlite3_int64>(zid));
    sqlite3_bind_int(select.get(), 2, category);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        versions.push_back(VersionRow(select.get()));
    }
    return versions;
}

}  // namespace orb
