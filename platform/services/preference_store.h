#pragma once
// Key-value store of small saved settings (ints, floats and strings) in one SQLite file.
//
// Reads and writes work on an in-memory copy, so a write is visible at once; Commit() writes
// every change since the last one to the file in one transaction, and Save() does the same
// and makes it durable on the device. The process-wide store is committed at the end of
// every frame that changed it, so a killed process loses at most its last frame. The file
// always holds one complete commit (a crash, even in the middle of one, leaves the
// previous one). Uncommitted changes are dropped when the store is destroyed.
//
// A damaged file (SQLite reports it corrupt or not a database, or the full integrity check
// fails) is renamed aside ("<file>.corrupt-<time>") with an error logged, and the store
// starts afresh from whatever could still be read. A file that cannot be read for another
// reason (held busy by another program past the wait, a journal that cannot be opened, an
// I/O error) is never taken for damage: the error names it, the file is left as it is and
// the session plays on without saving. A file damaged, replaced or deleted while the store
// is open gets the whole store at the next commit. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace platform {

class PreferenceStore {
public:
    // How long opening and Save() wait for a file that another program holds busy.
    static constexpr int kDefaultBusyWaitMs = 5000;

    // Opens (creating when missing) the store at `filePath`. Failures are logged; the
    // store then still works in memory and Save() reports false.
    explicit PreferenceStore(std::string filePath, int busyWaitMs = kDefaultBusyWaitMs);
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
    // The process-wide store if it has been opened, else null (never opens it).
    static PreferenceStore* OpenInstance();
    // Commits the process-wide store's changes, if it is open and has any (the end of
    // every frame). A frame without changes does no store work.
    static void CommitInstance();
    // The store's changes of a frame reach the file at its very end, in one transaction,
    // so a killed process loses at most the frame it was in: takes that slot
    // (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();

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

    // Writes the changes since the last commit in one transaction; they survive a killed
    // process once it returns. Never waits: when another program holds the file, the
    // changes stay pending for the next commit (a warning says so once). False when they
    // could not be written.
    bool Commit();
    // Commits (waiting for a busy file) and makes every commit so far durable on the
    // device. False (and an error logged) when the changes could not be written; they stay
    // pending and the next commit tries again.
    bool Save();

    const std::string& FilePath() const { return _path; }
    // Whether there are changes that have not been committed yet.
    bool HasUnsavedChanges() const { return _clearAll || !_dirty.empty(); }
    // Empty while the store saves; otherwise why this session does not save (the file
    // could not be read at open and is left untouched).
    const std::string& NotSavingReason() const { return _notSaving; }

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    enum class LoadResult { Ok, Garbled, Damaged, Unreadable };
    // What the file looked like after the store's own last write: a difference means that
    // something else changed it (WAL mode does not notice a file overwritten in place).
    struct FileStamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void Open();
    bool OpenConnection();
    void CloseConnection();
    LoadResult LoadAll(std::map<std::string, Value, std::less<>>& out, std::string& why);
    std::string Unreadable(std::string_view what) const;
    void RewriteEverything();
    void SetAside(std::string_view reason);
    void StopSaving(std::string reason);
    static std::optional<FileStamp> StampOf(const std::string& path);
    void Restamp();
    void ReopenChangedFile();
    bool WritePending(bool& rewrite, bool wait);
    bool CommitPending(bool wait);
    void MarkDirty(std::string_view key);

    std::string _path;
    int _busyWaitMs;
    sqlite3* _db = nullptr;
    std::string _notSaving;      // set when the file could not be read at open
    bool _busyReported = false;  // the warning about a busy file was logged since the last commit
    bool _undurable = false;     // commits since the last Save() may not be on the device yet
    std::optional<FileStamp> _stamp;
    std::map<std::string, Value, std::less<>> _values;
    std::set<std::string, std::less<>> _dirty;  // keys set or deleted since the last Save()
    bool _clearAll = false;                     // DeleteAll() since the last Save()
};

}  // namespace platform
