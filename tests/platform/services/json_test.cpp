/*
 * Checks turning records into JSON text and back, and the ordered document type used for free-form
 * JSON. Each record names its saved fields in a macro, and ToJson and FromJson work from that
 * list. Expected text is compared whole, so a change in key names or order fails here. Failed
 * reads return false, report an error and leave the target as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/json.h"

using platform::LogCapture;
using platform::LogType;
using platform::OrderedJson;

namespace records {

struct Pickup {
    std::string zone;
    std::int64_t expiresAtMs = 0;
    bool taken = false;
    std::function<void()> onTaken;  // not saved
    // std::function values cannot be compared with each other, so onTaken stays out of equality as
    // well as out of the saved text.
    bool operator==(const Pickup& o) const {
        return zone == o.zone && expiresAtMs == o.expiresAtMs && taken == o.taken;
    }
};
PLATFORM_JSON_FIELDS(Pickup, zone, expiresAtMs, taken)

class Track {
public:
    Track() = default;
    Track(std::string title, double length, std::vector<Pickup> pickups)
            : _title(std::move(title)), _length(length), _pickups(std::move(pickups)) {}
    const std::string& Title() const { return _title; }
    double Length() const { return _length; }
    const std::vector<Pickup>& Pickups() const { return _pickups; }
    int Version() const { return _version; }

private:
    std::string _title;
    double _length = 0;
    std::vector<Pickup> _pickups;
    int _version = 3;
    // The order in this list decides the order in the text, not the order of the members: _pickups
    // is written before _length. The member names become the keys, so renaming one changes the
    // saved format.
    PLATFORM_JSON_FIELDS_INTRUSIVE(Track, _title, _pickups, _length, _version)
};

}  // namespace records

using records::Pickup;
using records::Track;

TEST(OrderedJson, RecordRoundTripKeepsDeclarationOrderAndNames) {
    const Track track("Désert \"run\"", 1250.5,
                      {{"zone-b", 1700000000123, true, [] {}}, {"zone-a", -1, false, nullptr}});
    const std::string text = platform::ToJson(track);
    EXPECT_EQ(text,
              "{\"_title\":\"Désert \\\"run\\\"\",\"_pickups\":["
              "{\"zone\":\"zone-b\",\"expiresAtMs\":1700000000123,\"taken\":true},"
              "{\"zone\":\"zone-a\",\"expiresAtMs\":-1,\"taken\":false}],"
              "\"_length\":1250.5,\"_version\":3}");

    Track back;
    ASSERT_TRUE(platform::FromJson(text, back));
    EXPECT_EQ(back.Title(), track.Title());
    EXPECT_EQ(back.Length(), track.Length());
    EXPECT_EQ(back.Pickups(), track.Pickups());
    EXPECT_EQ(platform::ToJson(back), text);

    // A field missing from older text keeps the default of a new record.
    Pickup pickup;
    // The unknown key is skipped without an error.
    ASSERT_TRUE(platform::FromJson(R"({"zone":"z","unknown":1})", pickup));
    EXPECT_EQ(pickup, (Pickup{"z", 0, false, nullptr}));
}

TEST(OrderedJson, MalformedTextOrWrongShapeGivesFalseAndAnErrorAndKeepsTheRecord) {
    const char* bad[] = {
        "",
        "{\"_title\": \"x\",",
        "{'_title': 'single quotes'}",
        "[1, 2]",
        "null",
        R"({"_title": 5})",
        R"({"_pickups": [{"zone": "a", "taken": "yes"}]})",
        R"({"_pickups": {"zone": "a"}})",
    };
    for (const char* text : bad) {
        LogCapture log;
        Track track("kept", 1, {});
        EXPECT_FALSE(platform::FromJson(text, track)) << text;
        // Must hold even when the fault sits deep inside, as with "taken": "yes" after a valid
        // zone, so a half-read record must not reach the caller.
        EXPECT_EQ(track.Title(), "kept") << text;
        EXPECT_TRUE(log.Contains(LogType::Error, "records::Track")) << text;
    }
}

TEST(OrderedJson, DocumentKeepsInsertionOrderAndHasBothTextForms) {
    OrderedJson doc;
    std::string error;
    // 4294967296 is 2 to the power 32, so it would not survive being stored in 32 bits.
    ASSERT_TRUE(
        platform::ParseJson(R"({"z": 1, "a": [true, 2.5, "s"], "m": {"y": null, "b": 4294967296}})", doc, &error))
        << error;
    EXPECT_EQ(platform::ToCompactText(doc), R"({"z":1,"a":[true,2.5,"s"],"m":{"y":null,"b":4294967296}})");
    // A new key goes to the end, and erasing "z" leaves the others in order, so "a" is now first
    // and "new" last.
    doc["new"] = 1;
    doc.erase("z");
    EXPECT_EQ(platform::ToIndentedText(doc["m"]), "{\n  \"y\": null,\n  \"b\": 4294967296\n}");
    EXPECT_EQ(doc.begin().key(), "a");
    EXPECT_EQ((--doc.end()).key(), "new");

    OrderedJson untouched = OrderedJson::array({1});
    EXPECT_FALSE(platform::ParseJson("{\"a\":}", untouched, &error));
    // Columns count from 1: in {"a":} the closing brace, found where a value should start, is the
    // sixth character.
    EXPECT_NE(error.find("line 1, column 6"), std::string::npos) << error;
    EXPECT_EQ(untouched, OrderedJson::array({1}));

    // Bytes that are not UTF-8 do not throw on the way out.
    EXPECT_EQ(platform::ToCompactText(OrderedJson(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
}
