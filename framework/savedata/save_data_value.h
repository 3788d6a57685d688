#pragma once
// One saved value bound to a key, read once and cached.
//
// The first read asks whether the key is saved and, if so, reads it through the getter,
// else takes the default; the result is kept for the life of the value, so later writes
// to the same key by other code are not seen through it. A write that changes the cached
// value goes through the setter at once. Services pass the facade's global accessors
// (SaveDataFacade::GetBool / SetBool ...) and name a group, which is created if missing:
//
//   SaveDataValue<bool> isNewSession("INS", SaveDataFacade::GetBool, SaveDataFacade::SetBool, true, "SSFC");
//
// For T = bool, give a default provider as a std::function<bool()> (a bare lambda would
// also convert to bool).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "framework/savedata/save_data_facade.h"
#include "framework/savedata/save_data_group.h"

namespace QuarroEngine::SaveData {

template <class T>
class SaveDataValue {
public:
    static constexpr const char* LOG_TAG = "[SaveDataValue] ";

    using GetValueFunc = std::function<T(std::string_view key, const T& defaultValue)>;
    using SetValueFunc = std::function<void(std::string_view key, const T& value)>;
    using GetDefaultValueFunc = std::function<T()>;

    SaveDataValue(std::string key, GetValueFunc getValue, SetValueFunc setValue, T defaultValue,
                  std::shared_ptr<ISaveDataGroup> group)
            : _group(std::move(group)),
              _defaultValue(std::move(defaultValue)),
              _key(std::move(key)),
              _getValue(std::move(getValue)),
              _setValue(std::move(setValue)) {}
    SaveDataValue(std::string key, GetValueFunc getValue, SetValueFunc setValue, T defaultValue,
                  std::string_view groupID)
            : SaveDataValue(std::move(key), std::move(getValue), std::move(setValue), std::move(defaultValue),
                            FindGroup(groupID)) {}
    SaveDataValue(T value, std::string key, GetValueFunc getValue, SetValueFunc setValue, T defaultValue,
                  std::shared_ptr<ISaveDataGroup> group)
            : SaveDataValue(std::move(key), std::move(getValue), std::move(setValue), std::move(defaultValue),
                            std::move(group)) {
        Cache(std::move(value));
    }
    SaveDataValue(T value, std::string key, GetValueFunc getValue, SetValueFunc setValue, T defaultValue,
                  std::string_view groupID)
            : SaveDataValue(std::move(key), std::move(getValue), std::move(setValue), std::move(defaultValue),
                            FindGroup(groupID)) {
        Cache(std::move(value));
    }
    SaveDataValue(std::string key, GetValueFunc getValue, SetValueFunc setValue, GetDefaultValueFunc getDefaultValue,
                  std::shared_ptr<ISaveDataGroup> group)
            : _group(std::move(group)),
              _key(std::move(key)),
              _getValue(std::move(getValue)),
              _setValue(std::move(setValue)),
              _getDefaultValue(std::move(getDefaultValue)) {}
    SaveDataValue(std::string key, GetValueFunc getValue, SetValueFunc setValue, GetDefaultValueFunc getDefaultValue,
                  std::string_view groupID)
            : SaveDataValue(std::move(key), std::move(getValue), std::move(setValue), std::move(getDefaultValue),
                            FindGroup(groupID)) {}
    SaveDataValue(T value, std::string key, GetValueFunc getValue, SetValueFunc setValue,
                  GetDefaultValueFunc getDefaultValue, std::shared_ptr<ISaveDataGroup> group)
            : SaveDataValue(std::move(key), std::move(getValue), std::move(setValue), std::move(getDefaultValue),
                            std::move(group)) {
        Cache(std::move(value));
    }
    SaveDataValue(T value, std::string key, GetValueFunc getValue, SetValueFunc setValue,
                  GetDefaultValueFunc getDefaultValue, std::string_view groupID)
            : SaveDataValue(std::move(key), std::move(getValue), std::move(setValue), std::move(getDefaultValue),
                            FindGroup(groupID)) {
        Cache(std::move(value));
    }

    const T& _pValue() {
        if (_hasValue) return _value;
        // The key counts as saved when the global group has it (where the facade's
        // accessors keep it) or the bound group does (for values kept in that group).
        const bool saved = SaveDataFacade::HasKey(_key) || (_group && _group->HasKey(_key));
        Cache(saved && _getValue ? _getValue(_key, _pDefaultValue()) : _pDefaultValue());
        return _value;
    }

    void _pValue(const T& value) {
        if (_hasValue && _value == value) return;
        Cache(value);
        if (_setValue) _setValue(_key, value);
    }

    T _pDefaultValue() const { return _getDefaultValue ? _getDefaultValue() : _defaultValue; }

    // Forgets the cached value and deletes the key where it is kept: in the bound group
    // when that group holds it, else in the global group.
    void Delete() {
        _value = T{};
        _hasValue = false;
        if (_group && _group->HasKey(_key)) _group->DeleteKey(_key);
        else SaveDataFacade::DeleteKey(_key);
    }

    const std::string& _pKey() const { return _key; }
    const std::shared_ptr<ISaveDataGroup>& _pGroup() const { return _group; }

private:
    static std::shared_ptr<ISaveDataGroup> FindGroup(std::string_view groupID) {
        return SaveDataFacade::FindOrCreateSaveDataGroup(groupID, nullptr);
    }

    void Cache(T value) {
        _value = std::move(value);
        _hasValue = true;
    }

    std::shared_ptr<ISaveDataGroup> _group;
    T _value{};
    T _defaultValue{};
    std::string _key;
    GetValueFunc _getValue;
    SetValueFunc _setValue;
    GetDefaultValueFunc _getDefaultValue;
    bool _hasValue = false;
};

}  // namespace QuarroEngine::SaveData
