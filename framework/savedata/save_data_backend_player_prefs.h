#pragma once
// The save-data back-end over the platform's preference store: ints, floats and strings
// natively, bool as int 1/0, long, unsigned long and double as text (PlayerPrefsUtils).
// Stateless: every call goes to PreferenceStore::Instance().

#include "framework/savedata/save_data_backend.h"

namespace QuarroEngine::SaveData {

class SaveDataBackend_PlayerPrefs : public ISaveDataBackend {
public:
    static constexpr const char* LOG_TAG = "[SaveDataBackend_PlayerPrefs] ";
    static constexpr const char* BACKEND_ID = "PlayerPrefs";

    std::string _pSaveDataBackendId() const override { return BACKEND_ID; }
    bool HasKey(std::string_view key) override;
    bool GetBool(std::string_view key, bool defaultValue) override;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) override;
    std::int64_t GetLong(std::string_view key, std::int64_t defaultValue) override;
    std::uint64_t GetULong(std::string_view key, std::uint64_t defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    double GetDouble(std::string_view key, double defaultValue) override;
    NullableString GetString(std::string_view key, const NullableString& defaultValue) override;
    void SetBool(std::string_view key, bool value) override;
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetLong(std::string_view key, std::int64_t value) override;
    void SetULong(std::string_view key, std::uint64_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetDouble(std::string_view key, double value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    // Logs an error when the store could not write its file (the changes stay pending
    // and the next Save() tries again).
    void Save() override;
};

}  // namespace QuarroEngine::SaveData
