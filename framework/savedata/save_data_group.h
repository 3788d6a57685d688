#pragma once
// A group of typed save-data keys over one back-end.
//
// The group "global" stores its keys under their own names; a named group stores key K
// under "<group>_K". Each group keeps the list of its keys with their value types and
// stores it as one more string, under the group's full key of "SDGKLK", as
// "key:TYPE;key:TYPE" (for example "level:INT;SDGKLK:STRING;gems:INT"). That text is part
// of every save file: it is read back as is, so its layout must not change. Keys are not
// escaped, which is why a key may not contain ":" or ";".
//
// Writes go to the back-end at once; Save() raises _OnPreSave (listeners write their
// latest values) and flushes the back-end. Reads adopt keys that the store holds but the
// list does not know (type UNKNOWN), so values written by older builds stay reachable.
// Debug locks (set from developer tools, never stored) make writes and deletes fail with
// a warning; reads are unaffected. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/savedata/save_data_backend.h"
#include "framework/savedata/simple_data_serializer.h"
#include "framework/startup/job_counter.h"
#include "platform/core/event.h"
#include "platform/text/date_time.h"

namespace QuarroEngine::SaveData {

// Raised by a setter given a key that contains ":" or ";"; nothing is written.
class SaveDataKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class ISaveDataGroup {
public:
    virtual ~ISaveDataGroup() = default;

    virtual bool HasKey(std::string_view key) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
    virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) = 0;
    virtual std::int64_t GetLong(std::string_view key, std::int64_t defaultValue) = 0;
    virtual std::uint64_t GetULong(std::string_view key, std::uint64_t defaultValue) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) = 0;
    virtual double GetDouble(std::string_view key, double defaultValue) = 0;
    virtual NullableString GetString(std::string_view key, const NullableString& defaultValue) = 0;
    virtual platform::DateTime GetDateTime(std::string_view key, const platform::DateTime& defaultValue) = 0;
    virtual void SetBool(std::string_view key, bool value) = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual void SetLong(std::string_view key, std::int64_t value) = 0;
    virtual void SetULong(std::string_view key, std::uint64_t value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetDouble(std::string_view key, double value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void SetDateTime(std::string_view key, const platform::DateTime& value) = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void Save() = 0;
};

class SaveDataGroup : public ISaveDataGroup {
public:
    enum class EValueType : std::int32_t {
        UNKNOWN = -1,  // found in the store, type not known yet
        NULL_ = 0,     // text "NULL"
        INT = 1,
        FLOAT = 2,
        STRING = 3,
        BOOL = 4,
        LONG = 5,
        ULONG = 6,
        DOUBLE = 7,
        DATE_TIME = 8,
    };

    struct ValueTypeData {
        EValueType _valueType;
        std::string _serializedTypeId;  // the stored type text
    };

    struct KeyData {
        std::string _key;      // as callers give it
        std::string _fullKey;  // as stored
        EValueType _valueType = EValueType::UNKNOWN;
        bool _isDebugLocked = false;
    };

    static constexpr const char* S_LOG_TAG = "[SaveDataGroup] ";
    static constexpr const char* KEY_LIST_KEY = "SDGKLK";
    static constexpr char KEY_LIST_KEY_SEPARATOR = ';';
    static constexpr char KEY_LIST_TYPE_SEPARATOR = ':';

    // UNKNOWN, INT, FLOAT, STRING, BOOL, LONG, ULONG, DOUBLE, DATE_TIME (NULL has none).
    static const std::vector<ValueTypeData>& s_valueTypeData();
    static const ValueTypeData* FindValueTypeData(EValueType type);
    static const ValueTypeData* FindValueTypeData(std::string_view serializedTypeId);
    static std::string ValueTypeName(EValueType type);
    // The key-list format: pairs "key:TYPE" joined by ";", a null type written as "null".
    static SimpleDataSerializer& s_keyListSerializer();

    // Loads the key list from the back-end (its own, else the facade's default) when one
    // is available.
    SaveDataGroup(std::string groupId, bool isPrefixKeys);
    SaveDataGroup(std::string groupId, bool isPrefixKeys, std::shared_ptr<ISaveDataBackend> nonDefaultBackend);
    SaveDataGroup(const SaveDataGroup&) = delete;
    SaveDataGroup& operator=(const SaveDataGroup&) = delete;

    const std::string& _pGroupId() const { return _groupId; }
    bool _pIsPrefixKeys() const { return _isPrefixKeys; }
    bool _pIsDeleted() const { return _isDeleted; }
    const std::shared_ptr<ISaveDataBackend>& _pNonDefaultBackend() const { return _nonDefaultBackend; }
    // A different back-end reloads the key list from it.
    void _pNonDefaultBackend(std::shared_ptr<ISaveDataBackend> backend);
    // The group's own back-end, else the facade's default one (may be null).
    ISaveDataBackend* _pBackend() const;

    // The key as stored: the key itself, or "<group>_<key>" in a prefixed group.
    std::string GetFullKey(std::string_view key) const;

    // Known keys in the order they became known.
    const std::vector<std::unique_ptr<KeyData>>& _pKeyDataList() const { return _keyDataList; }
    // The key's entry; adopts (as UNKNOWN) a key that only the back-end knows. Null when
    // neither knows it.
    const KeyData* FindKeyData(std::string_view key);

    // ---- debug locks (developer tools; not stored)
    bool _pIsDebugLocked() const { return _isDebugLocked; }
    void _pIsDebugLocked(bool locked) { _isDebugLocked = locked; }
    // False when the group does not know the key.
    bool SetKeyDebugLocked(std::string_view key, bool locked);
    bool IsKeyDebugLocked(std::string_view key) const;

    // Raised at the start of every Save() of the group.
    platform::Event<> _OnPreSave;

    // ---- ISaveDataGroup. Every call on a group deleted through the facade logs
    // "Group has been deleted: <id>" and returns the default (or does nothing).
    bool HasKey(std::string_view key) override;
    bool GetBool(std::string_view key, bool defaultValue) override;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) override;
    std::int64_t GetLong(std::string_view key, std::int64_t defaultValue) override;
    std::uint64_t GetULong(std::string_view key, std::uint64_t defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    double GetDouble(std::string_view key, double defaultValue) override;
    NullableString GetString(std::string_view key, const NullableString& defaultValue) override;
    platform::DateTime GetDateTime(std::string_view key, const platform::DateTime& defaultValue) override;
    // Setters throw SaveDataKeyError for a key with ":" or ";". A key known with another
    // type is re-typed (with an error logged) and its value overwritten.
    void SetBool(std::string_view key, bool value) override;
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetLong(std::string_view key, std::int64_t value) override;
    void SetULong(std::string_view key, std::uint64_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetDouble(std::string_view key, double value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetDateTime(std::string_view key, const platform::DateTime& value) override;
    // Deletes every key but the debug-locked ones, which keep their values, their place
    // in the key list and their locks.
    void DeleteAll() override;
    void DeleteKey(std::string_view key) override;
    void Save() override;

    // ---- text form, one line per key: "key|TYPE|value" (developer tools)
    std::string Serialize();
    bool SerializeEntry(std::string_view key, std::string& entry);
    // Writes every readable line through the setters; bad lines are logged and skipped.
    void Deserialize(std::string_view text);
    bool DeserializeEntry(std::string_view entry);

    // ---- server exchange: this build has no save-data server, so each completes at once
    // and reports failure (false / no results).
    void UploadToServer(const std::string& tag, const std::function<void(bool success)>& onComplete);
    void SearchServer(const std::string& deviceID, const std::string& tag, int resultsPerPage, int pageIdx,
                      const std::function<void(const std::vector<std::string>& saveDataIds)>& onResult);
    void DownloadFromServer(const std::string& saveDataId, const std::function<void(bool success)>& onComplete);

private:
    friend class SaveDataFacade;

    std::string Prefix() const { return "[SaveDataGroup(" + _groupId + ")] "; }
    bool IsDeletedCheck() const;
    void MarkDeleted() { _isDeleted = true; }

    void InitKeyData();
    void OnBackendChanged();
    void DeserializeKeyList(std::string_view text);
    void ValidateKeyList(ISaveDataBackend& backend);
    std::string SerializeKeyList();
    void OnKeyListChanged();
    void InvalidateKeyListText() { _keyListTextValid = false; }

    KeyData* FindKeyDataInternal(std::string_view key);
    KeyData* EnsureKeyData(std::string_view key, EValueType valueType);
    KeyData* AddKeyData(std::string_view key, EValueType valueType);
    void RemoveKeyData(std::size_t index);
    std::size_t IndexOf(const KeyData* data) const;

    // Runs the checks every setter shares; the key's entry to write, or null to stop.
    KeyData* PrepareSet(const char* operation, std::string_view key, EValueType valueType);
    template <class Write>
    void SetValue(const char* operation, std::string_view key, EValueType valueType, Write&& write);
    template <class T, class Read>
    T GetValue(std::string_view key, const T& defaultValue, Read&& read);

    bool GetValueString(const KeyData& data, std::string& text);
    bool SetValueFromString(std::string_view key, EValueType valueType, std::string_view text);

    std::string _groupId;
    bool _isPrefixKeys;
    std::shared_ptr<ISaveDataBackend> _nonDefaultBackend;
    std::vector<std::unique_ptr<KeyData>> _keyDataList;
    std::map<std::string, KeyData*, std::less<>> _keyDataDict;
    JobCounter _keyListChanges;
    // The serialised key list, kept up to date while keys are only added (the common case:
    // a new key appends one pair instead of re-serialising the whole list).
    std::string _keyListText;
    bool _keyListTextValid = true;
    bool _isDebugLocked = false;
    bool _isDeleted = false;
};

}  // namespace QuarroEngine::SaveData
