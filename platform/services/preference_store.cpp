#include "platform/services/preference_store.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "platform/core/log.h"
#include "platform/services/files.h"

namespace platform {

// Crash safety: the store uses SQLite's rollback journal with synchronous=FULL.
// - Rollback journal rather than WAL: a closed store is one self-contained file (nothing
//   to carry along when it is moved aside or backed up), and it needs no shared-memory
//   index, which not every target file system offers (the browser build's virtual one
//   does not). Saves are rare (a few per session), so WAL's faster commits buy nothing.
// - synchronous=FULL: Save() returns only once the journal and the database are on the
//   device, so a save that returned survives a power cut too, not just a killed process.
//   A process killed inside Save() leaves a hot journal that SQLite rolls back on the next
//   open, which brings back the previous complete save.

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

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

struct InstanceState {
    std::unique_ptr<PreferenceStore> store;
    std::string path;  // empty: default
};

InstanceState& Shared() {
    static InstanceState state;
    return state;
}

}  // namespace

PreferenceStore::PreferenceStore(std::string filePath) : _path(std::move(filePath)) { Open(); }

PreferenceStore::~PreferenceStore() { CloseConnection(); }

PreferenceStore& PreferenceStore::Instance() {
    InstanceState& state = Shared();
    if (!state.store) {
        std::string path = state.path.empty() ? Files::Combine(Files::PersistentDataPath(), "prefs.sqlite") : state.path;
        state.store = std::make_unique<PreferenceStore>(std::move(path));
    }
    return *state.store;
}

void PreferenceStore::SetInstancePath(std::string filePath) {
    Shared().path = std::move(filePath);
    Shared().store.reset();
}

void PreferenceStore::ResetInstance() { Shared().store.reset(); }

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
    // Another copy of the program holding the file briefly should not fail a save.
    sqlite3_busy_timeout(_db, 1000);
    return true;
}

void PreferenceStore::CloseConnection() {
    if (_db != nullptr) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

void PreferenceStore::Open() {
    if (!OpenConnection()) return;
    bool garbled = false;
    if (!LoadAll(_values, garbled)) {
        _values.clear();
        SetAside("it is not a readable preference store");
        return;
    }
    if (garbled) {
        // Some rows could not be read: keep the rest, set the damaged file aside and write
        // what survived into a fresh one, so the file is whole again.
        SetAside("it holds unreadable entries");
        if (_db == nullptr) return;
        RewriteEverything();
        bool rewrite = false;
        WritePending(rewrite);
    }
}

void PreferenceStore::RewriteEverything() {
    _clearAll = true;
    _dirty.clear();
    for (const auto& entry : _values) _dirty.insert(entry.first);
}

// Reads every entry into `out`. False when the file is not a usable store; `garbled` is
// set when it is one but some entries could not be understood (those are skipped). A new,
// empty file is given the store's table.
bool PreferenceStore::LoadAll(std::map<std::string, Value, std::less<>>& out, bool& garbled) {
    garbled = false;
    if (sqlite3_exec(_db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    {
        Statement check(_db, "PRAGMA quick_check");
        if (!check.Ok() || sqlite3_step(check.Get()) != SQLITE_ROW) return false;
        const unsigned char* verdict = sqlite3_column_text(check.Get(), 0);
        if (verdict == nullptr || std::string_view(reinterpret_cast<const char*>(verdict)) != "ok") return false;
    }
    int applicationId = 0;
    int tableCount = 0;
    {
        Statement id(_db, "PRAGMA application_id");
        if (!id.Ok() || sqlite3_step(id.Get()) != SQLITE_ROW) return false;
        applicationId = sqlite3_column_int(id.Get(), 0);
        Statement tables(_db, "SELECT count(*) FROM sqlite_master");
        if (!tables.Ok() || sqlite3_step(tables.Get()) != SQLITE_ROW) return false;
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
        char* error = nullptr;
        if (sqlite3_exec(_db, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            Log::Error(fmt::format("PreferenceStore: cannot initialise '{}': {}", _path, error ? error : "?"));
            sqlite3_free(error);
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }
    if (applicationId != kApplicationId) return false;

    Statement rows(_db, "SELECT key, kind, value FROM prefs");
    if (!rows.Ok()) return false;  // the table is missing or has other columns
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
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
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
    return rc == SQLITE_DONE;
}

void PreferenceStore::SetAside(std::string_view reason) {
    CloseConnection();
    std::string aside = fmt::format("{}.corrupt-{}", _path, Timestamp());
    for (int n = 2; Files::Exists(aside); ++n) aside = fmt::format("{}.corrupt-{}-{}", _path, Timestamp(), n);
    Log::Error(fmt::format("PreferenceStore: '{}' is damaged ({}); moved it to '{}' and started a fresh store", _path,
                           reason, aside));
    if (!Files::Move(_path, aside)) {
        Log::Error(fmt::format("PreferenceStore: cannot move '{}' aside; keeping preferences in memory only", _path));
        return;
    }
    // A journal left beside a damaged file belongs to it, not to the fresh store.
    const std::string journal = _path + "-journal";
    if (Files::Exists(journal)) Files::Move(journal, aside + "-journal");
    if (!OpenConnection()) return;
    std::map<std::string, Value, std::less<>> none;
    bool garbled = false;
    if (!LoadAll(none, garbled)) {
        Log::Error(fmt::format("PreferenceStore: cannot create a fresh store at '{}'", _path));
        CloseConnection();
    }
}

// Writes the pending changes in one transaction. When the file turns out damaged, or
// replaced or deleted behind the store's back, the store reopens its path (setting a
// damaged file aside) and sets `rewrite`: the file there must now get the whole store.
bool PreferenceStore::WritePending(bool& rewrite) {
    rewrite = false;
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
        if (rc == SQLITE_READONLY_DBMOVED) {
            Log::Warning(fmt::format("PreferenceStore: '{}' was moved or deleted while open; saving the whole store "
                                     "there again", _path));
        } else {
            Log::Error(fmt::format("PreferenceStore: cannot save '{}' ({}): {}", _path, step, sqlite3_errmsg(_db)));
        }
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (IsDamageCode(rc)) {
            rewrite = true;
            SetAside("a save found it damaged");
        } else if (rc == SQLITE_READONLY_DBMOVED) {
            // Our open file was renamed or deleted: whatever is at the path now is not the
            // store this process loaded. Reopen it (setting it aside when unreadable).
            rewrite = true;
            std::map<std::string, Value, std::less<>> found;
            bool garbled = false;
            if (!OpenConnection()) return false;
            if (!LoadAll(found, garbled) || garbled) SetAside("it was replaced by an unreadable file");
        }
        return false;
    }
    _dirty.clear();
    _clearAll = false;
    return true;
}

bool PreferenceStore::Save() {
    if (!HasUnsavedChanges()) return true;
    if (_db == nullptr) {
        // The file could not be opened before (say its folder was read-only): try again.
        // A readable file gets the pending changes on top of what it holds; a damaged one
        // is set aside and the fresh one gets everything in memory.
        if (!OpenConnection()) return false;
        std::map<std::string, Value, std::less<>> onDisk;
        bool garbled = false;
        if (!LoadAll(onDisk, garbled) || garbled) {
            SetAside("it is not a readable preference store");
            if (_db == nullptr) return false;
            RewriteEverything();
        }
    }
    bool rewrite = false;
    bool saved = WritePending(rewrite);
    if (!saved && rewrite && _db != nullptr) {
        // The file was damaged or replaced and the store has reopened its path: write the
        // whole store there, so nothing in memory is lost.
        RewriteEverything();
        saved = WritePending(rewrite);
    }
    if (saved) Files::PersistentDataChanged();
    return saved;
}

}  // namespace platform
