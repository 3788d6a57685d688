#pragma once
// Key-value store of small saved settings (ints, floats and strings) in one SQLite file.
//
// Reads and writes work on an in-memory copy, so a write is visible at once; Save() writes
// every change since the last Save() to the file in one transaction. The file therefore
// always holds one complete save (a crash, even in the middle of Save(), leaves the
// previous one). Unsaved changes are dropped when the store is destroyed.
//
// A damaged file is renamed aside ("<file>.corrupt-<time>") with an error logged, and the
// store starts afresh from whatever could still be read. A file damaged, replaced or
// deleted while the store is open gets the whole store at the next Save(). Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace platform {

class PreferenceStore {
public:
    // Opens (creating when missing) the store at `filePath`. Failures are logged; the
    // store then still works in memory and Save() reports false.
    explicit PreferenceStore(std::string filePath);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The process-wide store, opened on first use at SetInstancePath()'s path, by default
    // Files::PersistentDataPath()/"prefs.sqlite".
    static PreferenceStore& Instance();
    // Chooses the file of the process-wide store ("" = the default) and closes the open
    // one without saving, so that the next Instance() opens the new file.
    static void SetInstancePath(std::string filePath);
    // Closes the process-wide store without saving; the next Instance() reopens it.
    static void ResetInstance();

    // A key stored with another type reads as the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Setting a key of another type re-types it.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the changes since the last Save() in one transaction. False (and an error
    // logged) when they could not be written; they stay pending and the next Save()
    // tries again.
    bool Save();

    const std::string& FilePath() const { return _path; }
    // Whether there are changes that Save() has not written yet.
    bool HasUnsavedChanges() const { return _clearAll || !_dirty.empty(); }

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    void Open();
    bool OpenConnection();
    void CloseConnection();
    bool LoadAll(std::map<std::string, Value, std::less<>>& out, bool& garbled);
    void RewriteEverything();
    void SetAside(std::string_view reason);
    bool WritePending(bool& rewrite);
    void MarkDirty(std::string_view key);

    std::string _path;
    sqlite3* _db = nullptr;
    std::map<std::string, Value, std::less<>> _values;
    std::set<std::string, std::less<>> _dirty;  // keys set or deleted since the last Save()
    bool _clearAll = false;                     // DeleteAll() since the last Save()
};

}  // namespace platform
