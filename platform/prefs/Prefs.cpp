#include "platform/prefs/Prefs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace fs = std::filesystem;

namespace {

// Written into the file header of every store we create ("RMPL"), so that a database of another program
// found at our path is recognised and left alone instead of being taken over.
constexpr int32_t kApplicationId = 0x524D504C;
constexpr int32_t kSchemaVersion = 1;

// The table is keyed by the exact bytes of the key (BINARY collation: case-sensitive). `value` has no
// declared type, so SQLite keeps what we bind: INTEGER for ints, REAL for floats (a double holds every
// float exactly; NaN is stored as NULL), TEXT for strings.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

struct Store {
    sqlite3* db = nullptr;  // null while closed, or when no file could be opened (memory only)
    std::string path;
    // Every row of the table, so reads never touch the database. Also the whole store in memory-only mode.
    std::map<std::string, PrefEntry, std::less<>> entries;
    Statement upsert, erase, eraseAll;
    // What changed since the last commit, so that a transaction SQLite rolled back on an I/O error can be
    // written again from `entries` at the next Flush.
    std::set<std::string, std::less<>> dirtyKeys;
    bool clearedSinceCommit = false;
    bool pending = false;             // a write is waiting for a commit
    bool reportedWriteError = false;  // one error line per failing stretch of commits, not one per try
    bool reportedLocked = false;      // one line while another process keeps the store locked
    bool closing = false;             // the last commit: Close reports what it could not write
    bool loaded = false;              // the keys were read from the file (open, or open read-only)
};

Store& S() {
    static Store store;
    return store;
}


bool SameValue(const PrefEntry& a, const PrefEntry& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case PrefKind::Int:
            return a.intValue == b.intValue;
        // Bitwise, so that -0.0 replaces 0.0 and a NaN replaces the same NaN without a write.
        case PrefKind::Float:
            return std::bit_cast<uint32_t>(a.floatValue) == std::bit_cast<uint32_t>(b.floatValue);
        case PrefKind::String:
            return a.stringValue == b.stringValue;
    }
    return false;
}

bool IsDamaged(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Runs SQL without parameters: pragmas and fixed statements only, never anything holding a key or a value.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a query returning one integer (a pragma). Returns the SQLite result code.
int QueryInt(sqlite3* db, const char* sql, int64_t& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement stmt(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    out = sqlite3_column_int64(raw, 0);
    return SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// What Open found at the path.
enum class Verdict {
    Ours,      // a store of ours that passed its checks
    Fresh,     // no file, an empty file, or an empty database: becomes a new store
    Foreign,   // not a store of ours, or a damaged one: moved aside
    Unusable,  // could not be read at all (permissions, I/O, locked): memory only
};
struct Inspection {
    Verdict verdict;
    std::string reason;  // for Foreign and Unusable, completes "Preference store <path> ..."
};

Inspection Damaged(sqlite3* db) {
    return {Verdict::Foreign, fmt::format("is damaged ({})", sqlite3_errmsg(db))};
}
Inspection Unreadable(sqlite3* db) {
    return {Verdict::Unusable, fmt::format("cannot be read ({})", sqlite3_errmsg(db))};
}

// What the first bytes of the file at the path say.
struct HeaderCheck {
    enum { Database, NotADatabase, Damaged, Unreadable } verdict;
    std::string reason;  // Unreadable: why, e.g. "Permission denied"; Damaged: what is wrong
};

// The database size a header states, in bytes, when the header vouches for it (the size field is valid
// only while the change counter matches the "version valid for" number); 0 when it does not. The product
// of a 32-bit page count and a page size of at most 65536 fits in 64 bits.
uint64_t StatedSize(const unsigned char* h) {
    auto be32 = [&](size_t at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | uint32_t{h[at + 3]};
    };
    const uint32_t raw = (uint32_t{h[16]} << 8) | uint32_t{h[17]};
    const uint64_t pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return 0;
    if (be32(24) != be32(92)) return 0;
    return uint64_t{be32(28)} * pageSize;
}

// A non-empty file must start with the database header. Checked before SQLite sees the file, because
// SQLite would treat a -journal beside a foreign file as its own and roll it back or remove it. (An empty
// main file can be ours: a store killed while it was being created keeps its first commit in the -wal.)
// A file we cannot read says nothing about its contents: it is reported and left alone, never taken for
// a foreign one.
HeaderCheck CheckHeader(const std::string& path) {
    // Not following a FIFO or a device: opening one for reading can block or read forever.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return {HeaderCheck::Database, ""};
        return {HeaderCheck::Unreadable, ec.message()};
    }
    if (!fs::exists(st)) return {HeaderCheck::Database, ""};
    if (!fs::is_regular_file(st)) return {HeaderCheck::Unreadable, "not a regular file"};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {HeaderCheck::Unreadable, std::strerror(errno)};
    static constexpr char kHeader[16] = "SQLite format 3";  // with its terminating NUL: 16 bytes
    // The first 100 bytes: the magic text, then the page size and the database size.
    unsigned char head[100] = {};
    size_t got = 0;
    int readError = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    struct stat info{};
    const bool measured = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (readError != 0) return {HeaderCheck::Unreadable, std::strerror(readError)};
    if (got == 0) return {HeaderCheck::Database, ""};  // empty: a fresh store
    if (got < sizeof kHeader || !std::equal(kHeader, kHeader + sizeof kHeader, reinterpret_cast<const char*>(head)))
        return {HeaderCheck::NotADatabase, ""};
    // A file cut short (a copy that stopped, a full disk): SQLite would read the missing bytes as zeros
    // and hand back texts with NULs in them, and its own checks do not look at the values.
    const uint64_t stated = got == sizeof head ? StatedSize(head) : 0;
    if (got < sizeof head || (measured && static_cast<uint64_t>(info.st_size) < stated))
        return {HeaderCheck::Damaged, fmt::format("is cut short ({} bytes, its header says {})",
                                                  measured ? static_cast<uint64_t>(info.st_size) : got, stated)};
    return {HeaderCheck::Database, ""};
}

// Reads the file without writing to it, so that a file we move aside keeps its bytes.
Inspection Inspect(sqlite3* db) {
    int64_t appId = 0;
    int rc = QueryInt(db, "PRAGMA application_id", appId);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_NOTADB) return {Verdict::Foreign, "is not a database"};
        return IsDamaged(rc) ? Damaged(db) : Unreadable(db);
    }

    sqlite3_stmt* raw = nullptr;
    // The full check: besides the pages, every index against its table.
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &raw, nullptr);
    Statement check(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) return IsDamaged(rc) ? Damaged(db) : Unreadable(db);
    const std::string result = ColumnText(raw, 0);
    if (result != "ok") {
        std::string oneLine = result;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        return {Verdict::Foreign, fmt::format("failed its integrity check ({})", oneLine)};
    }
    check.reset();

    std::vector<std::pair<std::string, std::string>> objects;  // (type, name) of everything in the schema
    rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_schema", -1, &raw, nullptr);
    Statement schema(raw);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            objects.emplace_back(ColumnText(raw, 0), ColumnText(raw, 1));
        }
    }
    if (rc != SQLITE_DONE) return IsDamaged(rc) ? Damaged(db) : Unreadable(db);
    schema.reset();

    if (appId == 0 && objects.empty()) return {Verdict::Fresh, ""};
    if (appId != kApplicationId) {
        if (appId == 0) return {Verdict::Foreign, "is a database with tables that are not ours"};
        return {Verdict::Foreign, fmt::format("belongs to another application (application_id {:#010x})",
                                              static_cast<uint32_t>(appId))};
    }
    bool onlyOurTable = objects.size() == 1 && objects[0].first == "table" && objects[0].second == "prefs";
    if (onlyOurTable) {
        rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", -1, &raw,
                                nullptr);
        Statement columns(raw);
        std::vector<std::string> names;
        if (rc == SQLITE_OK) {
            while (sqlite3_step(raw) == SQLITE_ROW) names.push_back(ColumnText(raw, 0));
        }
        onlyOurTable = names == std::vector<std::string>{"key", "kind", "value"};
    }
    if (!onlyOurTable) return {Verdict::Foreign, "has a schema that is not ours"};
    return {Verdict::Ours, ""};
}

// Reads every row into `entries`. A row whose value does not fit its kind (the file was edited by hand)
// is skipped with a warning: the key then reads as absent until it is written again.
// Returns a reason when reading the rows shows the file is damaged (SQLite's "malformed" on a page the
// integrity check let through); the caller then moves the file aside.
std::string LoadEntries(sqlite3* db, Store& s) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr) != SQLITE_OK)
        return fmt::format("cannot be read ({})", sqlite3_errmsg(db));
    Statement stmt(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        PrefEntry e;
        if (const void* key = sqlite3_column_blob(raw, 0)) {
            e.key.assign(static_cast<const char*>(key), sqlite3_column_bytes(raw, 0));
        }
        const int64_t kind = sqlite3_column_int64(raw, 1);
        const int type = sqlite3_column_type(raw, 2);
        bool valid = false;
        if (kind == static_cast<int64_t>(PrefKind::Int) && type == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(raw, 2);
            valid = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
            e.kind = PrefKind::Int;
            e.intValue = static_cast<int32_t>(v);
        } else if (kind == static_cast<int64_t>(PrefKind::Float) &&
                   (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL)) {
            e.kind = PrefKind::Float;
            const double d = type == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(raw, 2);
            // Every float we write reads back exactly; a finite double past the float range was not
            // written by us, and converting it would be undefined.
            valid = !std::isfinite(d) || std::fabs(d) <= std::numeric_limits<float>::max();
            e.floatValue = valid ? static_cast<float>(d) : 0.0f;
        } else if (kind == static_cast<int64_t>(PrefKind::String) &&
                   (type == SQLITE_TEXT || type == SQLITE_BLOB)) {
            valid = true;
            e.kind = PrefKind::String;
            const void* bytes = sqlite3_column_blob(raw, 2);
            if (bytes) e.stringValue.assign(static_cast<const char*>(bytes), sqlite3_column_bytes(raw, 2));

            // Texts go on to JSON lines and the screen, which need UTF-8; the file keeps its bytes until
            // the key is written again.
            if (!Utf8::IsValid(e.stringValue)) {
                Log::Warning("Preference store {}: the text of {} is not valid UTF-8; reading its bad bytes as U+FFFD",
                             s.path, Log::Quote(Utf8::Sanitized(e.key)));
                e.stringValue = Utf8::Sanitized(e.stringValue);
            }
        }
        if (!valid) {
            Log::Warning("Preference store {}: ignoring key {}, its value does not match its kind",
                         s.path, Log::Quote(Utf8::Sanitized(e.key)));
            continue;
        }
        std::string key = e.key;
        s.entries.insert_or_assign(std::move(key), std::move(e));
    }
    if (rc != SQLITE_DONE && IsDamaged(rc)) return fmt::format("is damaged ({})", sqlite3_errmsg(db));
    if (rc != SQLITE_DONE)
        Log::Error("Preference store {}: reading its keys stopped ({}); {} keys were read", s.path, sqlite3_errmsg(db),
                   s.entries.size());
    return {};
}

// Makes a file that passed Inspect ready for use: journal and sync settings, the table of a fresh store,
// the statements used for writing.
bool Prepare(sqlite3* db, bool fresh, Store& s) {
    // WAL: a commit appends to the -wal file and never rewrites the main file in place, so a process killed
    // at any moment leaves the last committed transaction intact. synchronous=NORMAL skips the fsync at
    // each commit: a committed write is in the OS page cache, which outlives a killed process (the case that
    // matters, and what happens when a phone OS ends a paused game). Only a power loss or OS crash can
    // undo the last commits, never corrupt the file; FULL would buy that with an fsync on the main thread
    // at every Flush.
    sqlite3_stmt* raw = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &raw, nullptr) == SQLITE_OK) {
        Statement stmt(raw);
        if (sqlite3_step(raw) == SQLITE_ROW) mode = ColumnText(raw, 0);
    }
    if (mode != "wal") {
        Log::Warning("Preference store {}: WAL journal unavailable ({}), using \"{}\"", s.path,
                     sqlite3_errmsg(db), mode);
    }
    Exec(db, "PRAGMA synchronous = NORMAL");

    if (fresh) {
        // Pragmas take no bound parameters; these are our own constants.
        const std::string stamp = fmt::format("PRAGMA application_id = {}; PRAGMA user_version = {};",
                                              kApplicationId, kSchemaVersion);
        // One transaction: a kill during creation leaves either nothing or a complete empty store.
        if (Exec(db, "BEGIN IMMEDIATE") != SQLITE_OK || Exec(db, stamp.c_str()) != SQLITE_OK ||
            Exec(db, kCreateTable) != SQLITE_OK || Exec(db, "COMMIT") != SQLITE_OK) {
            Log::Error("Preference store {} could not be created: {}", s.path, sqlite3_errmsg(db));
            Exec(db, "ROLLBACK");
            return false;
        }
    }

    auto prepare = [&](const char* sql, Statement& out) {
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        out.reset(st);
        return rc == SQLITE_OK;
    };
    if (!prepare("INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                 s.upsert) ||
        !prepare("DELETE FROM prefs WHERE key = ?1", s.erase) || !prepare("DELETE FROM prefs", s.eraseAll)) {
        Log::Error("Preference store {}: {}", s.path, sqlite3_errmsg(db));
        return false;
    }
    // Our own file from here on: fold the WAL back into it when the store closes.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The files SQLite keeps beside a database, moved together with it.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Renames the file at `path` (and the files beside it) to the first free "<path>.corrupt-<n>". Nothing is
// deleted. Returns false when something could not be moved; a fresh store must then not be started at
// `path`, because SQLite would read a stale -wal or -journal left beside it.
bool MoveAside(const std::string& path, const std::string& reason) {
    std::string aside;
    for (int n = 1;; ++n) {
        aside = path + ".corrupt-" + std::to_string(n);
        bool taken = Exists(aside);
        for (const char* side : kSideFiles) taken = taken || Exists(aside + side);
        if (!taken) break;
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    for (const char* side : kSideFiles) {
        if (!ec && Exists(path + side)) fs::rename(path + side, aside + side, ec);
    }
    if (ec) {
        Log::Error("Preference store {} {}, and moving it to {} failed: {}", path, reason, aside,
                   ec.message());
        return false;
    }
    Log::Error("Preference store {} {}; moved it to {} and started a fresh store", path, reason, aside);
    return true;
}

void CloseDatabase(Store& s) {
    s.upsert.reset();
    s.erase.reset();
    s.eraseAll.reset();
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
}

// How many changes wait for a commit, for the log: "3 changes".
std::string Waiting(const Store& s) {
    const size_t n = s.dirtyKeys.size() + (s.clearedSinceCommit ? 1 : 0);
    return fmt::format("{} change{}", n, n == 1 ? "" : "s");
}

// `sys` is errno as the failing call left it: the system's reason says what SQLite's does not ("File too
// large" for the file-size limit, "No space left on device").
void ReportWriteError(Store& s, std::string_view what, int sys = 0) {
    if (s.reportedWriteError || s.closing) return;
    s.reportedWriteError = true;
    Log::Error("Preference store {}: {} failed: {}{}; the last saved state is kept, {} stay in memory and are "
               "tried again",
               s.path, what, sqlite3_errmsg(s.db), sys != 0 ? fmt::format(" ({})", std::strerror(sys)) : "", Waiting(s));
}

// How long one commit may wait for another process's lock. In a frame this is all a locked store costs;
// the changes then stay in memory and the next commit (a second later) tries again.
constexpr int kFrameBusyMs = 10;
// How long the commit at exit may wait, in all, before it reports what it could not write.
constexpr int kExitBusyMs = 2000;

// Runs a prepared write statement and resets it for the next use.
bool Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

bool WriteEntry(Store& s, const PrefEntry& e) {
    sqlite3_stmt* st = s.upsert.get();
    sqlite3_bind_text(st, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 2, static_cast<int>(e.kind));
    switch (e.kind) {
        case PrefKind::Int:
            sqlite3_bind_int(st, 3, e.intValue);
            break;
        case PrefKind::Float:
            sqlite3_bind_double(st, 3, e.floatValue);
            break;
        case PrefKind::String:
            sqlite3_bind_text(st, 3, e.stringValue.data(), static_cast<int>(e.stringValue.size()),
                              SQLITE_STATIC);
            break;
    }
    return Step(st);
}

bool EraseKey(Store& s, const std::string& key) {
    sqlite3_bind_text(s.erase.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return Step(s.erase.get());
}

// Records a change already applied to `entries`; the next Flush writes it. Nothing here touches the
// file, so a write never waits for a lock or meets a full disk in the middle of a frame.
void Changed(Store& s, const std::string& key, bool cleared = false) {
    if (!s.db) return;
    if (cleared) {
        s.clearedSinceCommit = true;
        s.dirtyKeys.clear();
    } else {
        s.dirtyKeys.insert(key);
    }
    s.pending = true;
}

// Writes every change since the last commit from `entries`, into the open transaction.
bool Replay(Store& s) {
    if (s.clearedSinceCommit && !Step(s.eraseAll.get())) return false;
    for (const std::string& key : s.dirtyKeys) {
        auto it = s.entries.find(key);
        if (!(it != s.entries.end() ? WriteEntry(s, it->second) : EraseKey(s, key))) return false;
    }
    return true;
}

void Put(PrefEntry e) {
    Store& s = S();
    auto it = s.entries.find(e.key);
    // Writing the value a key already holds changes nothing, so it opens no transaction.
    if (it != s.entries.end() && SameValue(it->second, e)) return;
    std::string key = e.key;
    s.entries.insert_or_assign(key, std::move(e));
    Changed(s, key);
}

// The entry under `key` when it holds `kind`. A key of another kind reads as absent, with a warning.
const PrefEntry* Lookup(const std::string& key, PrefKind kind) {
    const Store& s = S();
    auto it = s.entries.find(key);
    if (it == s.entries.end()) return nullptr;
    if (it->second.kind != kind) {
        Log::Warning("Preference \"{}\" is stored as {} but was read as {}; using the default", key,
                     PrefKindName(it->second.kind), PrefKindName(kind));
        return nullptr;
    }
    return &it->second;
}

}  // namespace

namespace Prefs {

bool Open(const std::string& path) {
    Close();
    // A write past the file-size limit (ulimit -f) raises SIGXFSZ, which ends the process by default.
    // Ignored, the write fails with EFBIG instead, and the store reports it like a full disk.
    static const bool ignoreFileSizeSignal = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignoreFileSizeSignal;
    Store& s = S();
    s.path = path;
    if (path.empty()) {
        Log::Error("Preference store has no path; keeping preferences in memory for this run");
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    // Two attempts: the file found at the path, then a fresh one after moving a foreign file aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HeaderCheck header = CheckHeader(path);
        if (header.verdict == HeaderCheck::Damaged) {
            if (attempt == 0 && MoveAside(path, header.reason)) continue;
            break;
        }
        if (header.verdict == HeaderCheck::Unreadable) {
            Log::Error("Preference store {} cannot be read ({}); it is left as it is, and preferences are kept "
                       "in memory for this run",
                       path, header.reason);
            return false;
        }
        if (header.verdict == HeaderCheck::NotADatabase) {
            if (attempt == 0 && MoveAside(path, "is not a database")) continue;
            break;
        }
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            Log::Error(
                "Preference store {} cannot be opened ({}){}; keeping preferences in memory for this run",
                path, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
                ec ? fmt::format(", its folder could not be created: {}", ec.message()) : "");
            sqlite3_close(db);
            return false;
        }
        // Until the file is known to be ours, closing must not fold a -wal into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Another process (the prefs command beside a running game) may hold the write lock for a moment;
        // opening happens before the first frame, so it may wait a little longer than a commit does.
        sqlite3_busy_timeout(db, 1000);

        const Inspection found = Inspect(db);
        if (found.verdict == Verdict::Foreign) {
            sqlite3_close(db);
            if (attempt == 0 && MoveAside(path, found.reason)) continue;
            break;
        }
        if (found.verdict == Verdict::Unusable) {
            Log::Error("Preference store {} {}; it is left as it is, and preferences are kept in memory for "
                       "this run",
                       path, found.reason);
            sqlite3_close(db);
            return false;
        }
        if (sqlite3_db_readonly(db, "main") == 1) {
            if (found.verdict == Verdict::Ours) {
                if (const std::string damage = LoadEntries(db, s); !damage.empty()) {
                    s.entries.clear();
                    Log::Error("Preference store {} {}; it is read-only and left as it is", path, damage);
                }
            }
            s.loaded = true;
            sqlite3_close(db);
            Log::Error("Preference store {} is read-only; changes are kept in memory for this run", path);
            return false;
        }
        if (!Prepare(db, found.verdict == Verdict::Fresh, s)) {
            s.upsert.reset();
            s.erase.reset();
            s.eraseAll.reset();
            sqlite3_close(db);
            break;
        }
        if (const std::string damage = LoadEntries(db, s); !damage.empty()) {
            s.entries.clear();
            CloseDatabase(s);
            sqlite3_close(db);
            if (attempt == 0 && MoveAside(path, damage)) continue;
            break;
        }
        sqlite3_busy_timeout(db, kFrameBusyMs);
        s.db = db;
        s.loaded = true;
        Log::Info("Preferences: {} ({} keys)", path, s.entries.size());
        return true;
    }
    Log::Error("Preference store {}: no usable store; keeping preferences in memory for this run", path);
    return false;
}

void Close() {
    Store& s = S();
    if (s.db) {
        // The last commit may wait longer for a lock than a frame may, but not forever.
        sqlite3_busy_timeout(s.db, kExitBusyMs);
        s.closing = true;  // the line below says it all
        Flush();
        if (s.pending) {
            std::string keys;
            size_t listed = 0;
            for (const std::string& key : s.dirtyKeys) {
                if (listed++ == 8) {
                    keys += ", ...";
                    break;
                }
                keys += (keys.empty() ? "" : ", ") + Log::Quote(Utf8::Sanitized(key));
            }
            if (s.clearedSinceCommit) keys = "the emptying of the store" + (keys.empty() ? "" : ", " + keys);
            Log::Error("Preference store {}: {} could not be written before closing ({}): {}; the file keeps the "
                       "last saved state",
                       s.path, Waiting(s), sqlite3_errmsg(s.db), keys);
            if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
        }
        CloseDatabase(s);
    }
    s = Store{};
}

bool IsOpen() {
    return S().db != nullptr;
}

bool IsLoaded() {
    return S().loaded;
}

const std::string& Path() {
    return S().path;
}

std::string DefaultPath(const std::string& dataDir) {
    if (!dataDir.empty()) return (fs::path(dataDir) / "prefs.db").string();
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "rampline" / "prefs.db").string();
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return "prefs.db";
    return (fs::path(home) / ".local" / "share" / "rampline" / "prefs.db").string();
}

int32_t GetInt(const std::string& key, int32_t defaultValue) {
    const PrefEntry* e = Lookup(key, PrefKind::Int);
    return e ? e->intValue : defaultValue;
}

float GetFloat(const std::string& key, float defaultValue) {
    const PrefEntry* e = Lookup(key, PrefKind::Float);
    return e ? e->floatValue : defaultValue;
}

std::string GetString(const std::string& key, const std::string& defaultValue) {
    const PrefEntry* e = Lookup(key, PrefKind::String);
    return e ? e->stringValue : defaultValue;
}

void SetInt(const std::string& key, int32_t value) { Put(PrefEntry::Int(key, value)); }

void SetFloat(const std::string& key, float value) { Put(PrefEntry::Float(key, value)); }

void SetString(const std::string& key, const std::string& value) {
    if (!Utf8::IsValid(value)) {
        Log::Warning("Preference \"{}\": the text written is not valid UTF-8; storing its bad bytes as U+FFFD",
                     Utf8::Sanitized(key));
        Put(PrefEntry::String(key, Utf8::Sanitized(value)));
        return;
    }
    Put(PrefEntry::String(key, value));
}

bool HasKey(const std::string& key) {
    return S().entries.contains(key);
}

void DeleteKey(const std::string& key) {
    Store& s = S();
    if (s.entries.erase(key) == 0) return;
    Changed(s, key);
}

void DeleteAll() {
    Store& s = S();
    s.entries.clear();
    Changed(s, "", true);
}

void Flush() {
    Store& s = S();
    if (!s.db || !s.pending) return;
    // BEGIN IMMEDIATE takes the write lock at once: a store another process holds locked is found here,
    // after at most the busy timeout, and not halfway through the writes.
    int rc = Exec(s.db, "BEGIN IMMEDIATE");
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        if (!s.reportedLocked && !s.closing) {
            s.reportedLocked = true;
            Log::Warning("Preference store {} is locked by another process; {} stay in memory and are written "
                         "when it is free",
                         s.path, Waiting(s));
        }
        return;
    }
    bool ok = rc == SQLITE_OK;
    if (!ok) ReportWriteError(s, "starting a transaction");
    errno = 0;
    if (ok && !Replay(s)) {
        ok = false;
        ReportWriteError(s, "writing the changes", errno);
    }
    if (ok && Exec(s.db, "COMMIT") != SQLITE_OK) {
        ok = false;
        ReportWriteError(s, "commit", errno);
    }
    if (!ok) {
        // Nothing of this attempt stays in the file; everything stays pending in memory, and the next Flush
        // starts over from `entries`.
        if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
        return;
    }
    if ((s.reportedLocked || s.reportedWriteError) && !s.closing)
        Log::Info("Preference store {}: the changes kept in memory are written", s.path);
    s.pending = false;
    s.reportedWriteError = false;
    s.reportedLocked = false;
    s.clearedSinceCommit = false;
    s.dirtyKeys.clear();
}

bool HasPendingWrites() {
    const Store& s = S();
    return s.db != nullptr && s.pending;
}

std::optional<PrefEntry> Find(const std::string& key) {
    const Store& s = S();
    auto it = s.entries.find(key);
    if (it == s.entries.end()) return std::nullopt;
    return it->second;
}

std::vector<PrefEntry> All() {
    const Store& s = S();
    std::vector<PrefEntry> all;
    all.reserve(s.entries.size());
    for (const auto& [key, entry] : s.entries) all.push_back(entry);
    return all;
}

}  // namespace Prefs

const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int: return "int";
        case PrefKind::Float: return "float";
        case PrefKind::String: return "string";
    }
    return "unknown";
}
