// The storage layer: value encodings of the preference-store back-end and PlayerPrefsUtils
// (stored texts and their lenient reading), the key/value text format, the cached typed
// values and the wrapper data asset.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/savedata/player_prefs_utils.h"
#include "framework/savedata/player_prefs_value.h"
#include "framework/savedata/save_data_backend_extensions.h"
#include "framework/savedata/save_data_backend_player_prefs.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/savedata/save_data_test_support.h"
#include "framework/savedata/save_data_value.h"
#include "framework/savedata/serializable_wrapper.h"
#include "framework/savedata/simple_data_serializer.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace QuarroEngine::SaveData;
using platform::DateTime;

namespace {

// Each test crosses two layers: one side writes through the typed back-end or the PlayerPrefsUtils
// helpers and the other looks at the raw store, or raw text is planted in the store and read back
// through the typed calls. The back-end uses keys as given, so "l" set through it is found under
// "l" in the store. Tests of the cached values stack SaveDataValue on SaveDataFacade and
// PlayerPrefsValue on PlayerPrefsUtils, and both end in that same store. The serializer tests need
// no store, and the wrapper tests use an engine fixture of their own.
class SaveDataEncodingTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so temp exists before Store() is called for the
    // reference below it, and it is destroyed after the back-end. Keep it first.
    savedatatest::TempStore temp;
    platform::PreferenceStore& store = savedatatest::TempStore::Store();
    SaveDataBackend_PlayerPrefs backend;
};

// ---- numbers as text ---------------------------------------------------------------------

TEST_F(SaveDataEncodingTest, IntegersAreStoredAsInvariantText) {
    backend.SetLong("l", -5);
    EXPECT_EQ(store.GetString("l"), "-5");
    EXPECT_EQ(backend.GetLong("l", 0), -5);

    // The magnitude of the smallest value is one more than the largest positive one, so a reader
    // that parsed the digits as a positive number and negated them afterwards would fail here.
    backend.SetLong("min", std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(store.GetString("min"), "-9223372036854775808");
    EXPECT_EQ(backend.GetLong("min", 0), std::numeric_limits<std::int64_t>::min());

    // 2^64 - 1 lies above the signed 64-bit range, so unsigned values need a writer and a reader
    // of their own rather than a detour through GetLong.
    backend.SetULong("u", std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(store.GetString("u"), "18446744073709551615");
    EXPECT_EQ(backend.GetULong("u", 0), std::numeric_limits<std::uint64_t>::max());
}

TEST_F(SaveDataEncodingTest, StoredTextIsReadLenientlyAndBadTextGivesTheDefault) {
    // Each flag says whether the type beside it accepts the text. Where a flag is false the value
    // next to it is only a filler, and the caller's default is expected.
    struct Case {
        const char* text;
        bool longOk;
        std::int64_t longValue;
        bool ulongOk;
        std::uint64_t ulongValue;
        bool doubleOk;
        double doubleValue;
    };
    // One text is judged separately by each type. "-3" suits long and double but not ulong, "1.5"
    // suits only double, and the thousands comma is accepted only for doubles. 9223372036854775808
    // is 2^63, one past the signed maximum, so GetLong gives the default while GetULong returns
    // it, and a double holds it exactly because it is a power of two. "12abc" fails everywhere: a
    // numeric beginning is not enough.
    const Case cases[] = {
        {" 42 ", true, 42, true, 42, true, 42.0},
        {"+7", true, 7, true, 7, true, 7.0},
        {"-3", true, -3, false, 0, true, -3.0},
        {"1.5", false, 0, false, 0, true, 1.5},
        {" 1,234.5 ", false, 0, false, 0, true, 1234.5},
        {"-2.5e3", false, 0, false, 0, true, -2500.0},
        {"9223372036854775808", false, 0, true, 9223372036854775808ull, true, 9223372036854775808.0},
        {"abc", false, 0, false, 0, false, 0},
        {"12abc", false, 0, false, 0, false, 0},
        {"", false, 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        store.SetString("v", c.text);
        // 99 occurs as a value in none of the rows, so a returned default cannot be mistaken for a
        // parsed number.
        EXPECT_EQ(backend.GetLong("v", 99), c.longOk ? c.longValue : 99);
        EXPECT_EQ(backend.GetULong("v", 99), c.ulongOk ? c.ulongValue : 99u);
        EXPECT_EQ(backend.GetDouble("v", 99.0), c.doubleOk ? c.doubleValue : 99.0);
        // The store-level helpers share the encoding.
        EXPECT_EQ(PlayerPrefsUtils::GetLong("v", 99), c.longOk ? c.longValue : 99);
        EXPECT_EQ(PlayerPrefsUtils::GetDouble("v", 99.0), c.doubleOk ? c.doubleValue : 99.0);
    }
    // A missing key and a key of another type read as the default too.
    store.SetInt("i", 5);
    // Key "i" exists with the value 5, yet the text-based readers give -1: an int entry is not
    // converted to text for them.
    EXPECT_EQ(backend.GetLong("missing", -1), -1);
    EXPECT_EQ(backend.GetLong("i", -1), -1);
    EXPECT_EQ(backend.GetDouble("i", -1.0), -1.0);
}

TEST_F(SaveDataEncodingTest, DoublesKeepFifteenSignificantDigits) {
    backend.SetDouble("d", 0.1);
    EXPECT_EQ(store.GetString("d"), "0.1");
    EXPECT_EQ(backend.GetDouble("d", 0), 0.1);

    // Rounding to 15 significant digits turns 1.23456789012345|67 into 1.23456789012346. The value
    // read back is the rounded one, so a double with more digits does not survive a write and a
    // read unchanged.
    backend.SetDouble("d", 1.2345678901234567);  // 17 significant digits
    EXPECT_EQ(store.GetString("d"), "1.23456789012346");
    EXPECT_EQ(backend.GetDouble("d", 0), 1.23456789012346);

    // Large magnitudes are stored in exponent form, with a capital E and a signed exponent, and
    // the reader must accept that form again.
    PlayerPrefsUtils::SetDouble("p", -1e21);
    EXPECT_EQ(store.GetString("p"), "-1E+21");
    EXPECT_EQ(PlayerPrefsUtils::GetDouble("p", 0), -1e21);
}

TEST_F(SaveDataEncodingTest, BoolsAreIntsAndAnyNonZeroIntIsTrue) {
    backend.SetBool("b", true);
    // The -1 default separates a stored 0 from a key that is missing or not an int.
    EXPECT_EQ(store.GetInt("b", -1), 1);
    backend.SetBool("b", false);
    EXPECT_EQ(store.GetInt("b", -1), 0);
    // The default is true, so false can only have come from the stored 0.
    EXPECT_FALSE(backend.GetBool("b", true));

    // SetBool writes only 1 and 0, but reading compares with zero, not with 1, so 2 and -1 both
    // count as true.
    store.SetInt("b", 2);
    EXPECT_TRUE(backend.GetBool("b", false));
    store.SetInt("b", -1);
    EXPECT_TRUE(PlayerPrefsUtils::GetBool("b", false));
    EXPECT_TRUE(backend.GetBool("missing", true));
    EXPECT_FALSE(backend.GetBool("missing", false));
}

TEST_F(SaveDataEncodingTest, StringsDistinguishMissingEmptyAndOtherTypes) {
    // A missing key returns the default itself, so passing nullopt lets a caller tell "not stored"
    // from a stored empty string.
    EXPECT_EQ(backend.GetString("s", std::nullopt), std::nullopt);
    EXPECT_EQ(backend.GetString("s", std::string("d")), "d");
    backend.SetString("s", "");
    EXPECT_EQ(backend.GetString("s", std::string("d")), "");
    // Writing an int replaces the string under the same key. A key holds one type at a time, and
    // the string reader then falls back to "d".
    store.SetInt("s", 4);
    EXPECT_EQ(backend.GetString("s", std::string("d")), "d");
}

// ---- dates -------------------------------------------------------------------------------

TEST_F(SaveDataEncodingTest, DateTimesAreStoredToWholeSeconds) {
    // The 750 milliseconds are cut off, not rounded: 9.750 seconds is stored as 09, not 10. What
    // is read back therefore equals a DateTime built without milliseconds, not withMillis.
    const DateTime withMillis(2026, 12, 24, 13, 5, 9, 750);
    SaveDataBackendExtensions::SetDateTime(backend, "t", withMillis);
    EXPECT_EQ(store.GetString("t"), "12/24/2026 13:05:09");
    EXPECT_EQ(SaveDataBackendExtensions::GetDateTime(backend, "t", DateTime()), DateTime(2026, 12, 24, 13, 5, 9));

    // SetDate stores only the date part. GetDateTime reads this shorter text too and gives the
    // date with no time of day.
    SaveDataBackendExtensions::SetDate(backend, "d", withMillis);
    EXPECT_EQ(store.GetString("d"), "12/24/2026");
    EXPECT_EQ(SaveDataBackendExtensions::GetDateTime(backend, "d", DateTime()), DateTime(2026, 12, 24));

    PlayerPrefsUtils::SetDateTime("p", withMillis);
    EXPECT_EQ(store.GetString("p"), "12/24/2026 13:05:09");
    EXPECT_EQ(PlayerPrefsUtils::GetDateTime("p", DateTime()), DateTime(2026, 12, 24, 13, 5, 9));
}

TEST_F(SaveDataEncodingTest, UnreadableDateTextGivesTheDefault) {
    // No field of the fallback matches the year, month or hour in the bad texts, so a half-read
    // date could not pass for it.
    const DateTime fallback(2000, 1, 2, 3, 4, 5);
    // Besides empty and non-date text, the list holds a month and day out of range, an hour out of
    // range, and a good date with something after it. The whole text must be valid, not just its
    // beginning.
    const char* bad[] = {"", "garbage", "13/45/2026 10:00:00", "12/24/2026 25:00:00", "12/24/2026 10:00:00 x"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        store.SetString("t", text);
        EXPECT_EQ(SaveDataBackendExtensions::GetDateTime(backend, "t", fallback), fallback);
        EXPECT_EQ(PlayerPrefsUtils::GetDateTime("t", fallback), fallback);
    }
    // Lenient forms are accepted.
    store.SetString("t", "  1/2/2026 3:04  ");
    // Surrounding spaces are dropped, one-digit parts are accepted and missing seconds become 0.
    // The month comes first, so 1/2 is January 2.
    EXPECT_EQ(PlayerPrefsUtils::GetDateTime("t", fallback), DateTime(2026, 1, 2, 3, 4, 0));
    EXPECT_EQ(SaveDataBackendExtensions::GetDateTime(backend, "missing", fallback), fallback);
}

TEST_F(SaveDataEncodingTest, GenericStringValueHelpers) {
    PlayerPrefsUtils::SetValueAsString("g", 12.5);
    EXPECT_EQ(store.GetString("g"), "12.5");
    // The parser reports success through its return value and delivers the number through out.
    // When it returns false, as for "x", GetStringAsValue hands back the caller's default.
    auto parseInt = [](std::string_view text, std::int32_t& out) { return platform::TryParseInt(text, out); };
    store.SetString("g", " 17 ");
    EXPECT_EQ(PlayerPrefsUtils::GetStringAsValue<std::int32_t>("g", -1, parseInt), 17);
    store.SetString("g", "x");
    EXPECT_EQ(PlayerPrefsUtils::GetStringAsValue<std::int32_t>("g", -1, parseInt), -1);
    EXPECT_EQ(PlayerPrefsUtils::GetStringAsValue<std::int32_t>("nothing", -2, parseInt), -2);
}

// ---- key/value text ------------------------------------------------------------------------

TEST(SimpleDataSerializerTest, NullValuesAreWrittenAsTheNullTextOrLeftOut) {
    // Index 1 has a key without a value and index 3 a value without a key. Each case's count
    // decides how many of these entries are visited.
    const std::vector<NullableString> keys = {std::string("a"), std::string("b"), std::string("c"), std::nullopt};
    const std::vector<NullableString> values = {std::string("1"), std::nullopt, std::string("3"), std::string("4")};
    // The views returned here and by getValue point into the two vectors, which must stay alive
    // and unchanged while SerializePairs runs.
    auto getKey = [&](int i) -> NullableText {
        if (!keys[static_cast<std::size_t>(i)]) return std::nullopt;
        return std::string_view(*keys[static_cast<std::size_t>(i)]);
    };
    auto getValue = [&](int i) -> NullableText {
        if (!values[static_cast<std::size_t>(i)]) return std::nullopt;
        return std::string_view(*values[static_cast<std::size_t>(i)]);
    };
    struct Case {
        SimpleDataSerializer serializer;
        int count;
        const char* expected;
    };
    // The constructor arguments are the pair separator, the key/value separator and the text for
    // null. With the text "null", b becomes b:null. With nullopt, b is dropped together with its
    // separator. An empty null text still writes the pair, as b=. The entry with the null key is
    // dropped whatever the null text is. The default serializer uses ; and = and leaves nulls out.
    Case cases[] = {
        {SimpleDataSerializer(';', ':', std::string("null")), 4, "a:1;b:null;c:3"},  // the key-list form
        {SimpleDataSerializer(';', ':', std::nullopt), 4, "a:1;c:3"},                // no doubled separator
        {SimpleDataSerializer(), 3, "a=1;c=3"},
        {SimpleDataSerializer(std::string("-")), 2, "a=1;b=-"},
        {SimpleDataSerializer('&', '=', std::string("")), 3, "a=1&b=&c=3"},
        {SimpleDataSerializer(';', ':', std::string("null")), 0, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.serializer.SerializePairs(c.count, getKey, getValue), c.expected);
    }
    SimpleDataSerializer s;
    // A missing key getter gives empty text instead of a call through a null function.
    EXPECT_EQ(s.SerializePairs(3, nullptr, getValue), "");
}

TEST(SimpleDataSerializerTest, DeserializePairsDeliversNullsAndSkipsPairsWithoutSeparator) {
    // index is the position the serializer reports for the pair. The defaulted comparison lets
    // whole vectors of pairs be compared at once.
    struct Pair {
        int index;
        std::string key;
        NullableString value;
        bool operator==(const Pair&) const = default;
    };
    struct Case {
        SimpleDataSerializer serializer;
        const char* text;
        int count;
        std::vector<Pair> pairs;
        bool warns;
    };
    // The announced count is the number of parts between pair separators, including those that
    // deliver nothing. "a:1;junk;;c:3:x" has four parts; parts 1 and 2 give no pair and c keeps
    // index 3. A value equal to the null text arrives as nullopt, so the word null stays ordinary
    // text when no null text is set. Values are not unescaped ("%20" stays as it is), and an empty
    // key is delivered like another key.
    Case cases[] = {
        {SimpleDataSerializer(';', ':', std::string("null")),
         "a:1;b:null",
         2,
         {{0, "a", std::string("1")}, {1, "b", std::nullopt}},
         false},
        {SimpleDataSerializer(';', ':', std::nullopt),
         "a:1;b:null",
         2,
         {{0, "a", std::string("1")}, {1, "b", std::string("null")}},
         false},
        // Damaged parts: no separator (skipped), empty parts (counted), extra pieces (ignored).
        {SimpleDataSerializer(';', ':', std::string("null")),
         "a:1;junk;;c:3:x",
         4,
         {{0, "a", std::string("1")}, {3, "c", std::string("3")}},
         true},
        {SimpleDataSerializer('&', '=', std::string("")),
         "x=1&y=&z=%20",
         3,
         {{0, "x", std::string("1")}, {1, "y", std::nullopt}, {2, "z", std::string("%20")}},
         false},
        {SimpleDataSerializer(';', ':', std::string("null")), ":v", 1, {{0, "", std::string("v")}}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A capture per case keeps the warning of the damaged row from counting for the next one.
        platform::LogCapture log;
        int count = -1;
        std::vector<Pair> got;
        c.serializer.DeserializePairs(
            c.text, [&](int n) { count = n; },
            [&](int i, std::string_view k, NullableText v) {
                // The views are copied into strings, so the collected pairs do not depend on how
                // long the serializer keeps its text.
                got.push_back({i, std::string(k), v ? NullableString(std::string(*v)) : std::nullopt});
            });
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(got, c.pairs);
        EXPECT_EQ(log.Contains(platform::LogType::Warning, "without a key/value separator"), c.warns);
    }
}

TEST(SimpleDataSerializerTest, RecordsRoundTrip) {
    // The records have different sizes, two pairs and one, so the size callback has to be asked
    // per record.
    const std::vector<std::vector<std::pair<std::string, std::string>>> records = {{{"a", "1"}, {"b", "2"}},
                                                                                   {{"c", "3"}}};
    SimpleDataSerializer s;
    const std::string text = s.SerializeRecords(
        2, [&](int r) { return static_cast<int>(records[static_cast<std::size_t>(r)].size()); },
        [&](int r, int p) -> NullableText { return std::string_view(records[r][p].first); },
        [&](int r, int p) -> NullableText { return std::string_view(records[r][p].second); });
    EXPECT_EQ(text, "a=1;b=2#c=3");

    std::vector<std::vector<std::pair<std::string, std::string>>> back;
    // The callbacks must arrive in this order: the record count first, because it sizes back, and
    // then the sizes and pairs that index into it. Pairs are appended, so they also have to come
    // in their original order.
    s.DeserializeRecords(
        text, [&](int n) { back.resize(static_cast<std::size_t>(n)); },
        [&](int r, int n) { back[static_cast<std::size_t>(r)].reserve(static_cast<std::size_t>(n)); },
        [&](int r, int, std::string_view k, NullableText v) {
            back[static_cast<std::size_t>(r)].emplace_back(std::string(k), std::string(v.value_or("")));
        });
    EXPECT_EQ(back, records);

    // Without a record separator there is no record form.
    platform::LogCapture log;
    // This constructor sets no record separator, while the default serializer above joins records
    // with #. SerializeRecords then returns empty text and logs an error.
    SimpleDataSerializer pairsOnly(';', ':', std::nullopt);
    EXPECT_EQ(pairsOnly.SerializeRecords(
                  1, [](int) { return 1; }, [](int, int) -> NullableText { return "k"; },
                  [](int, int) -> NullableText { return "v"; }),
              "");
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "No record separator"));
}

// ---- cached typed values ---------------------------------------------------------------------

TEST_F(SaveDataEncodingTest, SaveDataValueReadsOnceAndCaches) {
    int reads = 0;
    int writes = 0;
    // The accessors and the group are independent arguments. These accessors count their calls and
    // go to the facade's global group, although the value is given the group id "SSFC".
    SaveDataValue<bool> value(
        "INS",
        [&](std::string_view k, const bool& d) {
            ++reads;
            return SaveDataFacade::GetBool(k, d);
        },
        [&](std::string_view k, const bool& v) {
            ++writes;
            SaveDataFacade::SetBool(k, v);
        },
        true, "SSFC");
    EXPECT_NE(SaveDataFacade::FindExternalGroup("SSFC"), nullptr);  // created by the value

    // Absent: the default, without asking the getter; cached from then on.
    EXPECT_TRUE(value._pValue());
    EXPECT_EQ(reads, 0);
    // This changes the key behind the value's back. The cached true is still returned, although
    // the store now holds false.
    SaveDataFacade::SetBool("INS", false);
    EXPECT_TRUE(value._pValue());

    // An equal write is skipped; a change writes through.
    value._pValue(true);
    // The comparison is with the cache, not with the store: the store holds false at this moment,
    // yet writing true is skipped because the cache is already true.
    EXPECT_EQ(writes, 0);
    value._pValue(false);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(store.GetInt("INS", -1), 0);  // in the global group, under the bare key
    EXPECT_FALSE(store.HasKey("SSFC_INS"));

    // A second value on the saved key reads it through the getter.
    SaveDataValue<bool> again("INS", SaveDataFacade::GetBool, SaveDataFacade::SetBool, true, "SSFC");
    // The default is true and the cache is this object's own, so false shows that the stored 0 was
    // read.
    EXPECT_FALSE(again._pValue());

    // Delete removes the key where it is kept and forgets the cache.
    value.Delete();
    EXPECT_FALSE(store.HasKey("INS"));
    EXPECT_TRUE(value._pValue());
}

TEST_F(SaveDataEncodingTest, SaveDataValueDefaultProvidersAndGroupAccessors) {
    // The default comes from a function that is called when it is needed. provided is 2.5 at
    // construction and 4.0 before the first read, and 4.0 is what both accessors return.
    float provided = 2.5f;
    SaveDataValue<float> length("SLN", SaveDataFacade::GetFloat, SaveDataFacade::SetFloat,
                                std::function<float()>([&] { return provided; }), "SSFC");
    provided = 4.0f;
    EXPECT_EQ(length._pDefaultValue(), 4.0f);
    EXPECT_EQ(length._pValue(), 4.0f);

    // A value that keeps its key in its own group reads and deletes it there.
    auto group = SaveDataFacade::FindOrCreateSaveDataGroup("TEC");
    group->SetInt("D", 8);
    // Here the accessors use the same group object that is passed last, so reading, writing and
    // Delete all meet at the full key "TEC_D".
    SaveDataValue<std::int32_t> inGroup(
        "D", [&](std::string_view k, const std::int32_t& d) { return group->GetInt(k, d); },
        [&](std::string_view k, const std::int32_t& v) { group->SetInt(k, v); }, 0,
        std::shared_ptr<ISaveDataGroup>(group));
    EXPECT_EQ(inGroup._pValue(), 8);
    inGroup.Delete();
    EXPECT_FALSE(store.HasKey("TEC_D"));

    // Starting cached: no read at all, and the first equal write is skipped.
    SaveDataValue<std::string> cached(
        std::string("x"), "S", [](std::string_view, const std::string&) -> std::string { return "read"; },
        [](std::string_view k, const std::string& v) { SaveDataFacade::SetString(k, v); }, std::string("d"), "SSFC");
    // The first constructor argument fills the cache. The getter would give "read" and the default
    // is "d", so "x" can only come from that argument.
    EXPECT_EQ(cached._pValue(), "x");
    cached._pValue("x");
    // Assigning the cached value again writes nothing, even though the key was not in the store
    // before.
    EXPECT_FALSE(store.HasKey("S"));
}

TEST_F(SaveDataEncodingTest, PlayerPrefsValueWorksOnTheStore) {
    PlayerPrefsValue<std::int64_t> value("big", PlayerPrefsUtils::GetLong, PlayerPrefsUtils::SetLong, 7);
    EXPECT_EQ(value._pValue(), 7);
    value._pValue(-5);
    EXPECT_EQ(store.GetString("big"), "-5");
    // The first object has -5 cached as well, so a second object is needed to show that the number
    // was really stored.
    PlayerPrefsValue<std::int64_t> again("big", PlayerPrefsUtils::GetLong, PlayerPrefsUtils::SetLong, 7);
    EXPECT_EQ(again._pValue(), -5);
    store.SetString("big", "10");
    EXPECT_EQ(again._pValue(), -5);  // cached
    again.Delete();
    EXPECT_FALSE(store.HasKey("big"));
    // Delete dropped the cached -5 along with the key, so the next read finds nothing and returns
    // the default 7.
    EXPECT_EQ(again._pValue(), 7);
}

// ---- wrapper data asset ------------------------------------------------------------------------

class WrappedNames : public SerializableWrapper<std::vector<std::string>> {
public:
    // Only the base is described, so the "_data" entry in the JSON reaches the wrapped vector
    // through SerializableWrapper.
    static void Describe(platform::TypeBuilder<WrappedNames>& t) {
        t.Base<SerializableWrapper<std::vector<std::string>>>();
    }
};
// The initialiser runs before the tests start and registers the class, which lets the "type" text
// in an asset find it. The variable itself is not read.
[[maybe_unused]] const bool kWrappedNamesRegistered = platform::RegisterDataAsset<WrappedNames>();

// Built on EngineTest instead of the store fixture, because these tests write asset files and load
// them.
class SerializableWrapperTest : public testsupport::EngineTest {};

TEST_F(SerializableWrapperTest, LoadsItsValueFromADataAsset) {
    WriteAsset("data/Names.json", R"({"type": "WrappedNames", "_data": ["a", "b"]})");
    auto* names = platform::Assets::Load<WrappedNames>("data/Names.json");
    // Stops the test before names is dereferenced if loading failed.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->_pData(), (std::vector<std::string>{"a", "b"}));

    platform::LogCapture log;
    // A number where a list belongs makes the whole load fail with an error. It does not produce
    // an object with an empty list.
    WriteAsset("data/Bad.json", R"({"type": "WrappedNames", "_data": 5})");
    EXPECT_EQ(platform::Assets::Load("data/Bad.json"), nullptr);
    EXPECT_GT(log.Count(platform::LogType::Error), 0);
}

}  // namespace
