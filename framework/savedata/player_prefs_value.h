/*
 * Stands between callers of a single typed value and the preference store. A read fills the cache
 * through the supplied getter or from the default, a write updates the cache and then calls the
 * supplied setter, and Delete() clears the cache and removes the key. While _hasValue is set no
 * read goes back to the store, so changes made to the key by other code are not seen here.
 */
#pragma once
// One value kept directly in the preference store (outside the save-data groups), read
// once and cached like SaveDataValue: the first read takes the stored value if the store
// has the key, else the default; a write that changes the value goes to the store at once.
//
//   PlayerPrefsValue<bool> vibrate("vibrate", PlayerPrefsUtils::GetBool, PlayerPrefsUtils::SetBool, true);

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/services/preference_store.h"

namespace QuarroEngine::SaveData {

template <class T>
class PlayerPrefsValue {
public:
    static constexpr const char* LOG_TAG = "[PlayerPrefsValue] ";

    using GetValueFunc = std::function<T(std::string_view key, const T& defaultValue)>;
    using SetValueFunc = std::function<void(std::string_view key, const T& value)>;
    using GetDefaultValueFunc = std::function<T()>;

    PlayerPrefsValue(std::string key, GetValueFunc getValue, SetValueFunc setValue, T defaultValue)
            : _defaultValue(std::move(defaultValue)),
              _key(std::move(key)),
              _getValue(std::move(getValue)),
              _setValue(std::move(setValue)) {}
    // The given value is only cached, not stored; reads return it without asking the store.
    PlayerPrefsValue(T value, std::string key, GetValueFunc getValue, SetValueFunc setValue, T defaultValue)
            : PlayerPrefsValue(std::move(key), std::move(getValue), std::move(setValue), std::move(defaultValue)) {
        Cache(std::move(value));
    }
    PlayerPrefsValue(std::string key, GetValueFunc getValue, SetValueFunc setValue, GetDefaultValueFunc getDefaultValue)
            : _key(std::move(key)),
              _getValue(std::move(getValue)),
              _setValue(std::move(setValue)),
              _getDefaultValue(std::move(getDefaultValue)) {}
    PlayerPrefsValue(T value, std::string key, GetValueFunc getValue, SetValueFunc setValue,
                     GetDefaultValueFunc getDefaultValue)
            : PlayerPrefsValue(std::move(key), std::move(getValue), std::move(setValue), std::move(getDefaultValue)) {
        Cache(std::move(value));
    }

    const T& _pValue() {
        if (_hasValue) return _value;
        const bool saved = platform::PreferenceStore::Instance().HasKey(_key);
        // A default taken here is cached but not written, so the key stays absent. The getter
        // receives the default too, for stored text it cannot parse.
        Cache(saved && _getValue ? _getValue(_key, _pDefaultValue()) : _pDefaultValue());
        return _value;
    }

    void _pValue(const T& value) {
        // Only a cached value can be skipped: before the first read, even a write equal to the
        // default goes to the store.
        if (_hasValue && _value == value) return;
        Cache(value);
        if (_setValue) _setValue(_key, value);
    }

    T _pDefaultValue() const { return _getDefaultValue ? _getDefaultValue() : _defaultValue; }

    // Clearing the flag matters as much as removing the key: after writing 5 and deleting, another
    // write of 5 is stored again instead of being taken as unchanged.
    void Delete() {
        _value = T{};
        _hasValue = false;
        platform::PreferenceStore::Instance().DeleteKey(_key);
    }

    const std::string& _pKey() const { return _key; }

private:
    void Cache(T value) {
        _value = std::move(value);
        _hasValue = true;
    }

    T _value{};
    T _defaultValue{};
    std::string _key;
    GetValueFunc _getValue;
    SetValueFunc _setValue;
    GetDefaultValueFunc _getDefaultValue;
    bool _hasValue = false;
};

}  // namespace QuarroEngine::SaveData
