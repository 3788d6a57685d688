// Save-data groups and the facade against a real store file: the stored key lists after
// each kind of write, re-typing, adoption of stored keys, named-group prefixes, invalid
// keys, locks, deleted groups, damaged key lists, the text form and a process restart.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/savedata/save_data_backend_player_prefs.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/savedata/save_data_group.h"
#include "framework/savedata/save_data_test_support.h"
#include "platform/core/log.h"
#include "platform/text/culture.h"

using namespace QuarroEngine::SaveData;
using platform::DateTime;
using platform::LogCapture;
using platform::LogType;
using EValueType = SaveDataGroup::EValueType;

namespace {

// Drives groups through SaveDataFacade or directly, then compares three views of the result: the
// raw store, the list of known keys in memory, and the captured log. A group keeps its key list as
// text under its own key "SDGKLK", with the group's prefix in front, and reads it when the group
// is first built. Tests that plant a list therefore fill the store first, call ResetForTests and
// only then ask for the group. Reads can change the list too, because a key found only in the
// store is adopted, so the order of the checks matters.
class SaveDataGroupTest : public ::testing::Test {
protected:
    // "key:TYPE" for every key the group knows, in list order.
    static std::string Known(const SaveDataGroup& group) {
        // Built from the list in memory, not from the stored text, so the two can be compared
        // where they differ.
        std::string text;
        for (const auto& data : group._pKeyDataList()) {
            if (!text.empty()) text += ' ';
            text += data->_key + ":" + SaveDataGroup::ValueTypeName(data->_valueType);
        }
        return text;
    }

    savedatatest::TempStore temp;
    platform::PreferenceStore& store = savedatatest::TempStore::Store();
};

// ---- key lists -------------------------------------------------------------------------------

TEST_F(SaveDataGroupTest, KeyListTextAfterEachWrite) {
    // The steps run in order on one group, and each expectation includes what the earlier steps
    // left behind.
    struct Step {
        const char* what;
        std::function<void(ISaveDataGroup&)> act;
        const char* storedList;  // under the group's full key of "SDGKLK"
        const char* known;
    };
    // Memory is one entry ahead of the store only after the first step. The second write makes the
    // text anew and includes SDGKLK, and from then on both agree. Writing a known key with the
    // same type leaves the order alone. A new type removes the entry and appends it, so level goes
    // from the first place to the last.
    const std::vector<Step> steps = {
        // The list's own key joins the group inside the first list write, whose text was
        // already made without it.
        {"first key", [](ISaveDataGroup& g) { g.SetInt("level", 3); }, "level:INT", "level:INT SDGKLK:STRING"},
        {"second key", [](ISaveDataGroup& g) { g.SetInt("gems", 10); }, "level:INT;SDGKLK:STRING;gems:INT",
         "level:INT SDGKLK:STRING gems:INT"},
        {"known key again", [](ISaveDataGroup& g) { g.SetInt("level", 4); }, "level:INT;SDGKLK:STRING;gems:INT",
         "level:INT SDGKLK:STRING gems:INT"},
        {"re-typed key moves to the end", [](ISaveDataGroup& g) { g.SetString("level", "x"); },
         "SDGKLK:STRING;gems:INT;level:STRING", "SDGKLK:STRING gems:INT level:STRING"},
        {"every other type",
         [](ISaveDataGroup& g) {
             g.SetBool("b", true);
             g.SetLong("l", -5);
             g.SetULong("u", 5);
             g.SetFloat("f", 0.5f);
             g.SetDouble("d", 0.25);
             g.SetDateTime("t", DateTime(2026, 1, 2, 3, 4, 5));
         },
         "SDGKLK:STRING;gems:INT;level:STRING;b:BOOL;l:LONG;u:ULONG;f:FLOAT;d:DOUBLE;t:DATE_TIME",
         "SDGKLK:STRING gems:INT level:STRING b:BOOL l:LONG u:ULONG f:FLOAT d:DOUBLE t:DATE_TIME"},
        {"deleted key", [](ISaveDataGroup& g) { g.DeleteKey("gems"); },
         "SDGKLK:STRING;level:STRING;b:BOOL;l:LONG;u:ULONG;f:FLOAT;d:DOUBLE;t:DATE_TIME",
         "SDGKLK:STRING level:STRING b:BOOL l:LONG u:ULONG f:FLOAT d:DOUBLE t:DATE_TIME"},
    };
    // prefix is what the store should show in front of each key of the group.
    struct Group {
        const char* id;  // null: the global group
        const char* prefix;
    };
    for (const Group& which : {Group{nullptr, ""}, Group{"SSFC", "SSFC_"}}) {
        SCOPED_TRACE(which.id ? which.id : "global");
        // The store must be emptied before the group is obtained again. Otherwise the global group
        // would load the key list left by the previous round.
        store.DeleteAll();
        SaveDataFacade::ResetForTests();
        std::shared_ptr<SaveDataGroup> group =
            which.id ? SaveDataFacade::CreateSaveDataGroup(which.id) : SaveDataFacade::_pGlobalData();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act(*group);
            EXPECT_EQ(store.GetString(std::string(which.prefix) + "SDGKLK"), step.storedList);
            EXPECT_EQ(Known(*group), step.known);
        }
        const std::string p = which.prefix;
        // After all steps level holds the text from the re-typing step, and deleting gems removed
        // its value as well as its list entry.
        EXPECT_EQ(store.GetString(p + "level"), "x");
        EXPECT_FALSE(store.HasKey(p + "gems"));
        EXPECT_EQ(store.GetString(p + "l"), "-5");
        EXPECT_EQ(store.GetString(p + "t"), "01/02/2026 03:04:05");
        // GetFullKey joins id, underscore and key, so INS becomes SSFC_INS. In the global group
        // the key stays bare.
        EXPECT_EQ(group->GetFullKey("INS"), p + "INS");
    }
}

TEST_F(SaveDataGroupTest, ReTypingLogsTheMismatch) {
    LogCapture log;
    SaveDataFacade::SetInt("level", 3);
    SaveDataFacade::SetString("level", "three");
    // The message gives the listed type first and the newly written one second. The old entry is
    // then removed, at index 0 because level was the first key, and the write itself still
    // succeeds.
    EXPECT_TRUE(log.Contains(
        LogType::Error, "[SaveDataGroup(global)] EnsureKeyData: Value type mismatch for key: level(INT != STRING)"));
    EXPECT_TRUE(log.Contains("[SaveDataGroup(global)] RemoveKeyData: level @ 0"));
    EXPECT_EQ(SaveDataFacade::GetString("level"), "three");
    // A read of another type is not detected: the store answers as it does for a mismatch.
    EXPECT_EQ(SaveDataFacade::GetInt("level", 7), 7);
}

TEST_F(SaveDataGroupTest, ReadsAdoptKeysThatOnlyTheStoreHas) {
    // Both values go straight into the store with no key list, so neither group knows about them
    // when it is created.
    store.SetInt("old", 5);
    store.SetInt("SSFC_old", 6);
    auto& global = *SaveDataFacade::_pGlobalData();
    auto named = SaveDataFacade::CreateSaveDataGroup("SSFC");

    // A key that the store lacks is not adopted: the default comes back, and neither the list in
    // memory nor a stored list appears.
    EXPECT_EQ(SaveDataFacade::GetInt("absent", 7), 7);
    EXPECT_EQ(Known(global), "");
    EXPECT_FALSE(store.HasKey("SDGKLK"));

    // Finding the value makes the group list the key. Its type is not known from a read, hence
    // UNKNOWN, and storing that list brings in SDGKLK just as a first write does.
    EXPECT_EQ(SaveDataFacade::GetInt("old", 7), 5);
    EXPECT_EQ(Known(global), "old:UNKNOWN SDGKLK:STRING");
    EXPECT_EQ(store.GetString("SDGKLK"), "old:UNKNOWN");

    // HasKey adopts as well. The named group finds SSFC_old in the store but lists it as old,
    // without the prefix.
    EXPECT_TRUE(named->HasKey("old"));
    EXPECT_EQ(Known(*named), "old:UNKNOWN SDGKLK:STRING");
    EXPECT_EQ(named->GetInt("old", 0), 6);

    // The first write gives an adopted key its type.
    SaveDataFacade::SetInt("old", 8);
    // Going from UNKNOWN to INT is not treated as a type mismatch, so the entry keeps its place at
    // the front instead of moving to the end.
    EXPECT_EQ(Known(global), "old:INT SDGKLK:STRING");
    SaveDataFacade::SetInt("new", 1);
    EXPECT_EQ(store.GetString("SDGKLK"), "old:INT;SDGKLK:STRING;new:INT");

    // A key the group could never list is not adopted.
    store.SetInt("a:b", 1);
    // The store does have this key, but : and ; are the separators of the key list, so the name
    // could not be read back from it. HasKey answers false and the list stays unchanged.
    EXPECT_FALSE(SaveDataFacade::HasKey("a:b"));
    EXPECT_EQ(Known(global), "old:INT SDGKLK:STRING new:INT");
}

TEST_F(SaveDataGroupTest, InvalidKeysThrowAndWriteNothing) {
    // One facade setter for each of the eight value types, and one setter on a named group. From
    // the second key on, CreateSaveDataGroup finds "G" already there and returns the same group.
    const std::vector<std::function<void(const std::string&)>> setters = {
        [](const std::string& k) { SaveDataFacade::SetBool(k, true); },
        [](const std::string& k) { SaveDataFacade::SetInt(k, 1); },
        [](const std::string& k) { SaveDataFacade::SetLong(k, 1); },
        [](const std::string& k) { SaveDataFacade::SetULong(k, 1); },
        [](const std::string& k) { SaveDataFacade::SetFloat(k, 1); },
        [](const std::string& k) { SaveDataFacade::SetDouble(k, 1); },
        [](const std::string& k) { SaveDataFacade::SetString(k, "v"); },
        [](const std::string& k) { SaveDataFacade::SetDateTime(k, DateTime(2026, 1, 1)); },
        [](const std::string& k) { SaveDataFacade::CreateSaveDataGroup("G")->SetInt(k, 1); },
    };
    // An unchecked "a;b" would be listed as a;b:INT, which reads back as a part without a
    // separator followed by a key b. The last key even looks like a complete list entry.
    for (const std::string key : {"a:b", "a;b", ":", ";", "level:INT;x"}) {
        for (std::size_t i = 0; i < setters.size(); ++i) {
            SCOPED_TRACE(key + " setter " + std::to_string(i));
            try {
                setters[i](key);
                // Reached only if the setter returned normally. An exception of another type is
                // not caught here and fails the test by itself.
                ADD_FAILURE() << "no exception";
            } catch (const SaveDataKeyError& error) {
                EXPECT_EQ(std::string(error.what()), "Invalid save data key: " + key);
            }
        }
    }
    // The key is checked before anything is stored, so neither group has written a list after all
    // these calls.
    EXPECT_FALSE(store.HasKey("SDGKLK"));
    EXPECT_FALSE(store.HasKey("G_SDGKLK"));
    EXPECT_EQ(Known(*SaveDataFacade::_pGlobalData()), "");
}

// ---- named groups ------------------------------------------------------------------------------

TEST_F(SaveDataGroupTest, NamedGroupsAreFoundCreatedAndDeleted) {
    LogCapture log;
    auto first = SaveDataFacade::CreateSaveDataGroup("SSFC");
    auto second = SaveDataFacade::CreateSaveDataGroup("SSFC");
    // Creating an existing group logs an error but returns the live object, so both callers share
    // one key list.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SaveDataFacade] CreateSaveDataGroup: Group already exists:SSFC"));
    EXPECT_EQ(SaveDataFacade::FindOrCreateSaveDataGroup("SSFC"), first);
    // FindExternalGroup only looks up: an unknown id gives null and creates nothing.
    EXPECT_EQ(SaveDataFacade::FindExternalGroup("nope"), nullptr);

    // This is another object of the same back-end class. The mismatch is still reported, so the
    // check compares back-end objects and not their kind. The existing group is returned all the
    // same.
    auto other = std::make_shared<SaveDataBackend_PlayerPrefs>();
    EXPECT_EQ(SaveDataFacade::FindOrCreateSaveDataGroup("SSFC", other), first);
    EXPECT_TRUE(
        log.Contains(LogType::Error, "[SaveDataFacade] FindOrCreateSaveDataGroup: Found group with wrong back-end"));

    first->SetInt("INS", 1);
    SaveDataFacade::SetInt("INS", 2);  // the same key in the global group is another value
    EXPECT_EQ(store.GetInt("SSFC_INS"), 1);
    EXPECT_EQ(store.GetInt("INS"), 2);

    // Deleting the group removes its values and its stored list. The global INS, whose key has no
    // prefix, keeps its 2.
    SaveDataFacade::DeleteSaveDataGroup("SSFC");
    EXPECT_FALSE(store.HasKey("SSFC_INS"));
    EXPECT_FALSE(store.HasKey("SSFC_SDGKLK"));
    EXPECT_EQ(store.GetInt("INS"), 2);
    // The shared pointer keeps the object alive after the facade has dropped it, so holders can
    // ask whether their group is gone.
    EXPECT_TRUE(first->_pIsDeleted());
    EXPECT_EQ(SaveDataFacade::FindExternalGroup("SSFC"), nullptr);

    // The old object refuses use; a new group of that name starts empty.
    log.Clear();
    // Cleared just before, the log holds only what the next two calls write: one error for the
    // refused read, which returns its default, and one for the refused write.
    ISaveDataGroup& held = *first;
    EXPECT_EQ(held.GetInt("INS", 9), 9);
    held.SetInt("INS", 3);
    EXPECT_FALSE(store.HasKey("SSFC_INS"));
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SaveDataGroup(SSFC)] Group has been deleted: SSFC"));
    auto fresh = SaveDataFacade::CreateSaveDataGroup("SSFC");
    // The id can be used again, but it gets a new object. The deleted one is not brought back to
    // life.
    EXPECT_NE(fresh, first);
    EXPECT_EQ(Known(*fresh), "");
}

// ---- locks ---------------------------------------------------------------------------------------

TEST_F(SaveDataGroupTest, DeleteAllKeepsALockedKeysValueButListsNoKey) {
    SaveDataFacade::SetInt("a", 1);
    SaveDataFacade::SetInt("b", 2);
    SaveDataFacade::SetString("c", "3");
    auto& global = *SaveDataFacade::_pGlobalData();
    // The lock sits on the key's list entry, so the call succeeds only for a key the group knows.
    // It returns false for "nothing".
    ASSERT_TRUE(global.SetKeyDebugLocked("b", true));
    EXPECT_FALSE(global.SetKeyDebugLocked("nothing", true));

    LogCapture log;
    SaveDataFacade::DeleteAll();
    // The locked key is skipped with a warning while a and c are deleted. The list itself is then
    // cleared as a whole, b included.
    EXPECT_TRUE(log.Contains(LogType::Warning, "[SaveDataGroup(global)] DeleteAll: Key debug locked: b"));
    EXPECT_TRUE(log.Contains("RemoveAllKeyData"));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetInt("b"), 2);
    // The list is empty, so it is not stored either.
    EXPECT_EQ(Known(global), "");
    EXPECT_FALSE(store.HasKey("SDGKLK"));

    // A read finds the kept value in the store and lists the key again, of no known type;
    // its lock went with the list.
    EXPECT_EQ(SaveDataFacade::GetInt("b", 0), 2);
    EXPECT_EQ(Known(global), "b:UNKNOWN SDGKLK:STRING");
    log.Clear();
    // The warnings from DeleteAll were cleared first, so a lock warning found now could only come
    // from this write.
    SaveDataFacade::SetInt("b", 5);
    EXPECT_FALSE(log.Contains(LogType::Warning, "Key debug locked"));
    EXPECT_EQ(store.GetInt("b"), 5);
    EXPECT_EQ(Known(global), "b:INT SDGKLK:STRING");

    // Without locks everything goes, and an empty list is not stored.
    SaveDataFacade::DeleteAll();
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("SDGKLK"));
    EXPECT_EQ(Known(global), "");
}

TEST_F(SaveDataGroupTest, GroupLockRefusesWritesAndDeletesButNotReads) {
    auto group = SaveDataFacade::CreateSaveDataGroup("G");
    group->SetInt("k", 1);
    // Set after k has its value, because from here on the group refuses SetInt, for known and new
    // keys alike.
    group->_pIsDebugLocked(true);
    LogCapture log;
    group->SetInt("k", 2);
    group->SetInt("new", 2);
    group->DeleteKey("k");
    group->DeleteAll();
    EXPECT_TRUE(log.Contains(LogType::Warning, "[SaveDataGroup(G)] SetInt( k ): Group debug locked"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "SetInt( new ): Group debug locked"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "DeleteKey( k ): Group debug locked"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "DeleteAll: Group debug locked"));
    // k has survived an overwrite, a DeleteKey and a DeleteAll, and reading it still works under
    // the lock.
    EXPECT_EQ(group->GetInt("k", 0), 1);
    EXPECT_FALSE(store.HasKey("G_new"));
}

// ---- back-ends -----------------------------------------------------------------------------------

// A second real back-end: values in memory, as a test or tool back-end would keep them.
class MemoryBackend : public ISaveDataBackend {
public:
    // Values of every type are kept as text, so this map does not remember which type a key was
    // written with. The transparent comparator lets find take a string_view without building a
    // string first.
    std::map<std::string, std::string, std::less<>> values;
    // Counts Save calls. The values themselves stay in memory.
    int saves = 0;

    std::string _pSaveDataBackendId() const override { return "Memory"; }
    bool HasKey(std::string_view key) override { return values.count(std::string(key)) > 0; }
    // Goes through the int form that SetBool writes: a default of true is passed on as 1, and a
    // nonzero number reads as true.
    bool GetBool(std::string_view key, bool d) override { return GetInt(key, d ? 1 : 0) != 0; }
    std::int32_t GetInt(std::string_view key, std::int32_t d) override { return Read<std::int32_t>(key, d); }
    std::int64_t GetLong(std::string_view key, std::int64_t d) override { return Read<std::int64_t>(key, d); }
    std::uint64_t GetULong(std::string_view key, std::uint64_t d) override { return Read<std::uint64_t>(key, d); }
    float GetFloat(std::string_view key, float d) override { return static_cast<float>(Read<double>(key, d)); }
    double GetDouble(std::string_view key, double d) override { return Read<double>(key, d); }
    NullableString GetString(std::string_view key, const NullableString& d) override {
        // A stored empty string is returned as such. Only a missing key gives the default, which
        // may itself be null.
        auto it = values.find(key);
        return it == values.end() ? d : NullableString(it->second);
    }
    void SetBool(std::string_view key, bool v) override { SetInt(key, v ? 1 : 0); }
    void SetInt(std::string_view key, std::int32_t v) override { values[std::string(key)] = std::to_string(v); }
    void SetLong(std::string_view key, std::int64_t v) override { values[std::string(key)] = std::to_string(v); }
    void SetULong(std::string_view key, std::uint64_t v) override { values[std::string(key)] = std::to_string(v); }
    void SetFloat(std::string_view key, float v) override { values[std::string(key)] = platform::FormatFloat(v); }
    void SetDouble(std::string_view key, double v) override { values[std::string(key)] = platform::FormatDouble(v); }
    void SetString(std::string_view key, std::string_view v) override { values[std::string(key)] = std::string(v); }
    void DeleteKey(std::string_view key) override { values.erase(std::string(key)); }
    void Save() override { ++saves; }

private:
    template <class T>
    T Read(std::string_view key, T d) {
        // A missing key and text that is not a number end the same way, with the caller's default.
        auto it = values.find(key);
        if (it == values.end()) return d;
        double v = 0;
        return platform::TryParseDouble(it->second, v) ? static_cast<T>(v) : d;
    }
};

TEST_F(SaveDataGroupTest, BackendsCanBeSwappedAndMissingOnesAreReported) {
    // Goes to the store behind the first back-end. The value 3 is checked again after the swap and
    // at the end, to show that nothing written later reached it.
    SaveDataFacade::SetInt("level", 3);
    auto memory = std::make_shared<MemoryBackend>();
    // The planted list names two keys, but only gems has a value, so ghost is stale as soon as the
    // list is loaded.
    memory->values["SDGKLK"] = "gems:INT;ghost:INT";
    memory->values["gems"] = "12";

    LogCapture log;
    // The global group is not replaced by this call. It forgets the keys of the old back-end and
    // loads the list it finds in the new one.
    SaveDataFacade::SetBackend(memory);
    EXPECT_TRUE(log.Contains("[SaveDataFacade] SetBackend: Memory"));
    EXPECT_TRUE(log.Contains("[SaveDataGroup(global)] OnBackendChanged: Memory"));
    // The list was reloaded from the new back-end; its missing key was dropped.
    EXPECT_EQ(Known(*SaveDataFacade::_pGlobalData()), "gems:INT SDGKLK:STRING");
    EXPECT_EQ(SaveDataFacade::GetInt("gems", 0), 12);
    // level still exists in the old store with 3, but reads now go to the new back-end, which
    // lacks it.
    EXPECT_EQ(SaveDataFacade::GetInt("level", -1), -1);
    SaveDataFacade::SetInt("level", 4);
    EXPECT_EQ(memory->values["level"], "4");
    EXPECT_EQ(store.GetInt("level"), 3);
    SaveDataFacade::Save();
    EXPECT_EQ(memory->saves, 1);

    // Named groups keep using the default back-end unless given their own.
    auto named = SaveDataFacade::CreateSaveDataGroup("N", memory);
    // The prefix belongs to the group and not to the back-end, so the same N_x form appears in
    // memory.
    named->SetInt("x", 1);
    EXPECT_EQ(memory->values["N_x"], "1");

    // No back-end at all: defaults, a "No backend" error per write, nothing else.
    SaveDataFacade::SetBackend(nullptr);
    // Both settings are cleared: the back-end of the global group and the default that groups use
    // when they are given none.
    SaveDataFacade::SetDefaultBackend(nullptr);
    EXPECT_TRUE(log.Contains("[SaveDataFacade] SetDefaultBackend: null"));
    log.Clear();
    EXPECT_EQ(SaveDataFacade::GetInt("level", 7), 7);
    EXPECT_FALSE(SaveDataFacade::HasKey("level"));
    SaveDataFacade::SetInt("level", 8);
    SaveDataFacade::DeleteKey("level");
    SaveDataFacade::Save();
    EXPECT_TRUE(log.Contains(LogType::Error, "[SaveDataGroup(global)] SetInt( level ): No backend"));
    // Of the five calls since the log was cleared, only SetInt reports an error. GetInt, HasKey,
    // DeleteKey and Save pass without one.
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_EQ(store.GetInt("level"), 3);
}

// ---- saving and restarting ---------------------------------------------------------------------

TEST_F(SaveDataGroupTest, SaveRaisesPreSaveThenFlushesEveryGroup) {
    auto named = SaveDataFacade::CreateSaveDataGroup("TEC");
    // Both handlers capture locals by reference, so those locals have to outlive the Save call
    // below.
    std::vector<std::string> order;
    SaveDataFacade::_pOnPreSave().Add([&] {
        order.push_back("global");
        SaveDataFacade::SetInt("level", 5);  // the latest value, written just in time
    });
    named->_OnPreSave.Add([&] {
        order.push_back("TEC");
        named->SetString("D", "{}");
    });
    SaveDataFacade::Save();
    // The global handlers run before those of the named group. Both run before the flush, which is
    // why the values they set are found in the file.
    EXPECT_EQ(order, (std::vector<std::string>{"global", "TEC"}));
    // Looks at the saved file instead of the live store. A value that had only reached memory
    // would be missing here.
    auto file = temp.OpenFile();
    EXPECT_EQ(file->GetInt("level", 0), 5);
    EXPECT_EQ(file->GetString("TEC_D"), "{}");
    // The group has seen a single write, so its stored list does not contain its own key yet.
    EXPECT_EQ(file->GetString("TEC_SDGKLK"), "D:STRING");
}

TEST_F(SaveDataGroupTest, ARestartKeepsEverythingSavedBeforeIt) {
    // The 456 milliseconds are there to be lost: the check after the restart expects whole
    // seconds.
    const DateTime when(2026, 12, 23, 1, 2, 3, 456);
    SaveDataFacade::SetInt("level", 7);
    SaveDataFacade::SetBool("b", true);
    // The values press on the limits of each form. This long does not fit in 32 bits, the ulong
    // below is the largest there is, the float is exact in binary, and the double has 15
    // significant digits, as many as the stored text keeps.
    SaveDataFacade::SetLong("l", -1234567890123LL);
    SaveDataFacade::SetULong("u", 18446744073709551615ull);
    SaveDataFacade::SetFloat("f", 0.75f);
    SaveDataFacade::SetDouble("d", 3.14159265358979);
    SaveDataFacade::SetString("s", "text with spaces");
    SaveDataFacade::SetDateTime("t", when);
    SaveDataFacade::CreateSaveDataGroup("SSFC")->SetBool("INS", false);
    SaveDataFacade::Save();
    SaveDataFacade::SetInt("level", 8);  // after the last save: lost with the process

    temp.Restart();

    // 7 is the value from the last Save. An 8 would mean that unsaved state had outlived the
    // restart.
    EXPECT_EQ(SaveDataFacade::GetInt("level", 0), 7);
    EXPECT_TRUE(SaveDataFacade::GetBool("b", false));
    EXPECT_EQ(SaveDataFacade::GetLong("l", 0), -1234567890123LL);
    EXPECT_EQ(SaveDataFacade::GetULong("u", 0), 18446744073709551615ull);
    EXPECT_EQ(SaveDataFacade::GetFloat("f", 0), 0.75f);
    EXPECT_EQ(SaveDataFacade::GetDouble("d", 0), 3.14159265358979);
    EXPECT_EQ(SaveDataFacade::GetString("s"), "text with spaces");
    EXPECT_EQ(SaveDataFacade::GetDateTime("t"), DateTime(2026, 12, 23, 1, 2, 3));
    // Types and order come back from the stored list. SDGKLK stands second because it joined
    // during the first write.
    EXPECT_EQ(Known(*SaveDataFacade::_pGlobalData()),
              "level:INT SDGKLK:STRING b:BOOL l:LONG u:ULONG f:FLOAT d:DOUBLE s:STRING t:DATE_TIME");
    auto named = SaveDataFacade::FindOrCreateSaveDataGroup("SSFC");
    // This group wrote one key, so its stored list was only INS:BOOL. Its own key joined again
    // when the list was loaded.
    EXPECT_EQ(Known(*named), "INS:BOOL SDGKLK:STRING");
    EXPECT_TRUE(named->HasKey("INS"));
    EXPECT_FALSE(named->GetBool("INS", true));
}

TEST_F(SaveDataGroupTest, DamagedKeyListsLoadWhatTheyCan) {
    // known is the list right after loading, before a read has had the chance to adopt more keys,
    // and logged is one message that loading must produce.
    struct Case {
        const char* list;
        const char* known;  // after loading
        const char* logged;
    };
    // An entry with an unreadable type is skipped and the next ones still load. In the row with
    // level twice, the extra piece is ignored, level is listed as INT, and the second entry
    // re-types it to STRING. SDGKLK appears once an entry was accepted, even if that entry was
    // dropped again: ":INT" gives an empty key that is removed at index 0, while ";;;" yields
    // nothing at all.
    const Case cases[] = {
        {"level:INT;garbage;gems:INT", "level:INT gems:INT SDGKLK:STRING", "without a key/value separator: 'garbage'"},
        {"level:BOGUS;gems:INT", "gems:INT SDGKLK:STRING",
         "DeserializeKeyList: Failed to find value type data for deserialized value type: BOGUS"},
        {"level:null", "", "DeserializeKeyList: Failed to find value type data for deserialized value type: null"},
        {"ghost:INT;level:INT", "level:INT SDGKLK:STRING", "RemoveKeyData: ghost @ 0"},
        {"level:INT:extra;level:STRING", "level:STRING SDGKLK:STRING",
         "Value type mismatch for key: level(INT != STRING)"},
        {";;;", "", "without a key/value separator"},
        {":INT", "SDGKLK:STRING", "RemoveKeyData:  @ 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        store.DeleteAll();
        store.SetInt("level", 3);
        store.SetInt("gems", 4);
        store.SetString("SDGKLK", c.list);
        SaveDataFacade::ResetForTests();
        LogCapture log;
        // The first access after the reset builds the group and loads the list, so the capture has
        // to exist before this call.
        auto& global = *SaveDataFacade::_pGlobalData();
        EXPECT_TRUE(log.Contains(c.logged));
        // Has to come before the two reads. With "level:BOGUS", for example, reading level finds
        // it in the store and would add it to the list as UNKNOWN.
        EXPECT_EQ(Known(global), c.known);
        // Stored values stay readable whatever the list said.
        EXPECT_EQ(SaveDataFacade::GetInt("level", 0), 3);
        EXPECT_EQ(SaveDataFacade::GetInt("gems", 0), 4);
    }

    // Stale keys mixed in among live ones, many of them: the live ones stay in order and each
    // stale one is reported with its index at the moment it goes.
    std::string list = "ghost0:INT;level:INT";
    // Puts 100000 stale keys between level and gems, in addition to ghost0 at the front and last
    // at the end.
    for (int i = 1; i <= 100000; ++i) list += ";ghost" + std::to_string(i) + ":INT";
    list += ";gems:INT;last:INT";
    store.DeleteAll();
    store.SetInt("level", 3);
    store.SetInt("gems", 4);
    store.SetString("SDGKLK", list);
    SaveDataFacade::ResetForTests();
    {
        LogCapture log;
        EXPECT_EQ(Known(*SaveDataFacade::_pGlobalData()), "level:INT gems:INT SDGKLK:STRING");
        // Indices count the list as it stands when the key goes. ghost0 leaves from 0 and level
        // moves there, so ghost1 is at 1. Each ghost after it slides into 1 in turn, up to
        // ghost100000. Then gems takes 1 and last is found at 2.
        EXPECT_TRUE(log.Contains("RemoveKeyData: ghost0 @ 0"));
        EXPECT_TRUE(log.Contains("RemoveKeyData: ghost1 @ 1"));
        EXPECT_TRUE(log.Contains("RemoveKeyData: ghost100000 @ 1"));
        EXPECT_TRUE(log.Contains("RemoveKeyData: last @ 2"));
        // Dropping stale keys also stores the cleaned list, so they are not met again at the next
        // load.
        EXPECT_EQ(store.GetString("SDGKLK"), "level:INT;gems:INT;SDGKLK:STRING");
    }

    // A list stored with the wrong type is no list.
    store.DeleteAll();
    // The list is read as text, so an int under its key counts as no list, and the group starts
    // empty. The first write below then replaces the int with proper list text.
    store.SetInt("SDGKLK", 5);
    SaveDataFacade::ResetForTests();
    EXPECT_EQ(Known(*SaveDataFacade::_pGlobalData()), "");
    SaveDataFacade::SetInt("level", 1);
    EXPECT_EQ(store.GetString("SDGKLK"), "level:INT");
}

// ---- text form ------------------------------------------------------------------------------------

TEST_F(SaveDataGroupTest, TextFormWritesEveryKeyAndReadsBackGoodLines) {
    auto group = SaveDataFacade::CreateSaveDataGroup("G");
    group->SetInt("i", -3);
    group->SetBool("b", true);
    group->SetLong("l", 9000000000LL);
    group->SetULong("u", 7);
    group->SetFloat("f", 1.5f);
    group->SetDouble("d", 0.1);
    // The value contains the field separator on purpose. A line is split only at its first two
    // bars, so a|b comes back whole.
    group->SetString("s", "a|b");
    group->SetDateTime("t", DateTime(2026, 3, 4, 5, 6, 7));
    // The group's own key is written out like the others, second in order, with this whole list as
    // its value.
    const std::string list = "i:INT;SDGKLK:STRING;b:BOOL;l:LONG;u:ULONG;f:FLOAT;d:DOUBLE;s:STRING;t:DATE_TIME";
    const std::string text = group->Serialize();
    // Each line is key, type and value, ended by a newline. Bools are written as True here,
    // although the store holds them as ints.
    EXPECT_EQ(text, "i|INT|-3\nSDGKLK|STRING|" + list +
                        "\nb|BOOL|True\nl|LONG|9000000000\nu|ULONG|7\nf|FLOAT|1.5\n"
                        "d|DOUBLE|0.1\ns|STRING|a|b\nt|DATE_TIME|03/04/2026 05:06:07\n");

    // Read into another group, the same text comes back (the key list is the group's own
    // and is not copied over, but it lists the same keys in the same order).
    auto copy = SaveDataFacade::CreateSaveDataGroup("H");
    // The entries are written through the new group, so they get the prefix of H, and the line
    // order decides the order of its list.
    copy->Deserialize(text);
    EXPECT_EQ(copy->Serialize(), text);
    EXPECT_EQ(copy->GetString("s", std::nullopt), "a|b");
    EXPECT_EQ(copy->GetDateTime("t", DateTime()), DateTime(2026, 3, 4, 5, 6, 7));
}

TEST_F(SaveDataGroupTest, TextFormReportsBadLinesAndGoesOn) {
    struct Case {
        const char* line;
        const char* logged;
    };
    // A line is checked from left to right: key, type text, type name, then the value. "k|INT"
    // already fails at the type because its second bar is missing. An invalid key such as a:b,
    // which makes a direct setter throw, is only logged here, and reading goes on.
    const Case cases[] = {
        {"|INT|1", "[SaveDataGroup] DeserializeEntry: Failed to find key string in entry: |INT|1"},
        {"noseparator", "[SaveDataGroup] DeserializeEntry: Failed to find key string in entry: noseparator"},
        {"k||1", "[SaveDataGroup] DeserializeEntry: Failed to find value type string in entry: k||1"},
        {"k|INT", "[SaveDataGroup] DeserializeEntry: Failed to find value type string in entry: k|INT"},
        {"k|WORD|1", "[SaveDataGroup] DeserializeEntry: Failed to find value type: 'WORD' for entry 'k|WORD|1'"},
        {"k|INT|x", "[SaveDataGroup(G)] SetValue: Failed to parse value as int: x"},
        {"k|FLOAT|x", "SetValue: Failed to parse value as float: x"},
        {"k|BOOL|yes", "SetValue: Failed to parse value as bool: yes"},
        {"k|LONG|1.5", "SetValue: Failed to parse value as long: 1.5"},
        {"k|DOUBLE|x", "SetValue: Failed to parse value as double: x"},
        {"k|DATE_TIME|x", "SetValue: Failed to parse value as DateTime: x"},
        {"k|UNKNOWN|1", "SetValue: Unexpected value type: UNKNOWN"},
        {"a:b|INT|1", "Invalid save data key: a:b"},
    };
    auto group = SaveDataFacade::CreateSaveDataGroup("G");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        // The bad line stands between two good ones, so both must still be read. It ends in a
        // carriage return and newline, and the last line has no ending. The return is not taken as
        // part of the entry: the WORD message closes its quote directly after the 1.
        group->Deserialize(std::string("ok|INT|5\n") + c.line + "\r\nok2|STRING|fine");
        EXPECT_TRUE(log.Contains(LogType::Error, c.logged));
        EXPECT_TRUE(log.Contains(
            LogType::Error, std::string("[SaveDataGroup(G)] Deserialize: Failed to deserialize entry: ") + c.line));
        EXPECT_EQ(group->GetInt("ok", 0), 5);
        EXPECT_EQ(group->GetString("ok2", std::nullopt), "fine");
        // The group is shared by all cases, so a k left behind by one bad line would also show up
        // in the checks after it.
        EXPECT_FALSE(group->HasKey("k"));
    }

    // Entries that cannot be written out are reported and skipped.
    store.SetInt("G_adopted", 1);
    // This check is also a needed step: HasKey is what adopts the planted key, and Serialize would
    // not meet it otherwise.
    ASSERT_TRUE(group->HasKey("adopted"));  // UNKNOWN: no value text
    LogCapture log;
    const std::string text = group->Serialize();
    // The search text includes the newline and the bar because the name may also occur inside the
    // value of the key list, where a colon follows it.
    EXPECT_EQ(text.find("\nadopted|"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogType::Error, "GetValue: Unexpected value type: UNKNOWN"));
    EXPECT_TRUE(log.Contains(LogType::Log, "SerializeEntry: Failed to get value string for key: adopted"));
    // The index is the position in the list: ok is 0, SDGKLK 1, ok2 2 and adopted 3.
    EXPECT_TRUE(log.Contains(LogType::Error, "Serialize: Failed to serialize entry: 3: adopted"));
    EXPECT_NE(text.find("ok|INT|5\n"), std::string::npos);
}

TEST_F(SaveDataGroupTest, ServerExchangeReportsThatThereIsNoServer) {
    auto group = SaveDataFacade::CreateSaveDataGroup("G");
    // Each callback adds 1 for failure or an empty result and 100 otherwise, so a total of 3 means
    // three negative answers. The total is checked right after the calls, so the callbacks must
    // have run before those calls returned.
    int calls = 0;
    group->UploadToServer("tag", [&](bool ok) { calls += ok ? 100 : 1; });
    group->DownloadFromServer("id", [&](bool ok) { calls += ok ? 100 : 1; });
    group->SearchServer("device", "tag", 10, 0,
                        [&](const std::vector<std::string>& ids) { calls += ids.empty() ? 1 : 100; });
    EXPECT_EQ(calls, 3);
}

}  // namespace
