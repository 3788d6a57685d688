/*
 * Keeps a typed index of a group's keys in step with the values in a back-end. A setter checks the
 * deleted flag, the key's characters and the locks, finds or creates the key's entry, then hands
 * the full key to the back-end; getters use the same entry lookup, so a read can also change the
 * index. Changes to the index are bracketed as jobs on one counter, whose callback stores the list
 * text through the ordinary string setter. Loading reads that text raw, rebuilds the entries and
 * drops those whose values are gone. The text form for tools runs through the same getters and
 * setters.
 */
#include "framework/savedata/save_data_group.h"

#include <algorithm>
#include <utility>

#include "framework/savedata/save_data_backend_extensions.h"
#include "framework/savedata/save_data_facade.h"
#include "platform/core/log.h"
#include "platform/text/culture.h"

namespace QuarroEngine::SaveData {

namespace {

using platform::Log;

// An empty key passes, as does one containing "|"; the two characters refused here are those that
// would split a pair of the stored list in the wrong place.
bool IsValidKey(std::string_view key) {
    return key.find(SaveDataGroup::KEY_LIST_TYPE_SEPARATOR) == std::string_view::npos &&
           key.find(SaveDataGroup::KEY_LIST_KEY_SEPARATOR) == std::string_view::npos;
}

}  // namespace

// One serializer is shared by all groups and built on first use. Both the separators and the null
// text are part of the stored layout, so changing an argument here makes lists already in save
// files read differently.
SimpleDataSerializer& SaveDataGroup::s_keyListSerializer() {
    static SimpleDataSerializer serializer(KEY_LIST_KEY_SEPARATOR, KEY_LIST_TYPE_SEPARATOR, std::string("null"));
    return serializer;
}

// ---- value types --------------------------------------------------------------------

const std::vector<SaveDataGroup::ValueTypeData>& SaveDataGroup::s_valueTypeData() {
    // The texts are stored in key lists and in the tools' text form. If one is renamed, loading an
    // old list logs an error for each pair with the former text and skips it; the value stays in
    // the store and is adopted later as UNKNOWN.
    static const std::vector<ValueTypeData> table = {
        {EValueType::UNKNOWN, "UNKNOWN"}, {EValueType::INT, "INT"},       {EValueType::FLOAT, "FLOAT"},
        {EValueType::STRING, "STRING"},   {EValueType::BOOL, "BOOL"},     {EValueType::LONG, "LONG"},
        {EValueType::ULONG, "ULONG"},     {EValueType::DOUBLE, "DOUBLE"}, {EValueType::DATE_TIME, "DATE_TIME"},
    };
    return table;
}

// The result points into the static table, so callers may keep it. NULL_ has no row and gives
// null, as does a number outside the enum.
const SaveDataGroup::ValueTypeData* SaveDataGroup::FindValueTypeData(EValueType type) {
    for (const ValueTypeData& data : s_valueTypeData()) {
        if (data._valueType == type) return &data;
    }
    return nullptr;
}

// Exact, case-sensitive match: "INT" is found, while "int" and "NULL" give null.
const SaveDataGroup::ValueTypeData* SaveDataGroup::FindValueTypeData(std::string_view serializedTypeId) {
    for (const ValueTypeData& data : s_valueTypeData()) {
        if (data._serializedTypeId == serializedTypeId) return &data;
    }
    return nullptr;
}

// Meant for log text: NULL_ is answered before the table search because it has no row, and a value
// unknown to both comes out as its number, so 42 gives "42".
std::string SaveDataGroup::ValueTypeName(EValueType type) {
    if (type == EValueType::NULL_) return "NULL";
    if (const ValueTypeData* data = FindValueTypeData(type)) return data->_serializedTypeId;
    return std::to_string(static_cast<std::int32_t>(type));
}

// ---- construction and back-end --------------------------------------------------------

SaveDataGroup::SaveDataGroup(std::string groupId, bool isPrefixKeys)
        : SaveDataGroup(std::move(groupId), isPrefixKeys, nullptr) {}

// The job counter's callback captures `this`, which is one reason a group cannot be copied: the
// copy's counter would call back into the first group. Without a back-end the group starts with an
// empty list, and OnBackendChanged() can load it later.
SaveDataGroup::SaveDataGroup(std::string groupId, bool isPrefixKeys,
                             std::shared_ptr<ISaveDataBackend> nonDefaultBackend)
        : _groupId(std::move(groupId)),
          _isPrefixKeys(isPrefixKeys),
          _nonDefaultBackend(std::move(nonDefaultBackend)),
          _keyListChanges([this] { OnKeyListChanged(); }) {
    if (_pBackend()) InitKeyData();
}

// Looked up on each call rather than cached, so a group without a back-end of its own follows a
// change of the default one. The raw pointer carries no ownership.
ISaveDataBackend* SaveDataGroup::_pBackend() const {
    if (_nonDefaultBackend) return _nonDefaultBackend.get();
    return SaveDataFacade::DefaultBackendRaw();
}

// Compares pointers, so setting the present back-end again does not reload. Null hands the group
// back to the default back-end. A reload rebuilds the entries, which drops their key locks; the
// lock on the whole group stays.
void SaveDataGroup::_pNonDefaultBackend(std::shared_ptr<ISaveDataBackend> backend) {
    if (backend == _nonDefaultBackend) return;
    Log::Info(Prefix() + "_pNonDefaultBackend_set: " + (backend ? backend->_pSaveDataBackendId() : "null"));
    _nonDefaultBackend = std::move(backend);
    OnBackendChanged();
}

void SaveDataGroup::OnBackendChanged() {
    ISaveDataBackend* backend = _pBackend();
    Log::Info(Prefix() + "OnBackendChanged: " + (backend ? backend->_pSaveDataBackendId() : "null"));
    if (backend) {
        InitKeyData();
    } else {
        // The old back-end's keys are no longer reachable; keep no list that names them.
        _keyDataList.clear();
        // The dictionary holds raw pointers into the entries just freed, so the two containers
        // must be emptied together, with no lookup in between.
        _keyDataDict.clear();
        InvalidateKeyListText();
    }
}

// Key "gold" in a prefixed group "shop" gives "shop_gold"; without prefixing it stays "gold". The
// key list's own key passes through here too, which keeps the lists of several groups apart in one
// store.
std::string SaveDataGroup::GetFullKey(std::string_view key) const {
    if (!_isPrefixKeys) return std::string(key);
    std::string full;
    full.reserve(_groupId.size() + 1 + key.size());
    full += _groupId;
    full += '_';
    full += key;
    return full;
}

// Logs on each call, so it serves as the first guard of the public operations rather than as a
// quiet query; _pIsDeleted() is that.
bool SaveDataGroup::IsDeletedCheck() const {
    if (!_isDeleted) return false;
    Log::Error(Prefix() + "Group has been deleted: " + _groupId);
    return true;
}

// ---- key list -----------------------------------------------------------------------

void SaveDataGroup::InitKeyData() {
    // Everything tied to the former list goes first: entries, dictionary, cached text and the job
    // counter, so that a job left open on the old list cannot hold back writes of the new one.
    Log::Info(Prefix() + "InitKeyData");
    _keyDataList.clear();
    _keyDataDict.clear();
    InvalidateKeyListText();
    _keyListChanges = JobCounter([this] { OnKeyListChanged(); });

    ISaveDataBackend* backend = _pBackend();
    if (!backend) return;
    // Read straight from the back-end, not through GetString(). That would adopt the list key into
    // the still empty list, and the list write this sets off would replace the stored text with a
    // list naming just itself before it could be read.
    const NullableString text = backend->GetString(GetFullKey(KEY_LIST_KEY), std::nullopt);
    if (!text || text->empty()) return;
    Log::Info(Prefix() + "InitKeyData: " + *text);
    // Order matters: all pairs are entered first, then checked against the store, so stale entries
    // leave in one pass.
    DeserializeKeyList(*text);
    ValidateKeyList(*backend);
}

void SaveDataGroup::DeserializeKeyList(std::string_view text) {
    // Held open over the whole text. Otherwise the first entry added would write a one-key list
    // over the stored one, and each further entry would write again.
    _keyListChanges.BeginJob();
    // A pair with a null or unrecognised type is logged and skipped, and the rest still load. When
    // a key occurs twice with different types, the later pair wins, because EnsureKeyData()
    // replaces the first entry.
    s_keyListSerializer().DeserializePairs(text, nullptr, [this](int, std::string_view key, NullableText typeText) {
        const ValueTypeData* typeData = typeText ? FindValueTypeData(*typeText) : nullptr;
        if (!typeData) {
            Log::Error(Prefix() + "DeserializeKeyList: Failed to find value type data for deserialized value type: " +
                       std::string(typeText ? *typeText : std::string_view("null")));
            return;
        }
        EnsureKeyData(key, typeData->_valueType);
    });
    _keyListChanges.EndJob();
}

// One pass, however many keys are stale: removing them one by one from the list would be
// quadratic, and a list can hold many thousands. Each removal is logged with the index it
// has when the keys before it are already gone, as a removal one at a time would log it.
void SaveDataGroup::ValidateKeyList(ISaveDataBackend& backend) {
    // From here until the kept entries are moved back, the list contains emptied pointers, so it
    // must not be serialised in between; the open job holds back the list write.
    _keyListChanges.BeginJob();
    std::vector<std::unique_ptr<KeyData>> kept;
    kept.reserve(_keyDataList.size());
    bool removed = false;
    for (auto& data : _keyDataList) {
        if (backend.HasKey(data->_fullKey)) {
            // Moving the owner does not move the entry itself, so the dictionary's raw pointers to
            // kept keys stay valid.
            kept.push_back(std::move(data));
            continue;
        }
        // The size of the kept list is the index such a removal would have: of keys a, b, c, d
        // with b and c gone, both are logged at 1.
        Log::Info(Prefix() + "RemoveKeyData: " + data->_key + " @ " + std::to_string(kept.size()));
        _keyDataDict.erase(data->_key);
        removed = true;
    }
    _keyDataList = std::move(kept);
    if (removed) InvalidateKeyListText();
    _keyListChanges.EndJob();  // one list write for the whole burst
}

std::string SaveDataGroup::SerializeKeyList() {
    // While the cached text is valid this costs one copy. Code that changes an entry's type or
    // removes one must mark the text stale, or the old list would be returned here and stored.
    if (_keyListTextValid) return _keyListText;
    _keyListText = s_keyListSerializer().SerializePairs(
        static_cast<int>(_keyDataList.size()),
        [this](int i) -> NullableText { return std::string_view(_keyDataList[static_cast<std::size_t>(i)]->_key); },
        [this](int i) -> NullableText {
            const EValueType type = _keyDataList[static_cast<std::size_t>(i)]->_valueType;
            if (const ValueTypeData* data = FindValueTypeData(type)) return std::string_view(data->_serializedTypeId);
            Log::Error(Prefix() +
                       "SerializeKeyList: Failed to find value type data for value type: " + ValueTypeName(type));
            // The serializer writes a missing type as "null", which keeps the pair's place in the
            // text; the next load logs such a pair and skips it.
            return std::nullopt;
        });
    _keyListTextValid = true;
    return _keyListText;
}

// Writing the list can itself add an entry, because SetString() registers the list's own key. That
// does not go on for ever: AddKeyData() enters the key in the dictionary before it ends its job,
// so the nested write finds it known. Deleted and lock checks apply to this write as to any other.
// An empty text is not written, as the write would register the list key again right after
// DeleteAll() emptied the list.
void SaveDataGroup::OnKeyListChanged() {
    const std::string text = SerializeKeyList();
    Log::Info(Prefix() + "OnKeyListChanged: " + text);
    // An ordinary string write: the list's own key becomes a known STRING key on the way.
    if (!text.empty()) SetString(KEY_LIST_KEY, text);
}

SaveDataGroup::KeyData* SaveDataGroup::FindKeyDataInternal(std::string_view key) {
    // A known key is answered without asking the store. Just a miss goes on to the back-end, and a
    // hit there adds an entry and so writes the list, which means that even HasKey() or a getter
    // can cause a write.
    auto it = _keyDataDict.find(key);
    if (it != _keyDataDict.end()) return it->second;
    ISaveDataBackend* backend = _pBackend();
    // A key with a list separator cannot be listed without breaking the list for every
    // later load; such a key can only come from outside the group and is not adopted.
    if (!backend || !IsValidKey(key)) return nullptr;
    if (!backend->HasKey(GetFullKey(key))) return nullptr;
    return AddKeyData(key, EValueType::UNKNOWN);
}

const SaveDataGroup::KeyData* SaveDataGroup::FindKeyData(std::string_view key) { return FindKeyDataInternal(key); }

// Returns the entry for the key with the wanted type, by one of four ways: a new entry, one with
// the same type, one of type UNKNOWN that takes the type in place, or one of another type that is
// removed and added again. After the last way, pointers to the former entry are dangling.
SaveDataGroup::KeyData* SaveDataGroup::EnsureKeyData(std::string_view key, EValueType valueType) {
    if (KeyData* data = FindKeyDataInternal(key)) {
        if (data->_valueType == EValueType::UNKNOWN) {
            data->_valueType = valueType;
            // The key is the same but its pair is not: "score:UNKNOWN" becomes "score:INT", so the
            // cached text has to be rebuilt.
            InvalidateKeyListText();
            return data;
        }
        if (data->_valueType == valueType) return data;
        Log::Error(Prefix() + "EnsureKeyData: Value type mismatch for key: " + std::string(key) + "(" +
                   ValueTypeName(data->_valueType) + " != " + ValueTypeName(valueType) + ")");
        // Copied before the removal frees the entry. The key argument is also read again
        // afterwards, so it must not be a view into that entry's own text.
        const bool locked = data->_isDebugLocked;
        RemoveKeyData(IndexOf(data));
        // The removal's list write can register the key again (the list's own key does).
        auto again = _keyDataDict.find(key);
        if (again != _keyDataDict.end()) {
            // Retyping the key list's own key leads here: removing it writes the list, which
            // registers it again as STRING. Adding it blindly would put a second entry for one key
            // in the list.
            again->second->_valueType = valueType;
            InvalidateKeyListText();
            again->second->_isDebugLocked = locked;
            return again->second;
        }
        KeyData* added = AddKeyData(key, valueType);
        added->_isDebugLocked = locked;
        return added;
    }
    return AddKeyData(key, valueType);
}

// Precondition: the key is not in the dictionary. The list would take a duplicate without
// complaint while the dictionary pointed to the later one; callers look the key up first.
SaveDataGroup::KeyData* SaveDataGroup::AddKeyData(std::string_view key, EValueType valueType) {
    _keyListChanges.BeginJob();
    auto data = std::make_unique<KeyData>();
    data->_key = std::string(key);
    data->_fullKey = GetFullKey(key);
    data->_valueType = valueType;
    KeyData* raw = data.get();
    _keyDataList.push_back(std::move(data));
    // Must come before the job ends, since the list write started there looks keys up in the
    // dictionary.
    _keyDataDict[raw->_key] = raw;
    if (_keyListTextValid) {
        // The same text the serializer would make for the longer list.
        if (const ValueTypeData* type = FindValueTypeData(valueType)) {
            // The separator goes before every pair but the first: "level" as INT makes
            // "level:INT", and the list's own key then makes "level:INT;SDGKLK:STRING". When the
            // text is already stale, nothing is appended and the next serialisation builds it
            // whole.
            if (!_keyListText.empty()) _keyListText += KEY_LIST_KEY_SEPARATOR;
            _keyListText += raw->_key;
            _keyListText += KEY_LIST_TYPE_SEPARATOR;
            _keyListText += type->_serializedTypeId;
        } else {
            InvalidateKeyListText();
        }
    }
    _keyListChanges.EndJob();  // entries are heap objects: `raw` survives the list write
    return raw;
}

void SaveDataGroup::RemoveKeyData(std::size_t index) {
    // Matches IndexOf(), which gives the list size for an entry it does not find; removing at that
    // index does nothing.
    if (index >= _keyDataList.size()) return;
    Log::Info(Prefix() + "RemoveKeyData: " + _keyDataList[index]->_key + " @ " + std::to_string(index));
    _keyListChanges.BeginJob();
    // The dictionary entry goes first because the key text used to find it lives in the entry that
    // the next step frees.
    _keyDataDict.erase(_keyDataList[index]->_key);
    _keyDataList.erase(_keyDataList.begin() + static_cast<std::ptrdiff_t>(index));
    InvalidateKeyListText();
    _keyListChanges.EndJob();
}

// Linear search by address, so a removal costs time in proportion to the list. Bulk removals
// therefore work on the whole list instead.
std::size_t SaveDataGroup::IndexOf(const KeyData* data) const {
    for (std::size_t i = 0; i < _keyDataList.size(); ++i) {
        if (_keyDataList[i].get() == data) return i;
    }
    return _keyDataList.size();
}

// ---- locks --------------------------------------------------------------------------

bool SaveDataGroup::SetKeyDebugLocked(std::string_view key, bool locked) {
    // Uses the adopting lookup, so a key that so far exists just in the store can be locked. The
    // lock sits in the entry and is lost when the entry is rebuilt by a reload.
    KeyData* data = FindKeyDataInternal(key);
    if (!data) return false;
    data->_isDebugLocked = locked;
    return true;
}

bool SaveDataGroup::IsKeyDebugLocked(std::string_view key) const {
    // Looks in the dictionary alone, so this query adopts nothing and writes nothing; a key not
    // yet listed counts as unlocked.
    auto it = _keyDataDict.find(key);
    return it != _keyDataDict.end() && it->second->_isDebugLocked;
}

// ---- reads and writes -----------------------------------------------------------------

template <class T, class Read>
T SaveDataGroup::GetValue(std::string_view key, const T& defaultValue, Read&& read) {
    // The default covers what the group can tell by itself: deleted, no back-end, key unknown to
    // list and store. For a known key the reader passes the same default to the back-end. The
    // entry's type is not compared with the type asked for, so a read neither fails on a mismatch
    // nor changes the type.
    if (IsDeletedCheck()) return defaultValue;
    ISaveDataBackend* backend = _pBackend();
    if (!backend) return defaultValue;
    const KeyData* data = FindKeyDataInternal(key);
    if (!data) return defaultValue;
    return read(*backend, data->_fullKey);
}

SaveDataGroup::KeyData* SaveDataGroup::PrepareSet(const char* operation, std::string_view key, EValueType valueType) {
    // Checked ahead of back-end and locks, so a bad key throws whatever state those are in, and
    // before an entry exists that would spoil the list.
    if (!IsValidKey(key)) throw SaveDataKeyError("Invalid save data key: " + std::string(key));
    // A lambda, so the message is built just when a check fails and not on each write.
    auto opening = [&] { return Prefix() + operation + "( " + std::string(key); };
    if (!_pBackend()) {
        Log::Error(opening() + " ): No backend");
        return nullptr;
    }
    if (_isDebugLocked) {
        Log::Warning(opening() + " ): Group debug locked");
        return nullptr;
    }
    // Checked before the type is ensured: a write of another type would otherwise re-type
    // a locked key.
    auto known = _keyDataDict.find(key);
    KeyData* data =
        known != _keyDataDict.end() && known->second->_isDebugLocked ? known->second : EnsureKeyData(key, valueType);
    if (data->_isDebugLocked) {
        Log::Warning(opening() + " ): Key debug locked");
        return nullptr;
    }
    return data;
}

template <class Write>
void SaveDataGroup::SetValue(const char* operation, std::string_view key, EValueType valueType, Write&& write) {
    // Comes before the key check, so on a deleted group a setter with an invalid key logs and
    // returns instead of throwing.
    if (IsDeletedCheck()) return;
    KeyData* data = PrepareSet(operation, key, valueType);
    if (!data) return;
    // For a new key the list has been written by now and the value follows. Should the run end
    // between the two, the next load finds no value for the listed key and drops it.
    write(*_pBackend(), data->_fullKey);
}

bool SaveDataGroup::HasKey(std::string_view key) {
    // Without a back-end the answer is false even before the list is consulted.
    if (IsDeletedCheck() || !_pBackend()) return false;
    return FindKeyDataInternal(key) != nullptr;
}

bool SaveDataGroup::GetBool(std::string_view key, bool defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetBool(k, defaultValue); });
}

std::int32_t SaveDataGroup::GetInt(std::string_view key, std::int32_t defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetInt(k, defaultValue); });
}

std::int64_t SaveDataGroup::GetLong(std::string_view key, std::int64_t defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetLong(k, defaultValue); });
}

std::uint64_t SaveDataGroup::GetULong(std::string_view key, std::uint64_t defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetULong(k, defaultValue); });
}

float SaveDataGroup::GetFloat(std::string_view key, float defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetFloat(k, defaultValue); });
}

double SaveDataGroup::GetDouble(std::string_view key, double defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetDouble(k, defaultValue); });
}

NullableString SaveDataGroup::GetString(std::string_view key, const NullableString& defaultValue) {
    return GetValue(key, defaultValue,
                    [&](ISaveDataBackend& b, const std::string& k) { return b.GetString(k, defaultValue); });
}

platform::DateTime SaveDataGroup::GetDateTime(std::string_view key, const platform::DateTime& defaultValue) {
    return GetValue(key, defaultValue, [&](ISaveDataBackend& b, const std::string& k) {
        // Dates go through the extension helpers on both the read and the write side; the two must
        // agree on the stored form.
        return SaveDataBackendExtensions::GetDateTime(b, k, defaultValue);
    });
}

void SaveDataGroup::SetBool(std::string_view key, bool value) {
    SetValue("SetBool", key, EValueType::BOOL, [&](ISaveDataBackend& b, const std::string& k) { b.SetBool(k, value); });
}

void SaveDataGroup::SetInt(std::string_view key, std::int32_t value) {
    SetValue("SetInt", key, EValueType::INT, [&](ISaveDataBackend& b, const std::string& k) { b.SetInt(k, value); });
}

void SaveDataGroup::SetLong(std::string_view key, std::int64_t value) {
    SetValue("SetLong", key, EValueType::LONG, [&](ISaveDataBackend& b, const std::string& k) { b.SetLong(k, value); });
}

void SaveDataGroup::SetULong(std::string_view key, std::uint64_t value) {
    SetValue("SetULong", key, EValueType::ULONG,
             [&](ISaveDataBackend& b, const std::string& k) { b.SetULong(k, value); });
}

void SaveDataGroup::SetFloat(std::string_view key, float value) {
    SetValue("SetFloat", key, EValueType::FLOAT,
             [&](ISaveDataBackend& b, const std::string& k) { b.SetFloat(k, value); });
}

void SaveDataGroup::SetDouble(std::string_view key, double value) {
    SetValue("SetDouble", key, EValueType::DOUBLE,
             [&](ISaveDataBackend& b, const std::string& k) { b.SetDouble(k, value); });
}

void SaveDataGroup::SetString(std::string_view key, std::string_view value) {
    SetValue("SetString", key, EValueType::STRING,
             [&](ISaveDataBackend& b, const std::string& k) { b.SetString(k, value); });
}

void SaveDataGroup::SetDateTime(std::string_view key, const platform::DateTime& value) {
    SetValue("SetDateTime", key, EValueType::DATE_TIME,
             [&](ISaveDataBackend& b, const std::string& k) { SaveDataBackendExtensions::SetDateTime(b, k, value); });
}

void SaveDataGroup::DeleteKey(std::string_view key) {
    if (IsDeletedCheck()) return;
    ISaveDataBackend* backend = _pBackend();
    if (!backend) return;
    if (_isDebugLocked) {
        Log::Warning(Prefix() + "DeleteKey( " + std::string(key) + " ): Group debug locked");
        return;
    }
    // Adopting first lets a key known just to the store be deleted through the same path, at the
    // cost of a list write for the addition and another for the removal.
    KeyData* data = FindKeyDataInternal(key);
    if (!data) return;
    if (data->_isDebugLocked) {
        Log::Warning(Prefix() + "DeleteKey( " + std::string(key) + " ): Key debug locked");
        return;
    }
    // The value goes before the entry: the full key is owned by the entry, which the removal
    // frees. Deleting the list's own key does not last, since the removal writes the list again.
    backend->DeleteKey(data->_fullKey);
    RemoveKeyData(IndexOf(data));
}

void SaveDataGroup::DeleteAll() {
    if (IsDeletedCheck()) return;
    ISaveDataBackend* backend = _pBackend();
    if (!backend) return;
    if (_isDebugLocked) {
        Log::Warning(Prefix() + "DeleteAll: Group debug locked");
        return;
    }
    // The list's own key is an entry like the rest, so unless locked its stored text is deleted in
    // this loop too.
    for (const auto& data : _keyDataList) {
        if (data->_isDebugLocked) Log::Warning(Prefix() + "DeleteAll: Key debug locked: " + data->_key);
        else backend->DeleteKey(data->_fullKey);
    }
    Log::Info(Prefix() + "RemoveAllKeyData");
    // A locked key's value stays in the store but leaves the list with the rest: reads adopt
    // it again from the store, and the locks (never stored) go with the list.
    if (_keyDataList.empty()) return;
    _keyListChanges.BeginJob();
    _keyDataList.clear();
    InvalidateKeyListText();
    _keyDataDict.clear();
    _keyListChanges.EndJob();
}

void SaveDataGroup::Save() {
    if (IsDeletedCheck()) return;
    ISaveDataBackend* backend = _pBackend();
    if (!backend) return;
    // Must precede the flush, so that what listeners write is part of it. Debug locks do not stop
    // a save; they make the listeners' writes fail one by one.
    _OnPreSave.Raise();
    backend->Save();
}

// ---- text form ------------------------------------------------------------------------

bool SaveDataGroup::GetValueString(const KeyData& data, std::string& text) {
    const std::string key = data._key;  // the getters may adopt keys and grow the list
    switch (data._valueType) {
        // Numbers, booleans and dates fall back to the default given here when the back-end has no
        // value, and still count as success; just a string can report a missing value.
        case EValueType::INT: text = platform::FormatInt(GetInt(key, 0)); return true;
        case EValueType::FLOAT: text = platform::FormatFloat(GetFloat(key, 0.0f)); return true;
        case EValueType::BOOL: text = platform::FormatBool(GetBool(key, false)); return true;
        case EValueType::LONG: text = platform::FormatInt(GetLong(key, 0)); return true;
        case EValueType::ULONG: text = platform::FormatULong(GetULong(key, 0)); return true;
        case EValueType::DOUBLE: text = platform::FormatDouble(GetDouble(key, 0.0)); return true;
        case EValueType::DATE_TIME:
            text = platform::FormatGeneralDateTime(GetDateTime(key, platform::DateTime::MinValue()));
            return true;
        case EValueType::STRING: {
            NullableString value = GetString(key, std::nullopt);
            if (!value) return false;
            text = std::move(*value);
            return true;
        }
        default:
            // Reached for keys adopted from the store and not written since: their type is
            // UNKNOWN, which has a table row but no getter to choose.
            Log::Error(Prefix() + "GetValue: Unexpected value type: " + ValueTypeName(data._valueType));
            return false;
    }
}

bool SaveDataGroup::SerializeEntry(std::string_view key, std::string& entry) {
    const KeyData* data = FindKeyDataInternal(key);
    if (!data) {
        Log::Info(Prefix() + "SerializeEntry: Failed to find key: " + std::string(key));
        return false;
    }
    const ValueTypeData* typeData = FindValueTypeData(data->_valueType);
    if (!typeData) {
        Log::Info(Prefix() +
                  "SerializeEntry: Failed to find value type data for type: " + ValueTypeName(data->_valueType));
        return false;
    }
    std::string value;
    if (!GetValueString(*data, value)) {
        Log::Info(Prefix() + "SerializeEntry: Failed to get value string for key: " + std::string(key));
        return false;
    }
    // The value comes last and is not escaped: the reader takes everything after the second "|" as
    // value, so "name|STRING|a|b" gives back "a|b".
    entry = std::string(key) + "|" + typeData->_serializedTypeId + "|" + value;
    return true;
}

std::string SaveDataGroup::Serialize() {
    // Keys are copied first because reading a value can adopt an entry and grow the list, which
    // would invalidate an iteration over it. Entries that fail are logged and left out of the
    // text.
    std::vector<std::string> keys;
    keys.reserve(_keyDataList.size());
    for (const auto& data : _keyDataList) keys.push_back(data->_key);
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string entry;
        if (SerializeEntry(keys[i], entry)) {
            text += entry;
            text += '\n';
        } else {
            Log::Error(Prefix() + "Serialize: Failed to serialize entry: " + std::to_string(i) + ": " + keys[i]);
        }
    }
    return text;
}

// True means that the text was parsed and handed to the setter. The setters report nothing back,
// so a write refused by a lock or for want of a back-end also gives true.
bool SaveDataGroup::SetValueFromString(std::string_view key, EValueType valueType, std::string_view text) {
    auto failed = [&](const char* typeName) {
        Log::Error(Prefix() + "SetValue: Failed to parse value as " + typeName + ": " + std::string(text));
        return false;
    };
    switch (valueType) {
        case EValueType::INT: {
            std::int32_t v = 0;
            // Parsing comes before the setter in each case, so bad text changes neither the stored
            // value nor the key's type.
            if (!platform::TryParseInt(text, v)) return failed("int");
            SetInt(key, v);
            return true;
        }
        case EValueType::FLOAT: {
            float v = 0;
            if (!platform::TryParseFloat(text, v)) return failed("float");
            SetFloat(key, v);
            return true;
        }
        case EValueType::BOOL: {
            bool v = false;
            if (!platform::TryParseBool(text, v)) return failed("bool");
            SetBool(key, v);
            return true;
        }
        case EValueType::LONG: {
            std::int64_t v = 0;
            if (!platform::TryParseLong(text, v)) return failed("long");
            SetLong(key, v);
            return true;
        }
        case EValueType::ULONG: {
            std::uint64_t v = 0;
            if (!platform::TryParseULong(text, v)) return failed("ulong");
            SetULong(key, v);
            return true;
        }
        case EValueType::DOUBLE: {
            double v = 0;
            if (!platform::TryParseDouble(text, v)) return failed("double");
            SetDouble(key, v);
            return true;
        }
        case EValueType::DATE_TIME: {
            platform::DateTime v;
            if (!platform::TryParseDateTime(text, v)) return failed("DateTime");
            SetDateTime(key, v);
            return true;
        }
        case EValueType::STRING: SetString(key, text); return true;
        default: Log::Error(Prefix() + "SetValue: Unexpected value type: " + ValueTypeName(valueType)); return false;
    }
}

bool SaveDataGroup::DeserializeEntry(std::string_view entry) {
    const std::string line(entry);
    const std::size_t keyEnd = entry.find('|');
    if (keyEnd == std::string_view::npos || keyEnd == 0) {
        Log::Error(std::string(S_LOG_TAG) + "DeserializeEntry: Failed to find key string in entry: " + line);
        return false;
    }
    // In "gems|INT|25" the bars are at 4 and 8: the key is the first 4 characters, the type the 3
    // from index 5, the value the rest from 9. An empty key or type is refused, while an empty
    // value is allowed and matters for strings.
    const std::size_t typeEnd = entry.find('|', keyEnd + 1);
    if (typeEnd == std::string_view::npos || typeEnd == keyEnd + 1) {
        Log::Error(std::string(S_LOG_TAG) + "DeserializeEntry: Failed to find value type string in entry: " + line);
        return false;
    }
    const std::string_view key = entry.substr(0, keyEnd);
    const std::string_view typeText = entry.substr(keyEnd + 1, typeEnd - keyEnd - 1);
    const ValueTypeData* typeData = FindValueTypeData(typeText);
    if (!typeData) {
        Log::Error(std::string(S_LOG_TAG) + "DeserializeEntry: Failed to find value type: '" + std::string(typeText) +
                   "' for entry '" + line + "'");
        Log::Error(Prefix() + "DeserializeEntry: Failed to get value type data for entry: " + line);
        return false;
    }
    // The group keeps its own key list; an old copy of it written back would name keys
    // that no longer exist and miss new ones.
    if (key == KEY_LIST_KEY) return true;
    bool written = false;
    // The setters throw for a key with a list separator. Caught here, it costs this one line and
    // lets Deserialize() go on with the next.
    try {
        written = SetValueFromString(key, typeData->_valueType, entry.substr(typeEnd + 1));
    } catch (const SaveDataKeyError& error) {
        Log::Error(Prefix() + "DeserializeEntry: " + error.what());
    }
    if (!written) Log::Error(Prefix() + "DeserializeEntry: Failed to deserialize entry: " + line);
    return written;
}

void SaveDataGroup::Deserialize(std::string_view text) {
    std::size_t start = 0;
    // Runs once more when the start equals the size, which covers a last line without a line
    // break. For "x|INT|1" plus a line break, 8 characters, the second pass starts at 8, sees an
    // empty line and moves to 9, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Accepts text with Windows line ends; without this the carriage return would become part
        // of the value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && !DeserializeEntry(line)) {
            Log::Error(Prefix() + "Deserialize: Failed to deserialize entry: " + std::string(line));
        }
        start = end + 1;
    }
}

// ---- server exchange --------------------------------------------------------------------

void SaveDataGroup::UploadToServer(const std::string& tag, const std::function<void(bool success)>& onComplete) {
    Log::Warning(Prefix() + "UploadToServer( " + tag + " ): No save-data server in this build");
    // The callback runs before this method returns, so callers must be ready for it by the time
    // they call; an empty one is accepted.
    if (onComplete) onComplete(false);
}

void SaveDataGroup::SearchServer(const std::string& deviceID, const std::string& tag, int resultsPerPage, int pageIdx,
                                 const std::function<void(const std::vector<std::string>& saveDataIds)>& onResult) {
    Log::Warning(Prefix() + "SearchServer( " + deviceID + ", " + tag + ", " + std::to_string(resultsPerPage) + ", " +
                 std::to_string(pageIdx) + " ): No save-data server in this build");
    if (onResult) onResult({});
}

void SaveDataGroup::DownloadFromServer(const std::string& saveDataId,
                                       const std::function<void(bool success)>& onComplete) {
    Log::Warning(Prefix() + "DownloadFromServer( " + saveDataId + " ): No save-data server in this build");
    if (onComplete) onComplete(false);
}

}  // namespace QuarroEngine::SaveData
