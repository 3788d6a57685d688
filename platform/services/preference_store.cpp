#include "platform/services/preference_store.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/files.h"

namespace platform {

// Crash safety: the store uses SQLite's write-ahead log with synchronous=NORMAL.
// - The process-wide store commits at the end of every frame that changed it, so commits
//   must be cheap: in WAL mode a commit appends the changed pages to the log without
//   syncing, which takes microseconds and survives a killed process (the pages are in the
//   operating system's hands). Save() (app close and pause) then checkpoints, which syncs
//   the log and the database, so a save that returned survives a power cut too. A power
//   cut between saves loses at most the commits since the last one, never the file.
// - A process killed mid-commit leaves a log whose last transaction is incomplete; SQLite
//   ignores it on the next open, which brings back the previous complete commit.
// - Closing the last connection checkpoints and removes the log, so a closed store is one
//   self-contained file again (nothing to carry along when it is backed up).

namespace {

constexpr int kApplicationId = 0x45764C50;  // marks our files; anything else is not a store
constexpr int kSchemaVersion = 1;

enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { _rc = sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return _rc == SQLITE_OK && _stmt != nullptr; }
    int PrepareCode() const { return _rc; }
    sqlite3_stmt* Get() const { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc = SQLITE_OK;
};

// Only these say the file itself is damaged. Anything else (busy, locked, an I/O error, a
// journal that cannot be opened, no memory) says nothing about the file's contents.
bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The files SQLite keeps beside a database; they belong to it.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

struct InstanceState {
    std::unique_ptr<PreferenceStore> store;
    std::string path;  // empty: default
};

InstanceState& Shared() {
    static InstanceState state;
    return state;
}

}  // namespace

PreferenceStore::PreferenceStore(std::string filePath, int busyWaitMs)
        : _path(std::move(filePath)), _busyWaitMs(std::max(busyWaitMs, 0)) {
    Open();
}

PreferenceStore::~PreferenceStore() { CloseConnection(); }

PreferenceStore& PreferenceStore::Instance() {
    InstanceState& state = Shared();
    if (!state.store) {
        std::string path =
            state.path.empty() ? Files::Combine(Files::PersistentDataPath(), "prefs.sqlite") : state.path;
        state.store = std::make_unique<PreferenceStore>(std::move(path));
    }
    return *state.store;
}

void PreferenceStore::SetInstancePath(std::string filePath) {
    Shared().path = std::move(filePath);
    Shared().store.reset();
}

void PreferenceStore::ResetInstance() { Shared().store.reset(); }

PreferenceStore* PreferenceStore::OpenInstance() { return Shared().store.get(); }

void PreferenceStore::JoinFrameLoop() { Engine::Join(FrameSlot::PreferenceCommit, &PreferenceStore::CommitInstance); }

void PreferenceStore::CommitInstance() {
    PreferenceStore* store = Shared().store.get();
    if (store != nullptr && store->HasUnsavedChanges()) store->Commit();
}

// ---- reading and writing in memory ----

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const std::int32_t* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = _values.find(key);
    if (it != _values.end()) {
        if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

void PreferenceStore::MarkDirty(std::string_view key) {
    if (_dirty.find(key) == _dirty.end()) _dirty.emplace(key);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), Value(std::int32_t{value}));
    } else {
        it->second = std::int32_t{value};
    }
    MarkDirty(key);
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), Value(value));
    } else {
        it->second = value;
    }
    MarkDirty(key);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), Value(std::string(value)));
    } else if (std::string* text = std::get_if<std::string>(&it->second)) {
        text->assign(value);
    } else {
        it->second = std::string(value);
    }
    MarkDirty(key);
}

bool PreferenceStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    MarkDirty(key);
}

void PreferenceStore::DeleteAll() {
    _values.clear();
    _dirty.clear();
    _clearAll = true;
}

// ---- the file ----

bool PreferenceStore::OpenConnection() {
    CloseConnection();
    const std::string folder = Files::ParentDirectory(_path);
    if (!folder.empty()) Files::CreateDirectory(folder);
    const int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error(fmt::format("PreferenceStore: cannot open '{}': {}", _path,
                               _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc)));
        CloseConnection();
        return false;
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, _busyWaitMs);
    return true;
}

std::optional<PreferenceStore::FileStamp> PreferenceStore::StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void PreferenceStore::Restamp() {
    if (_db == nullptr) {
        _stamp.reset();
    } else {
        _stamp = StampOf(_path);
    }
}

void PreferenceStore::CloseConnection() {
    _stamp.reset();
    if (_db != nullptr) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

void PreferenceStore::Open() {
    std::error_code ec;
    if (std::filesystem::is_regular_file(_path, ec) && std::filesystem::file_size(_path, ec) == 0 && !ec) {
        // SQLite takes an empty file for a new store; a store that was there is gone.
        Log::Warning(
            fmt::format("PreferenceStore: '{}' is empty (0 bytes) where a store was expected; starting "
                        "a fresh store",
                        _path));
    }
    if (!OpenConnection()) return;
    std::string why;
    switch (LoadAll(_values, why)) {
        case LoadResult::Ok: Restamp(); break;
        case LoadResult::Garbled:
            // Some rows could not be read: keep the rest, set the damaged file aside and
            // write what survived into a fresh one, so the file is whole again.
            SetAside(why);
            if (_db == nullptr) return;
            RewriteEverything();
            {
                bool rewrite = false;
                WritePending(rewrite, true);
            }
            break;
        case LoadResult::Damaged:
            _values.clear();
            SetAside(why);
            break;
        case LoadResult::Unreadable:
            _values.clear();
            StopSaving(why);
            break;
    }
}

void PreferenceStore::RewriteEverything() {
    _clearAll = true;
    _dirty.clear();
    for (const auto& entry : _values) _dirty.insert(entry.first);
}

// Why the file could not be read, for a failure that is not damage.
std::string PreferenceStore::Unreadable(std::string_view what) const {
    const int rc = sqlite3_extended_errcode(_db);
    if (IsBusyCode(rc)) {
        return fmt::format("another program holds it busy (waited {:.1f} s)", static_cast<double>(_busyWaitMs) / 1000);
    }
    std::string reason = fmt::format("{}: {}", what, sqlite3_errmsg(_db));
    for (const char* suffix : kSideFiles) {
        const std::string side = _path + suffix;
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(side, ec);
        if (ec || !std::filesystem::exists(status)) continue;
        if (!std::filesystem::is_regular_file(status)) {
            reason += fmt::format("; its journal '{}' cannot be opened: it is not a file", side);
        } else if (::access(side.c_str(), R_OK | W_OK) != 0) {
            reason += fmt::format("; its journal '{}' cannot be opened: {}", side, std::strerror(errno));
        }
    }
    return reason;
}

// Reads every entry into `out`. Ok: a usable store (a new, empty file is given the
// store's table). Garbled: a store, but some entries could not be understood (those are
// skipped). Damaged: the file is damaged or is not a store. Unreadable: it could not be
// read for a reason that says nothing about its contents. `why` says which.
PreferenceStore::LoadResult PreferenceStore::LoadAll(std::map<std::string, Value, std::less<>>& out, std::string& why) {
    auto failed = [&](std::string_view what) {
        const int rc = sqlite3_extended_errcode(_db);
        if (IsDamageCode(rc)) {
            why = fmt::format("{}: {}", what, sqlite3_errmsg(_db));
            return LoadResult::Damaged;
        }
        why = Unreadable(what);
        return LoadResult::Unreadable;
    };
    if (sqlite3_exec(_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed("cannot set it up");
    }
    {
        // The full check: the quick one does not compare the key index with the rows, and a
        // store whose index disagrees with them updates the wrong rows at every save.
        Statement check(_db, "PRAGMA integrity_check(1)");
        if (!check.Ok()) return failed("cannot read it");
        const int rc = sqlite3_step(check.Get());
        if (rc != SQLITE_ROW) return failed("cannot read it");
        const unsigned char* verdict = sqlite3_column_text(check.Get(), 0);
        const std::string_view text = verdict ? reinterpret_cast<const char*>(verdict) : "";
        if (text != "ok") {
            why = fmt::format("the integrity check failed: {}", text);
            return LoadResult::Damaged;
        }
    }
    int applicationId = 0;
    int tableCount = 0;
    {
        Statement id(_db, "PRAGMA application_id");
        if (!id.Ok() || sqlite3_step(id.Get()) != SQLITE_ROW) return failed("cannot read it");
        applicationId = sqlite3_column_int(id.Get(), 0);
        Statement tables(_db, "SELECT count(*) FROM sqlite_master");
        if (!tables.Ok() || sqlite3_step(tables.Get()) != SQLITE_ROW) return failed("cannot read it");
        tableCount = sqlite3_column_int(tables.Get(), 0);
    }
    if (applicationId == 0 && tableCount == 0) {
        // A new (empty) file: give it the store's table.
        const std::string create = fmt::format(
            "BEGIN IMMEDIATE;"
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
            "PRAGMA application_id={};"
            "PRAGMA user_version={};"
            "COMMIT;",
            kApplicationId, kSchemaVersion);
        if (sqlite3_exec(_db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            const LoadResult result = failed("cannot initialise it");
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return result;
        }
    } else {
        if (applicationId != kApplicationId) {
            why = "it is not a preference store";
            return LoadResult::Damaged;
        }
        Statement rows(_db, "SELECT key, kind, value FROM prefs");
        if (!rows.Ok()) {
            if ((rows.PrepareCode() & 0xff) == SQLITE_ERROR) {
                why = "its table is missing or has other columns";
                return LoadResult::Damaged;
            }
            return failed("cannot read it");
        }
        bool garbled = false;
        int rc;
        while ((rc = sqlite3_step(rows.Get())) == SQLITE_ROW) {
            sqlite3_stmt* row = rows.Get();
            if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
                garbled = true;
                continue;
            }
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(row, 0)));
            const sqlite3_int64 kind = sqlite3_column_int64(row, 1);
            const int type = sqlite3_column_type(row, 2);
            if (kind == kInt && type == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (value < std::numeric_limits<std::int32_t>::min() ||
                    value > std::numeric_limits<std::int32_t>::max()) {
                    garbled = true;
                    continue;
                }
                out.insert_or_assign(std::move(key), Value(static_cast<std::int32_t>(value)));
            } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL)) {
                // SQLite keeps no NaN (it stores NULL instead), so NULL reads back as NaN.
                const float value = type == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                        : static_cast<float>(sqlite3_column_double(row, 2));
                out.insert_or_assign(std::move(key), Value(value));
            } else if (kind == kString && type == SQLITE_TEXT) {
                std::string value(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                  static_cast<size_t>(sqlite3_column_bytes(row, 2)));
                out.insert_or_assign(std::move(key), Value(std::move(value)));
            } else {
                garbled = true;
            }
        }
        if (rc != SQLITE_DONE) return failed("cannot read it");
        if (garbled) {
            why = "it holds unreadable entries";
            return LoadResult::Garbled;
        }
    }
    // Switched only once the file is known to be ours: another program's database is set
    // aside exactly as it was. When another connection keeps the switch from happening,
    // the store works on with the rollback journal, which needs every commit synced.
    Statement mode(_db, "PRAGMA journal_mode=WAL");
    const bool wal = mode.Ok() && sqlite3_step(mode.Get()) == SQLITE_ROW &&
                     sqlite3_column_text(mode.Get(), 0) != nullptr &&
                     std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0))) == "wal";
    if (!wal) sqlite3_exec(_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    return LoadResult::Ok;
}

void PreferenceStore::SetAside(std::string_view reason) {
    CloseConnection();
    std::string aside = fmt::format("{}.corrupt-{}", _path, Timestamp());
    for (int n = 2; Files::Exists(aside); ++n) aside = fmt::format("{}.corrupt-{}-{}", _path, Timestamp(), n);
    if (!Files::Move(_path, aside)) {
        Log::Error(
            fmt::format("PreferenceStore: '{}' is damaged ({}) but cannot be moved aside; keeping preferences "
                        "in memory only",
                        _path, reason));
        return;
    }
    // The journal and log left beside a damaged file belong to it, not to the fresh store.
    for (const char* suffix : kSideFiles) {
        if (Files::Exists(_path + suffix)) Files::Move(_path + suffix, aside + suffix);
    }
    std::map<std::string, Value, std::less<>> none;
    std::string why;
    if (!OpenConnection() || LoadAll(none, why) != LoadResult::Ok) {
        Log::Error(
            fmt::format("PreferenceStore: '{}' is damaged ({}); moved it to '{}' but cannot create a fresh "
                        "store there{}{}",
                        _path, reason, aside, why.empty() ? "" : ": ", why));
        CloseConnection();
        return;
    }
    Restamp();
    Log::Error(fmt::format("PreferenceStore: '{}' is damaged ({}); moved it to '{}' and started a fresh store", _path,
                           reason, aside));
}

void PreferenceStore::StopSaving(std::string reason) {
    CloseConnection();
    _notSaving = std::move(reason);
    Log::Error(
        fmt::format("PreferenceStore: cannot read '{}' ({}); the file is left as it is and this session's "
                    "changes are not saved",
                    _path, _notSaving));
}

// Writes the pending changes in one transaction. When the file turns out damaged, or
// replaced or deleted behind the store's back, the store reopens its path (setting a
// damaged file aside) and sets `rewrite`: the file there must now get the whole store.
// Without `wait`, a file that another program holds busy fails at once (nothing logged
// but one warning) and the changes stay pending.
bool PreferenceStore::WritePending(bool& rewrite, bool wait) {
    rewrite = false;
    if (_stamp && StampOf(_path) != _stamp) {
        Log::Warning(
            fmt::format("PreferenceStore: '{}' was changed, replaced or deleted by something else while "
                        "open; saving the whole store there again",
                        _path));
        rewrite = true;
        ReopenChangedFile();
        return false;
    }
    sqlite3_busy_timeout(_db, wait ? _busyWaitMs : 0);
    std::string_view step = "begin";
    bool ok = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok && _clearAll) {
        step = "clear";
        ok = sqlite3_exec(_db, "DELETE FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (ok && !_dirty.empty()) {
        step = "write";
        Statement upsert(_db,
                         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        Statement remove(_db, "DELETE FROM prefs WHERE key = ?1");
        ok = upsert.Ok() && remove.Ok();
        for (auto key = _dirty.begin(); ok && key != _dirty.end(); ++key) {
            auto found = _values.find(*key);
            sqlite3_stmt* stmt = found == _values.end() ? remove.Get() : upsert.Get();
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
            if (found != _values.end()) {
                const Value& value = found->second;
                if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
                    sqlite3_bind_int(stmt, 2, kInt);
                    sqlite3_bind_int(stmt, 3, *i);
                } else if (const float* f = std::get_if<float>(&value)) {
                    sqlite3_bind_int(stmt, 2, kFloat);
                    if (std::isnan(*f)) {
                        sqlite3_bind_null(stmt, 3);
                    } else {
                        sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
                    }
                } else {
                    const std::string& text = std::get<std::string>(value);
                    sqlite3_bind_int(stmt, 2, kString);
                    sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                }
            }
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
    }
    if (ok) {
        step = "commit";
        ok = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok) {
        const int rc = sqlite3_extended_errcode(_db);
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (IsBusyCode(rc)) {
            if (wait || !_busyReported) {
                Log::Warning(
                    fmt::format("PreferenceStore: '{}' is busy (another program holds it); the changes are "
                                "kept and saved when it is free",
                                _path));
            }
            _busyReported = true;
            return false;
        }
        if (rc == SQLITE_READONLY_DBMOVED) {
            Log::Warning(
                fmt::format("PreferenceStore: '{}' was moved or deleted while open; saving the whole store "
                            "there again",
                            _path));
        } else {
            Log::Error(fmt::format("PreferenceStore: cannot save '{}' ({}): {}", _path, step, sqlite3_errmsg(_db)));
        }
        if (IsDamageCode(rc)) {
            rewrite = true;
            SetAside("a save found it damaged");
        } else if (rc == SQLITE_READONLY_DBMOVED) {
            rewrite = true;
            ReopenChangedFile();
        }
        return false;
    }
    _dirty.clear();
    _clearAll = false;
    _busyReported = false;
    _undurable = true;
    Restamp();
    return true;
}

// Whatever is at the path now is not the store this process loaded: open it afresh,
// setting it aside when it is unreadable. The caller then writes the whole store there.
void PreferenceStore::ReopenChangedFile() {
    if (!OpenConnection()) return;
    std::map<std::string, Value, std::less<>> found;
    std::string why;
    switch (LoadAll(found, why)) {
        case LoadResult::Ok: Restamp(); break;
        case LoadResult::Garbled:
        case LoadResult::Damaged: SetAside("it was replaced by an unreadable file"); break;
        case LoadResult::Unreadable:
            Log::Error(fmt::format("PreferenceStore: cannot read '{}' ({})", _path, why));
            CloseConnection();
            break;
    }
}

bool PreferenceStore::CommitPending(bool wait) {
    if (!_notSaving.empty()) return false;
    if (!HasUnsavedChanges()) return true;
    if (_db == nullptr) {
        // The file could not be opened before (say its folder was read-only). Trying again
        // touches the file system, so frames leave that to Save().
        if (!wait) return false;
        if (!OpenConnection()) return false;
        // A readable file gets the pending changes on top of what it holds; a damaged one
        // is set aside and the fresh one gets everything in memory.
        std::map<std::string, Value, std::less<>> onDisk;
        std::string why;
        switch (LoadAll(onDisk, why)) {
            case LoadResult::Ok: break;
            case LoadResult::Garbled:
            case LoadResult::Damaged:
                SetAside(why);
                if (_db == nullptr) return false;
                RewriteEverything();
                break;
            case LoadResult::Unreadable:
                Log::Error(fmt::format("PreferenceStore: cannot save '{}' ({})", _path, why));
                CloseConnection();
                return false;
        }
    }
    bool rewrite = false;
    bool written = WritePending(rewrite, wait);
    if (!written && rewrite && _db != nullptr) {
        // The file was damaged or replaced and the store has reopened its path: write the
        // whole store there, so nothing in memory is lost.
        RewriteEverything();
        written = WritePending(rewrite, wait);
    }
    // In the browser the data folder lives in memory until it is copied to lasting storage.
    if (written) Files::PersistentDataChanged();
    return written;
}

bool PreferenceStore::Commit() { return CommitPending(false); }

bool PreferenceStore::Save() {
    if (!_notSaving.empty()) {
        Log::Error(fmt::format("PreferenceStore: not saving '{}': {}", _path, _notSaving));
        return false;
    }
    if (!CommitPending(true)) return false;
    if (_undurable && _db != nullptr) {
        // A checkpoint syncs the log before copying it into the database, then the
        // database: every commit so far is then on the device.
        sqlite3_busy_timeout(_db, _busyWaitMs);
        const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc == SQLITE_OK) _undurable = false;
        Restamp();
    }
    return true;
}

}  // namespace platform
