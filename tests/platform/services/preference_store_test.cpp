/*
 * Exercises PreferenceStore against real SQLite files in throwaway folders. The usual path is to
 * write through one store, save, and read back through another store opened on the same path,
 * since a fresh instance shows what reached the disk and not what sat in memory. Damage and
 * contention come from outside the store: raw SQL, rewritten bytes, and child processes that are
 * killed or hold locks. A LogCapture is created just before the step whose messages matter, so
 * order within a test is significant. The later tests share one fixed set of values, checked by
 * content and, where the file must stay untouched, byte by byte.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "temp_dir.h"

using platform::Files;
using platform::LogCapture;
using platform::LogType;
using platform::PreferenceStore;
using services_test::TempDir;

namespace {

// Matching with rfind at position 0 accepts the prefix only at the start of the name, so the store
// itself and its "-wal" or "-journal" companions are not counted. Directory order is unspecified,
// so callers rely on the number of entries, or index the result only when exactly one is expected.
std::vector<std::string> AsideFiles(const TempDir& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename();
        if (name.rfind("prefs.sqlite.corrupt-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

// Works through its own connection, so the store under test sees the change as coming from
// elsewhere. A failed ASSERT here returns from this helper only; the calling test carries on.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // On success the error pointer is still null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace

// Covers three generations of one file: the first block writes it, the second reads it and then
// replaces its content, and the last store checks the replacement. The braces matter, as they
// destroy each store before the next one opens the path.
TEST(PreferenceStore, ValuesKeepAcrossReopenWithTypesDeletesAndDeleteAll) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    {
        PreferenceStore store(path);
        store.SetInt("vibrate", 1);
        store.SetInt("min", INT32_MIN);
        store.SetFloat("volume", 0.3f);
        // NaN is unequal to itself, so the read side has to test it with std::isnan instead of
        // EXPECT_EQ.
        store.SetFloat("nan", std::nanf(""));
        store.SetString("name", "Zoë");
        store.SetString("empty", "");
        // One key written with two types: the later write must replace both the value and the
        // type, so after reopening GetInt falls back to its default of -1.
        store.SetInt("retyped", 5);
        store.SetString("retyped", "now text");
        store.SetInt("gone", 9);
        store.DeleteKey("gone");
        // Deleting a key that was never set must neither fail nor spoil the save that follows.
        store.DeleteKey("never there");
        // Visible at once, before any save.
        EXPECT_EQ(store.GetInt("vibrate"), 1);
        EXPECT_EQ(store.GetString("retyped"), "now text");
        EXPECT_FALSE(store.HasKey("gone"));
        EXPECT_TRUE(store.Save());
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    {
        PreferenceStore store(path);
        EXPECT_EQ(store.GetInt("vibrate", 7), 1);
        EXPECT_EQ(store.GetInt("min"), INT32_MIN);
        EXPECT_EQ(store.GetFloat("volume"), 0.3f);  // exact: a float survives the trip
        EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
        EXPECT_EQ(store.GetString("name"), "Zoë");
        EXPECT_TRUE(store.HasKey("empty"));
        // The default differs from the stored value, so getting "" back proves that an empty
        // string is kept as a value and not treated as missing.
        EXPECT_EQ(store.GetString("empty", "default"), "");
        EXPECT_EQ(store.GetString("retyped"), "now text");
        EXPECT_EQ(store.GetInt("retyped", -1), -1);
        EXPECT_FALSE(store.HasKey("gone"));
        // Reading as another type gives the caller's default.
        EXPECT_EQ(store.GetString("vibrate", "def"), "def");
        // The stored integer 1 is not converted to 1.0f: a type mismatch counts as absent, and the
        // caller gets 2.5f.
        EXPECT_EQ(store.GetFloat("vibrate", 2.5f), 2.5f);
        EXPECT_EQ(store.GetInt("volume", 4), 4);
        EXPECT_EQ(store.GetInt("missing", 42), 42);

        store.DeleteAll();
        store.SetInt("after", 3);  // a write after DeleteAll belongs to the same save
        EXPECT_TRUE(store.Save());
    }
    PreferenceStore store(path);
    // Keys from the first block must be gone from the disk as well, while "after" shows that the
    // pending DeleteAll did not swallow the write made after it.
    EXPECT_FALSE(store.HasKey("vibrate"));
    EXPECT_FALSE(store.HasKey("name"));
    EXPECT_EQ(store.GetInt("after"), 3);
}

// Pins down that destroying a store does not save it. An overwrite, a new key and a delete are all
// left pending, and the reopened store must show none of them.
TEST(PreferenceStore, UnsavedWritesAreNotOnDisk) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    {
        PreferenceStore store(path);
        store.SetInt("saved", 1);
        store.SetString("kept", "yes");
        ASSERT_TRUE(store.Save());
        store.SetInt("saved", 2);
        store.SetInt("unsaved", 3);
        store.DeleteKey("kept");
        EXPECT_TRUE(store.HasUnsavedChanges());
    }
    PreferenceStore store(path);
    EXPECT_EQ(store.GetInt("saved"), 1);
    EXPECT_FALSE(store.HasKey("unsaved"));
    EXPECT_EQ(store.GetString("kept"), "yes");
}

// A child process saves in a loop and is killed at some point of its burst; the file must
// open and hold exactly one whole save: the last one the child reported, or the one it
// finished just before it could report it. The kill comes after a varying delay, so that
// most runs hit the child inside Save() (with the journal on disk).
TEST(PreferenceStore, KilledMidBurstLeavesTheLastCompletedSave) {
    // Each save rewrites 40 texts, 40 numbers and the sequence, 81 entries in all, so a save that
    // was only partly applied would show up as a mix of sequence numbers.
    constexpr int kKeys = 40;
    for (int run = 0; run < 8; ++run) {
        // Runs 0 to 7 wait for 1, 2, 3, 1, 2, 3, 1 and 2 reported saves, and the extra delay below
        // grows from 0 to 1750 microseconds, so the kill lands at different points of a save.
        const int killAfter = 1 + run % 3;
        TempDir dir;
        const std::string path = dir / "prefs.sqlite";
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            PreferenceStore store(path);
            for (int save = 1;; ++save) {
                store.SetInt("sequence", save);
                for (int k = 0; k < kKeys; ++k) {
                    // The fill letter follows from the save number, so the parent can rebuild the
                    // expected text from the sequence alone: save 1 writes 'b', save 26 wraps
                    // round to 'a'.
                    store.SetString("text" + std::to_string(k), std::string(200, static_cast<char>('a' + save % 26)));
                    store.SetInt("number" + std::to_string(k), save);
                }
                // The child leaves through _exit, so it never runs the test framework's remaining
                // code or flushes output buffers copied from the parent. The distinct codes turn
                // up in the status printed by the parent's assertion.
                if (!store.Save()) ::_exit(2);
                // Reported only after Save() has returned true, so every number the parent reads
                // stands for a completed save.
                if (::write(pipeFds[1], &save, sizeof save) != sizeof save) ::_exit(3);
            }
        }
        ::close(pipeFds[1]);
        // The parent has just closed its copy of the write end. If it stayed open, the draining
        // loop after the kill would never see end of file and would block.
        int reported = 0;
        int value = 0;
        while (reported < killAfter && ::read(pipeFds[0], &value, sizeof value) == sizeof value) reported = value;
        ::usleep(static_cast<useconds_t>(run * 250));
        ::kill(child, SIGKILL);
        // Reap first, then drain: once the child is gone nothing more can enter the pipe, so the
        // last number read is its final report.
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(pipeFds[0], &value, sizeof value) == sizeof value) reported = value;
        ::close(pipeFds[0]);
        // A child that left through _exit(2) or _exit(3) had a failing save or pipe, which would
        // make the comparison below meaningless.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        ASSERT_GE(reported, killAfter);

        // Must exist before the store is constructed, because errors about the file are logged
        // while it is being opened.
        LogCapture log;
        PreferenceStore store(path);
        EXPECT_EQ(log.Count(LogType::Error), 0);
        const int sequence = store.GetInt("sequence", -1);
        // With 3 as the last report, a kill between the end of save 4 and its write to the pipe
        // leaves 4 in the file. Anything beyond that would mean a lost or invented save.
        EXPECT_TRUE(sequence == reported || sequence == reported + 1) << sequence << " vs " << reported;
        const std::string text(200, static_cast<char>('a' + sequence % 26));
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(store.GetInt("number" + std::to_string(k)), sequence) << "key " << k;
            ASSERT_EQ(store.GetString("text" + std::to_string(k)), text) << "key " << k;
        }
        EXPECT_TRUE(AsideFiles(dir).empty());
    }
}

// Each case leaves a file that the store cannot use, from plain garbage to a valid database with
// the wrong tables. The expected outcome is the same for all: one error, one file set aside, and
// an empty store that saves normally.
TEST(PreferenceStore, DamagedFileIsMovedAsideAndAFreshStoreWorks) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the path as an argument.
        void (*damage)(const std::string& path);
    };
    const Case cases[] = {
        {"garbage",
         [](const std::string& path) {
             // The content lacks the header that a SQLite file starts with, so it cannot be read
             // as a database at all.
             ASSERT_TRUE(Files::WriteAllTextAtomic(path, std::string(3000, 'G') + "not a database"));
         }},
        {"another program's database",
         [](const std::string& path) {
             // A sound SQLite database, but without a prefs table: the store must not adopt it or
             // add its own table to it.
             RunSql(path, "CREATE TABLE scores(x INTEGER); INSERT INTO scores VALUES(1);");
         }},
        {"table dropped",
         [](const std::string& path) {
             {
                 PreferenceStore store(path);
                 store.SetInt("a", 1);
                 ASSERT_TRUE(store.Save());
             }
             // The inner block has closed the store by now, so the SQL works on a finished file
             // with no other connection open.
             RunSql(path, "DROP TABLE prefs; CREATE TABLE other(y);");
         }},
        {"table with other columns",
         [](const std::string& path) {
             {
                 PreferenceStore store(path);
                 store.SetInt("a", 1);
                 ASSERT_TRUE(store.Save());
             }
             // The table name is right but the columns are not, so checking only that the table
             // exists would let this file through.
             RunSql(path, "DROP TABLE prefs; CREATE TABLE prefs(name TEXT, data BLOB);");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "prefs.sqlite";
        c.damage(path);
        // Taken before the store opens the path, as opening moves the file away and puts a new one
        // in its place.
        const std::optional<std::string> damagedContent = Files::ReadAllText(path);
        {
            LogCapture log;
            PreferenceStore store(path);
            EXPECT_TRUE(log.Contains(LogType::Error, path)) << "no error naming the file";
            const std::vector<std::string> aside = AsideFiles(dir);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(Files::ReadAllText(aside[0]), damagedContent);  // kept as it was
            EXPECT_FALSE(store.HasKey("a"));
            store.SetInt("fresh", 5);
            EXPECT_TRUE(store.Save());
        }
        // The second opening must be silent, which shows that the replacement file is a proper
        // store and recovery does not repeat itself at each start.
        LogCapture log;
        PreferenceStore store(path);
        EXPECT_EQ(store.GetInt("fresh"), 5);
        EXPECT_EQ(log.Count(LogType::Error), 0);
    }
}

// Something else damages, replaces or deletes the file while the store has it open: the
// next Save() writes the whole store afresh, setting an unreadable file aside.
TEST(PreferenceStore, FileChangedBehindTheStoreGetsTheWholeStoreAtSave) {
    struct Case {
        const char* name;
        void (*change)(const std::string& path);
        // How many files must have been set aside after the save. Deletion expects 0, since
        // nothing is left to move.
        size_t asideFiles;
    };
    const Case cases[] = {
        {"overwritten in place",
         [](const std::string& path) {
             // Truncating and rewriting keeps the same file underneath, so the connection the
             // store already holds sees the X bytes too.
             std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4096, 'X');
         },
         1},
        {"replaced by another file",
         [](const std::string& path) { ASSERT_TRUE(Files::WriteAllTextAtomic(path, std::string(4096, 'X'))); }, 1},
        {"deleted", [](const std::string& path) { ASSERT_TRUE(Files::Delete(path)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "prefs.sqlite";
        PreferenceStore store(path);
        // Already saved when the file is changed, so a Save() that wrote only the pending changes
        // would lose it. Finding both "early" and "late" afterwards proves that the whole store
        // was written.
        store.SetInt("early", 1);
        ASSERT_TRUE(store.Save());
        c.change(path);
        store.SetInt("late", 2);
        // Created after the change, so it holds only what the repairing Save() logs.
        LogCapture log;
        EXPECT_TRUE(store.Save());
        EXPECT_TRUE(log.Contains(path));
        EXPECT_EQ(AsideFiles(dir).size(), c.asideFiles);

        PreferenceStore reopened(path);
        EXPECT_EQ(reopened.GetInt("early"), 1);
        EXPECT_EQ(reopened.GetInt("late"), 2);
    }
}

// Damage limited to single rows: the bad entries go, the good one survives, and the original file
// is still set aside in full.
TEST(PreferenceStore, GarbledEntriesAreDroppedAndTheRestKept) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    {
        PreferenceStore store(path);
        store.SetInt("good", 1);
        store.SetString("bad kind", "x");
        store.SetInt("bad value", 2);
        ASSERT_TRUE(store.Save());
    }
    // Breaks two rows in different ways: one gets a kind of 9, the other keeps its integer kind
    // but holds text as its value.
    RunSql(path,
           "UPDATE prefs SET kind = 9 WHERE key = 'bad kind';"
           "UPDATE prefs SET value = 'text' WHERE key = 'bad value';");
    {
        // Nothing in this block calls Save(), so whatever the next store finds on disk was put
        // there by the opening itself.
        LogCapture log;
        PreferenceStore store(path);
        EXPECT_TRUE(log.Contains(LogType::Error, path));
        EXPECT_EQ(AsideFiles(dir).size(), 1u);
        EXPECT_EQ(store.GetInt("good"), 1);
        EXPECT_FALSE(store.HasKey("bad kind"));
        EXPECT_FALSE(store.HasKey("bad value"));
    }
    // What survived was written to the fresh file at once.
    LogCapture log;
    PreferenceStore store(path);
    EXPECT_EQ(store.GetInt("good"), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// A regular file stands where the parent folder should be, so the path cannot be opened or
// created. The store must still serve values from memory and keep them pending.
TEST(PreferenceStore, AStoreThatCannotOpenWorksInMemoryAndSavesOnceItCan) {
    TempDir dir;
    ASSERT_TRUE(Files::WriteAllTextAtomic(dir / "blocker", "a file where the folder should be"));
    const std::string path = dir / "blocker/prefs.sqlite";
    LogCapture log;
    PreferenceStore store(path);
    EXPECT_TRUE(log.Contains(LogType::Error, path));
    store.SetInt("level", 4);
    EXPECT_EQ(store.GetInt("level"), 4);
    // A failed save reports false and leaves the changes marked as unsaved, which is what lets the
    // later attempt write them.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.HasUnsavedChanges());

    // Removing the blocker leaves no folder at all, so the next Save() has to retry the opening
    // and also have the folder created.
    ASSERT_TRUE(Files::Delete(dir / "blocker"));
    EXPECT_TRUE(store.Save());
    PreferenceStore reopened(path);
    EXPECT_EQ(reopened.GetInt("level"), 4);
}

TEST(PreferenceStore, KeysAndValuesWithQuotesAndSqlAreStoredVerbatim) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    // Each string serves both as a key and as the value of the key before it, with the last one
    // wrapping round to the first. The explicit length 10 keeps the bytes after the embedded NUL,
    // which a plain literal conversion would drop.
    const std::vector<std::string> keys = {
        "it's", "\"double\"", "x'); DROP TABLE prefs; --",    "'; DELETE FROM prefs WHERE '1'='1",
        "%_*?", "",           std::string("nul\0inside", 10), "ключ",
    };
    {
        PreferenceStore store(path);
        for (size_t i = 0; i < keys.size(); ++i) store.SetString(keys[i], keys[(i + 1) % keys.size()]);
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(path);
    for (size_t i = 0; i < keys.size(); ++i) {
        // The default "<missing>" tells an absent key apart from the one whose stored value is the
        // empty string.
        EXPECT_EQ(store.GetString(keys[i], "<missing>"), keys[(i + 1) % keys.size()]) << "key " << i;
    }
    // Would be true if the key with the embedded NUL had been cut off at that byte.
    EXPECT_FALSE(store.HasKey("nul"));
    // Deleting by a key full of SQL must remove exactly that entry: afterwards it is gone and
    // "it's" is still there.
    store.DeleteKey("x'); DROP TABLE prefs; --");
    ASSERT_TRUE(store.Save());
    PreferenceStore again(path);
    EXPECT_FALSE(again.HasKey("x'); DROP TABLE prefs; --"));
    EXPECT_TRUE(again.HasKey("it's"));
}

// The path and the instance belong to the whole process, so the test calls Instance() afresh after
// each path change instead of keeping a reference.
TEST(PreferenceStore, InstanceFollowsTheConfiguredPath) {
    TempDir dir;
    PreferenceStore::SetInstancePath(dir / "one.sqlite");
    PreferenceStore::Instance().SetInt("where", 1);
    ASSERT_TRUE(PreferenceStore::Instance().Save());
    EXPECT_EQ(PreferenceStore::Instance().FilePath(), dir / "one.sqlite");

    // The default lives in the persistent-data folder.
    Files::SetPersistentDataPath(dir / "data");
    // An empty path selects the default location, so the instance must now be another store, one
    // that does not know "where".
    PreferenceStore::SetInstancePath("");
    EXPECT_EQ(PreferenceStore::Instance().FilePath(), dir / "data/prefs.sqlite");
    EXPECT_FALSE(PreferenceStore::Instance().HasKey("where"));

    PreferenceStore::SetInstancePath(dir / "one.sqlite");
    EXPECT_EQ(PreferenceStore::Instance().GetInt("where"), 1);

    // Puts the process-wide settings back; otherwise later tests in this program would work with
    // paths inside a folder that TempDir is about to remove.
    PreferenceStore::SetInstancePath("");
    PreferenceStore::ResetInstance();
    Files::SetPersistentDataPath("");
}

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A store holding a player's progress, closed (so the file is whole on its own).
void WriteProgress(const std::string& path) {
    PreferenceStore store(path);
    store.SetInt("level", 42);
    store.SetInt("gems", 1234);
    store.SetString("SDGKLK", "level:INT;gems:INT");
    ASSERT_TRUE(store.Save());
}

// Opening a store may itself alter the file, for example its journal mode, so any byte comparison
// has to come before this call.
void ExpectProgress(const std::string& path) {
    LogCapture log;
    PreferenceStore store(path);
    EXPECT_EQ(store.GetInt("level"), 42);
    EXPECT_EQ(store.GetInt("gems"), 1234);
    EXPECT_EQ(store.GetString("SDGKLK"), "level:INT;gems:INT");
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Reads through a read-only connection, so looking at the file cannot change it. A failed opening,
// a failed query, no row and a NULL column all give "".
std::string FirstRow(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        }
        // The text pointer belongs to the statement and dies with it, so the result was copied
        // above. Finalizing a null statement is harmless.
        sqlite3_finalize(stmt);
    }
    // Needed even when opening failed, since SQLite usually hands back a handle in that case too.
    sqlite3_close(db);
    return result;
}

// Another process that opens the store, takes a lock that keeps every other connection
// out, says so through a pipe and lets go after `holdMs`.
class LockHolder {
public:
    // Returns once the child has the lock or has given up. A child that exits early closes its end
    // of the pipe, so the read gets no byte and Locked() stays false instead of the constructor
    // hanging.
    LockHolder(const std::string& path, const char* lockSql, int holdMs) {
        int fds[2];
        if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
        _pid = ::fork();
        if (_pid == 0) {
            ::close(fds[0]);
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(2);
            if (sqlite3_exec(db, lockSql, nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(3);
            const char ready = 'L';
            if (::write(fds[1], &ready, 1) != 1) ::_exit(4);
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            // Ends the transaction without a change. In exclusive locking mode the lock outlives
            // the transaction, and closing the connection is what frees it.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(fds[1]);
        char ready = 0;
        _locked = ::read(fds[0], &ready, 1) == 1 && ready == 'L';
        ::close(fds[0]);
    }
    ~LockHolder() { Release(); }
    bool Locked() const { return _locked; }
    // Waits for the child to finish its hold; it does not cut the hold short, so this can block
    // for the rest of holdMs. Resetting the pid makes a second call, such as the destructor's, do
    // nothing.
    void Release() {
        if (_pid <= 0) return;
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    bool _locked = false;
};

struct BusyCase {
    // Also used as the suffix of the test's name, so it may hold only characters that GoogleTest
    // allows there.
    const char* name;
    const char* journalMode;  // the mode the store file is left in before it is held
    const char* lockSql;
};

// With a rollback journal, BEGIN EXCLUSIVE alone keeps readers out. In WAL mode readers get past a
// writer, so that case also needs exclusive locking mode, and an UPDATE that matches no row goes
// through the write path without altering a value.
const BusyCase kBusyCases[] = {
    {"RollbackJournalStoreInAnExclusiveTransaction", "DELETE", "BEGIN EXCLUSIVE"},
    {"WalStoreHeldInExclusiveLockingMode", "WAL",
     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value WHERE 0;"},
};

class PreferenceStoreBusy : public ::testing::TestWithParam<BusyCase> {};

}  // namespace

// Another copy of the program holds the store for a moment: the store waits for it and
// reads everything. Held past the wait, it is reported as busy (never as damaged), the
// file is left untouched and nothing of this session is written over the player's values.
TEST_P(PreferenceStoreBusy, IsWaitedForOrLeftUntouched) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    WriteProgress(path);
    // Opening switches a store to the write-ahead log: put the mode back before each hold.
    const std::string setMode = std::string("PRAGMA journal_mode=") + GetParam().journalMode;
    RunSql(path, setMode.c_str());
    {
        // Held for 300 ms against a wait of up to 3000 ms, so the store must get through by
        // waiting.
        LockHolder holder(path, GetParam().lockSql, 300);
        ASSERT_TRUE(holder.Locked());
        LogCapture log;
        PreferenceStore store(path, 3000);
        EXPECT_EQ(store.GetInt("level"), 42);
        EXPECT_EQ(store.NotSavingReason(), "");
        EXPECT_EQ(log.Count(LogType::Error), 0);
    }
    EXPECT_TRUE(AsideFiles(dir).empty());

    RunSql(path, setMode.c_str());
    // Taken after the journal mode is set, because that step may itself rewrite the file header.
    const std::string before = ReadBytes(path);
    {
        // Now the hold of 1500 ms far outlasts the 200 ms wait, so the opening has to give up.
        LockHolder holder(path, GetParam().lockSql, 1500);
        ASSERT_TRUE(holder.Locked());
        LogCapture log;
        PreferenceStore store(path, 200);
        EXPECT_TRUE(log.Contains(LogType::Error, path));
        EXPECT_TRUE(log.Contains(LogType::Error, "busy"));
        EXPECT_FALSE(log.Contains("damaged"));
        EXPECT_NE(store.NotSavingReason(), "");
        // The session plays on in memory; nothing reaches the file.
        store.SetInt("level", 1);
        EXPECT_EQ(store.GetInt("level"), 1);
        EXPECT_FALSE(store.Commit());
        // Returns only when the other process has ended. The file is free by then, so the failing
        // Save() below shows that a session that started without the stored values never writes
        // later either.
        holder.Release();
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(log.Contains(LogType::Error, "not saving"));
    }
    EXPECT_TRUE(AsideFiles(dir).empty());
    // Compared as a bool so that a failure does not print two whole binary files.
    EXPECT_TRUE(ReadBytes(path) == before) << "the file was changed";
    ExpectProgress(path);
}

INSTANTIATE_TEST_SUITE_P(Locks, PreferenceStoreBusy, ::testing::ValuesIn(kBusyCases),
                         [](const ::testing::TestParamInfo<BusyCase>& instance) { return instance.param.name; });

// A journal that cannot be opened says nothing about the store: the error names the
// journal and the store stays where it is, with every value.
TEST(PreferenceStore, AJournalThatCannotBeOpenedLeavesTheStoreInPlace) {
    struct Case {
        const char* journalMode;
        const char* suffix;
    };
    // The mode has to match the blocked name: SQLite uses "-journal" in DELETE mode and "-wal" in
    // WAL mode.
    for (const Case& c : {Case{"DELETE", "-journal"}, Case{"WAL", "-wal"}}) {
        SCOPED_TRACE(c.suffix);
        TempDir dir;
        const std::string path = dir / "prefs.sqlite";
        WriteProgress(path);
        RunSql(path, (std::string("PRAGMA journal_mode=") + c.journalMode).c_str());
        const std::string before = ReadBytes(path);
        // A folder under the journal's name cannot be opened as a file, while the store file
        // itself stays perfectly sound.
        ASSERT_TRUE(std::filesystem::create_directory(path + c.suffix));
        {
            LogCapture log;
            PreferenceStore store(path);
            EXPECT_TRUE(log.Contains(LogType::Error, path + c.suffix)) << "no error naming the journal";
            EXPECT_FALSE(log.Contains("damaged"));
            store.SetInt("level", 1);
            EXPECT_FALSE(store.Save());
        }
        EXPECT_TRUE(AsideFiles(dir).empty());
        EXPECT_TRUE(ReadBytes(path) == before) << "the file was changed";
        // With the obstacle gone, the same file must open without errors and show the old level
        // 42, not the 1 set during the blocked session.
        std::filesystem::remove(path + c.suffix);
        ExpectProgress(path);
    }
}

// The key index disagrees with the rows (one key's index entry spelled differently): the
// quick check passes such a file, the full one does not, and the store sets it aside.
TEST(PreferenceStore, AStoreWhoseKeyIndexDisagreesWithItsRowsIsSetAside) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    WriteProgress(path);
    const int pageSize = std::stoi(FirstRow(path, "PRAGMA page_size"));
    const int indexPage = std::stoi(FirstRow(path, "SELECT rootpage FROM sqlite_master WHERE type = 'index'"));
    std::string bytes = ReadBytes(path);
    // SQLite numbers pages from 1, so with 4096-byte pages an index rooted at page 3 starts at
    // offset 8192.
    const std::size_t start = static_cast<std::size_t>(indexPage - 1) * static_cast<std::size_t>(pageSize);
    // Searching from the index page onwards skips earlier copies of the word, such as those in
    // table rows on a lower page.
    const std::size_t at = bytes.find("level", start);
    ASSERT_NE(at, std::string::npos);
    // Makes sure that the match lies inside the index page and not in some later page.
    ASSERT_LT(at, start + static_cast<std::size_t>(pageSize));
    bytes[at + 4] = 'm';  // "levem": still in order, so the b-tree itself looks sound
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // Checks the premise: if the quick check already complained, the test would not prove that the
    // store runs the deeper one.
    ASSERT_EQ(FirstRow(path, "PRAGMA quick_check"), "ok");

    LogCapture log;
    PreferenceStore store(path);
    EXPECT_TRUE(log.Contains(LogType::Error, path));
    EXPECT_TRUE(log.Contains(LogType::Error, "integrity check"));
    ASSERT_EQ(AsideFiles(dir).size(), 1u);
    EXPECT_TRUE(ReadBytes(AsideFiles(dir)[0]) == bytes) << "not kept as it was";
    store.SetInt("level", 7);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(path).GetInt("level"), 7);
}

TEST(PreferenceStore, AnEmptyFileWhereAStoreWasExpectedIsReported) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite";
    // Creates a file of zero bytes. SQLite takes such a file for a new database, so opening it
    // raises no error by itself and the store has to notice the emptiness.
    std::ofstream(path, std::ios::binary).flush();
    LogCapture log;
    PreferenceStore store(path);
    EXPECT_TRUE(log.Contains(LogType::Warning, path));
    EXPECT_TRUE(log.Contains(LogType::Warning, "empty"));
    EXPECT_EQ(log.Count(LogType::Error), 0);
    store.SetInt("level", 2);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(path).GetInt("level"), 2);
    // A new store's own file is not empty: no warning the next time.
    LogCapture again;
    PreferenceStore reopened(path);
    EXPECT_EQ(again.Count(LogType::Warning), 0);
}

// A child process plays frames that each change the process-wide store, reporting every
// frame once it has ended; it is killed at a table of points. The restarted store holds
// the last reported frame's values (or the next frame's, when it was killed after that
// frame's commit but before it could report it), whole and without errors.
TEST(PreferenceStore, AKilledProcessLosesAtMostItsLastFrame) {
    struct KillPoint {
        int afterFrame;
        // Extra wait in microseconds after the awaited report, which moves the kill into the work
        // of a later frame.
        int delayUs;
    };
    const KillPoint points[] = {{1, 0}, {3, 150}, {40, 0}, {120, 400}, {300, 50}};
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.afterFrame);
        TempDir dir;
        const std::string path = dir / "prefs.sqlite";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            platform::Log::SetEcho(false, false);
            // Set after the fork, so it changes the child's copy of the process-wide path and
            // leaves the parent's alone.
            PreferenceStore::SetInstancePath(path);
            for (int frame = 1;; ++frame) {
                PreferenceStore& store = PreferenceStore::Instance();
                store.SetInt("frame", frame);
                // The length ties the text to its frame: frame 49 gives 149 characters, frame 50
                // gives 100 again.
                store.SetString("progress", std::string(static_cast<std::size_t>(100 + frame % 50), 'p'));
                store.SetFloat("seconds", static_cast<float>(frame) / 60.0f);
                // The loop never calls Save(), so the values can reach the disk only through what
                // this step does.
                platform::Engine::Step(1.0 / 60.0);
                if (::write(fds[1], &frame, sizeof frame) != sizeof frame) ::_exit(3);
            }
        }
        ::close(fds[1]);
        int reported = 0;
        int value = 0;
        while (reported < point.afterFrame && ::read(fds[0], &value, sizeof value) == sizeof value) reported = value;
        if (point.delayUs > 0) ::usleep(static_cast<useconds_t>(point.delayUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(fds[0], &value, sizeof value) == sizeof value) reported = value;
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        ASSERT_GE(reported, point.afterFrame);

        LogCapture log;
        PreferenceStore store(path);
        EXPECT_EQ(log.Count(LogType::Error), 0);
        // A kill is an expected way to end, so the next start must not even log a warning.
        EXPECT_EQ(log.Count(LogType::Warning), 0);
        const int frame = store.GetInt("frame", -1);
        EXPECT_TRUE(frame == reported || frame == reported + 1) << frame << " vs " << reported;
        // Rebuilt from the frame number found in the file, so values from two different frames
        // would not match.
        EXPECT_EQ(store.GetString("progress"), std::string(static_cast<std::size_t>(100 + frame % 50), 'p'));
        EXPECT_EQ(store.GetFloat("seconds"), static_cast<float>(frame) / 60.0f);
        EXPECT_TRUE(AsideFiles(dir).empty());
    }
}
