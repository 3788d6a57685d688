/*
 * Turns lists of key/value pairs, and lists of such lists, into separator-delimited text and back.
 * The member functions pass the instance's separators, null text and builder to the static
 * versions, which do the work. Writing pulls keys and values from the caller's getters by index
 * and appends them to one string; reading cuts the text into records, then pairs, then key and
 * value, and pushes each piece to the caller's callbacks. A count is reported before the items it
 * covers, so a receiver can size its storage first. Empty callbacks are tolerated on both sides.
 */
#include "framework/savedata/simple_data_serializer.h"

#include <utility>

#include "platform/core/log.h"

namespace QuarroEngine::SaveData {

namespace {

// Calls `visit(index, part)` for every part of `data` between separators, empty parts
// included; returns the number of parts. With no separator the whole text is one part.
template <class Visit>
int ForEachPart(std::string_view data, char separator, Visit&& visit) {
    // For "a;b;" the visits are (0, "a"), (1, "b") and (2, ""), and the result is 3. Empty text
    // still gives one visit, with an empty part.
    int index = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end =
            separator == SimpleDataSerializer::INVALID_SEPARATOR ? std::string_view::npos : data.find(separator, start);
        visit(index++, data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return index;
        // After a trailing separator, start equals data.size(). find then returns npos and substr
        // yields an empty view instead of throwing, so the last empty part is visited and the loop
        // ends.
        start = end + 1;
    }
}

// Must agree with ForEachPart, since the count is announced before the parts are visited:
// separators plus one, so "a;;b" gives 3 and empty text gives 1.
int CountParts(std::string_view data, char separator) {
    if (separator == SimpleDataSerializer::INVALID_SEPARATOR) return 1;
    int count = 1;
    for (char c : data) count += c == separator ? 1 : 0;
    return count;
}

// Appends without clearing sb, which lets SerializeRecords call it once per record on the same
// builder. The key is a view that is still in use after getValue(i) has run, so getValue must not
// invalidate the text getKey returned.
void AppendPairs(int pairCount, const SimpleDataSerializer::GetPairText& getKey,
                 const SimpleDataSerializer::GetPairText& getValue, char pairSeparator, char keyValueSeparator,
                 const NullableString& nullValue, std::string& sb) {
    // Tracks whether a pair has been written, not whether i is 0, so skipped pairs leave no stray
    // separator. With a null key at index 1 of three, the text is "a=1;c=3", and c reads back as
    // pair 1 instead of 2.
    bool first = true;
    for (int i = 0; i < pairCount; ++i) {
        const NullableText key = getKey(i);
        if (!key) continue;
        const NullableText value = getValue(i);
        // Repeats the test in SerializeKeyValue because the pair separator is appended before that
        // call; a refusal there would come too late and leave a separator with no pair behind it.
        if (!value && !nullValue) continue;
        if (!first && pairSeparator != SimpleDataSerializer::INVALID_SEPARATOR) sb += pairSeparator;
        SimpleDataSerializer::SerializeKeyValue(key, value, keyValueSeparator, nullValue, sb);
        first = false;
    }
}

void WarnUndeliverable(int index, std::string_view part) {
    platform::Log::Warning(std::string(SimpleDataSerializer::LOG_TAG) + "DeserializePairs: Skipping pair " +
                           std::to_string(index) + " without a key/value separator: '" + std::string(part) + "'");
}

}  // namespace

SimpleDataSerializer::SimpleDataSerializer()
        : SimpleDataSerializer(DEFAULT_RECORD_SEPARATOR, DEFAULT_PAIR_SEPARATOR, DEFAULT_KEY_VALUE_SEPARATOR,
                               std::nullopt) {}

SimpleDataSerializer::SimpleDataSerializer(NullableString nullValue)
        : SimpleDataSerializer(DEFAULT_RECORD_SEPARATOR, DEFAULT_PAIR_SEPARATOR, DEFAULT_KEY_VALUE_SEPARATOR,
                               std::move(nullValue)) {}

SimpleDataSerializer::SimpleDataSerializer(char pairSeparator, char keyValueSeparator, NullableString nullValue)
        : SimpleDataSerializer(INVALID_SEPARATOR, pairSeparator, keyValueSeparator, std::move(nullValue)) {}

SimpleDataSerializer::SimpleDataSerializer(char recordSeparator, char pairSeparator, char keyValueSeparator,
                                           NullableString nullValue)
        : _recordSeparator(recordSeparator),
          _pairSeparator(pairSeparator),
          _keyValueSeparator(keyValueSeparator),
          _nullValue(std::move(nullValue)) {}

std::string SimpleDataSerializer::SerializePairs(int pairCount, const GetPairText& getKey,
                                                 const GetPairText& getValue) {
    // _sb is shared by the instance's serialize calls and cleared at the start of each, so a
    // getter must not serialize through the same object. The caller receives a copy, which later
    // calls leave untouched.
    return SerializePairs(pairCount, getKey, getValue, _pairSeparator, _keyValueSeparator, _nullValue, _sb);
}

void SimpleDataSerializer::DeserializePairs(std::string_view data, const SetCount& setPairCount,
                                            const SetPair& setPair) const {
    DeserializePairs(data, setPairCount, setPair, _pairSeparator, _keyValueSeparator, _nullValue);
}

std::string SimpleDataSerializer::SerializeRecords(int recordCount, const GetPairCount& getPairCount,
                                                   const GetRecordPairText& getKey, const GetRecordPairText& getValue) {
    return SerializeRecords(recordCount, getPairCount, getKey, getValue, _recordSeparator, _pairSeparator,
                            _keyValueSeparator, _nullValue, _sb);
}

void SimpleDataSerializer::DeserializeRecords(std::string_view data, const SetCount& setRecordCount,
                                              const SetRecordPairCount& setPairCount,
                                              const SetRecordPair& setPair) const {
    DeserializeRecords(data, setRecordCount, setPairCount, setPair, _recordSeparator, _pairSeparator,
                       _keyValueSeparator, _nullValue);
}

std::string SimpleDataSerializer::SerializePairs(int pairCount, const GetPairText& getKey, const GetPairText& getValue,
                                                 char pairSeparator, char keyValueSeparator,
                                                 const NullableString& nullValue, std::string& sb) {
    sb.clear();
    if (!getKey || !getValue || pairCount < 1) return sb;
    AppendPairs(pairCount, getKey, getValue, pairSeparator, keyValueSeparator, nullValue, sb);
    return sb;
}

void SimpleDataSerializer::DeserializePairs(std::string_view data, const SetCount& setPairCount, const SetPair& setPair,
                                            char pairSeparator, char keyValueSeparator,
                                            const NullableString& nullValue) {
    // The count covers parts, including those that turn out to have no key/value separator. For
    // "a=1;b;c=3" the receiver is told 3 but gets only pairs 0 and 2; pair 1 is logged, and the
    // indexes are not closed up.
    if (setPairCount) setPairCount(CountParts(data, pairSeparator));
    ForEachPart(data, pairSeparator, [&](int index, std::string_view part) {
        const bool delivered = DeserializeKeyValue(
            part,
            [&](std::string_view key, NullableText value) {
                if (setPair) setPair(index, key, value);
            },
            keyValueSeparator, nullValue);
        if (!delivered) WarnUndeliverable(index, part);
    });
}

std::string SimpleDataSerializer::SerializeRecords(int recordCount, const GetPairCount& getPairCount,
                                                   const GetRecordPairText& getKey, const GetRecordPairText& getValue,
                                                   char recordSeparator, char pairSeparator, char keyValueSeparator,
                                                   const NullableString& nullValue, std::string& sb) {
    sb.clear();
    if (!getPairCount || !getKey || !getValue || recordCount < 1) return sb;
    if (recordSeparator == INVALID_SEPARATOR) {
        // Records run together would read back as one: refuse rather than write text that
        // cannot be parsed as it was meant.
        platform::Log::Error(std::string(LOG_TAG) + "SerializeRecords: No record separator");
        return sb;
    }
    for (int record = 0; record < recordCount; ++record) {
        // Written even when the previous record produced no pairs, so record indexes survive a
        // round trip: with an empty middle record, "a=1##b=2" still splits into three records.
        if (record > 0) sb += recordSeparator;
        AppendPairs(
            getPairCount(record), [&](int pair) { return getKey(record, pair); },
            [&](int pair) { return getValue(record, pair); }, pairSeparator, keyValueSeparator, nullValue, sb);
    }
    return sb;
}

void SimpleDataSerializer::DeserializeRecords(std::string_view data, const SetCount& setRecordCount,
                                              const SetRecordPairCount& setPairCount, const SetRecordPair& setPair,
                                              char recordSeparator, char pairSeparator, char keyValueSeparator,
                                              const NullableString& nullValue) {
    // Refused before any callback runs, so the receiver sees neither a count nor a pair.
    if (recordSeparator == INVALID_SEPARATOR) {
        platform::Log::Error(std::string(LOG_TAG) + "DeserializeRecords: No record separator");
        return;
    }
    if (setRecordCount) setRecordCount(CountParts(data, recordSeparator));
    // Records are handled in order, and each one's pair count arrives before its pairs. Pair
    // indexes restart at 0 in each record.
    ForEachPart(data, recordSeparator, [&](int record, std::string_view recordText) {
        DeserializePairs(
            recordText,
            [&](int count) {
                if (setPairCount) setPairCount(record, count);
            },
            [&](int pair, std::string_view key, NullableText value) {
                if (setPair) setPair(record, pair, key, value);
            },
            pairSeparator, keyValueSeparator, nullValue);
    });
}

bool SimpleDataSerializer::SerializeKeyValue(NullableText key, NullableText value, char keyValueSeparator,
                                             const NullableString& nullValue, std::string& sb) {
    if (!key || (!value && !nullValue)) return false;
    sb += *key;
    if (keyValueSeparator != INVALID_SEPARATOR) sb += keyValueSeparator;
    if (value) sb += *value;
    else sb += *nullValue;
    return true;
}

bool SimpleDataSerializer::DeserializeKeyValue(std::string_view data, const SetKeyValue& setPair,
                                               char keyValueSeparator, const NullableString& nullValue) {
    if (keyValueSeparator == INVALID_SEPARATOR) return false;
    const std::size_t split = data.find(keyValueSeparator);
    if (split == std::string_view::npos) return false;
    const std::string_view key = data.substr(0, split);
    std::string_view value = data.substr(split + 1);
    // For "a=1=2" the key is "a" and the value is "1". "a=" gives an empty value, which is not
    // null unless the null text is itself empty.
    const std::size_t next = value.find(keyValueSeparator);
    if (next != std::string_view::npos) value = value.substr(0, next);
    // A missing callback still counts as delivered, because the result tells whether the text
    // could be split, and DeserializePairs warns on false.
    if (!setPair) return true;
    // The comparison is on text alone, so a real value equal to the null text also comes back as
    // null. Choose a null text that no value can take.
    if (nullValue && value == *nullValue) setPair(key, std::nullopt);
    else setPair(key, value);
    return true;
}

}  // namespace QuarroEngine::SaveData
