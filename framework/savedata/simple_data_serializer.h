#pragma once
// A tiny text format for lists of key/value pairs ("a:1;b:2") and lists of such lists
// ("a=1;b=2#a=3"), used for the save-data key lists and for query-string-like form data.
//
// Keys and values are never escaped: callers keep the separators out of them (save-data
// keys may not contain ":" or ";"). A null value is written as the serializer's null text;
// without a null text, pairs with a null value are left out. A pair whose key is null is
// always left out.
//
// Text handed to the key/value callbacks is only valid during the call (it points into the
// text being parsed); copy what you keep. Main thread only: one builder is reused.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace QuarroEngine::SaveData {

// A string that may be null (the stored-string reads of the save data may answer "no value").
using NullableString = std::optional<std::string>;
// The same without owning the characters.
using NullableText = std::optional<std::string_view>;

class SimpleDataSerializer {
public:
    static constexpr const char* LOG_TAG = "[SimpleDataSerializer] ";
    static constexpr char DEFAULT_RECORD_SEPARATOR = '#';
    static constexpr char DEFAULT_PAIR_SEPARATOR = ';';
    static constexpr char DEFAULT_KEY_VALUE_SEPARATOR = '=';
    // No separator: a serializer made without a record separator has no record form.
    static constexpr char INVALID_SEPARATOR = '\0';

    // Key or value text of one pair, by pair index (null = no key / no value).
    using GetPairText = std::function<NullableText(int pairIndex)>;
    // Key or value text of one pair of one record.
    using GetRecordPairText = std::function<NullableText(int recordIndex, int pairIndex)>;
    using GetPairCount = std::function<int(int recordIndex)>;
    using SetCount = std::function<void(int count)>;
    using SetRecordPairCount = std::function<void(int recordIndex, int pairCount)>;
    using SetPair = std::function<void(int pairIndex, std::string_view key, NullableText value)>;
    using SetRecordPair = std::function<void(int recordIndex, int pairIndex, std::string_view key, NullableText value)>;
    using SetKeyValue = std::function<void(std::string_view key, NullableText value)>;

    // "#", ";", "=", no null text.
    SimpleDataSerializer();
    explicit SimpleDataSerializer(NullableString nullValue);
    // No record separator.
    SimpleDataSerializer(char pairSeparator, char keyValueSeparator, NullableString nullValue);
    SimpleDataSerializer(char recordSeparator, char pairSeparator, char keyValueSeparator, NullableString nullValue);

    std::string SerializePairs(int pairCount, const GetPairText& getKey, const GetPairText& getValue);
    void DeserializePairs(std::string_view data, const SetCount& setPairCount, const SetPair& setPair) const;
    std::string SerializeRecords(int recordCount, const GetPairCount& getPairCount, const GetRecordPairText& getKey,
                                 const GetRecordPairText& getValue);
    void DeserializeRecords(std::string_view data, const SetCount& setRecordCount,
                            const SetRecordPairCount& setPairCount, const SetRecordPair& setPair) const;

    char _pRecordSeparator() const { return _recordSeparator; }
    char _pPairSeparator() const { return _pairSeparator; }
    char _pKeyValueSeparator() const { return _keyValueSeparator; }
    const NullableString& _pNullValue() const { return _nullValue; }

    // ---- the same with everything passed in; `sb` is emptied and used as the builder.
    static std::string SerializePairs(int pairCount, const GetPairText& getKey, const GetPairText& getValue,
                                      char pairSeparator, char keyValueSeparator, const NullableString& nullValue,
                                      std::string& sb);
    static void DeserializePairs(std::string_view data, const SetCount& setPairCount, const SetPair& setPair,
                                 char pairSeparator, char keyValueSeparator, const NullableString& nullValue);
    static std::string SerializeRecords(int recordCount, const GetPairCount& getPairCount,
                                        const GetRecordPairText& getKey, const GetRecordPairText& getValue,
                                        char recordSeparator, char pairSeparator, char keyValueSeparator,
                                        const NullableString& nullValue, std::string& sb);
    static void DeserializeRecords(std::string_view data, const SetCount& setRecordCount,
                                   const SetRecordPairCount& setPairCount, const SetRecordPair& setPair,
                                   char recordSeparator, char pairSeparator, char keyValueSeparator,
                                   const NullableString& nullValue);

    // Appends key, separator and value (or the null text) to `sb`. False, and nothing
    // appended, when the key is null or the value is null without a null text.
    static bool SerializeKeyValue(NullableText key, NullableText value, char keyValueSeparator,
                                  const NullableString& nullValue, std::string& sb);
    // Splits one "key<sep>value" text (further separators and what follows them are
    // ignored) and delivers it. False when the text has no separator: such a pair (only
    // found in damaged data) cannot be delivered and is skipped.
    static bool DeserializeKeyValue(std::string_view data, const SetKeyValue& setPair, char keyValueSeparator,
                                    const NullableString& nullValue);

private:
    char _recordSeparator;
    char _pairSeparator;
    char _keyValueSeparator;
    NullableString _nullValue;
    std::string _sb;
};

}  // namespace QuarroEngine::SaveData
