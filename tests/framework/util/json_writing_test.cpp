// Writing JSON token by token (the shared writer, named members, whole trees with their
// problems) and the lenient token reader: documents with every node kind, in the order
// their members were written or read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/pools/prefab_pool.h"
#include "framework/util/extensions.h"
#include "framework/util/json_mapper_lite.h"
#include "framework/util/json_writer.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using platform::LogCapture;
using platform::LogType;
using Json = Extensions::Json;

namespace {

// Exercises JSON output and the lenient reader by comparing whole texts, so member order and
// number formatting are checked along with the values. BeginJson and EndJson share one writer,
// which must be ended before it can be begun again; each test that opens it also closes it.
// Separate JsonWriter objects show how misplaced tokens are handled, and trees built from text are
// written back to show which nodes survive. Failures are reported through return values, a
// callback or the log, so each LogCapture has to exist before the calls it watches.
class JsonWritingTest : public testsupport::EngineTest {};

TEST_F(JsonWritingTest, TheSharedWriterWritesNamedMembersInOrder) {
    JsonWriter* w = Extensions::BeginJson();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Extensions::WriteValue(*w, "name", "Pool"));
    EXPECT_TRUE(Extensions::WriteValue(*w, "int", 7));
    // 2 to the power 40 does not fit in 32 bits, so a narrowed value would change the text.
    EXPECT_TRUE(Extensions::WriteValue(*w, "long", std::int64_t{1} << 40));
    // All bits set is 18446744073709551615; a detour through a signed 64-bit type would print -1.
    EXPECT_TRUE(Extensions::WriteValue(*w, "ulong", ~std::uint64_t{0}));
    EXPECT_TRUE(Extensions::WriteValue(*w, "double", 2.5));
    EXPECT_TRUE(Extensions::WriteValue(*w, "bool", false));
    EXPECT_TRUE(Extensions::WriteValue(*w, "policy", EInstantiateFailedPolicy::GROW_DOUBLE)) << "as its text";
    EXPECT_TRUE(Extensions::WriteArray(*w, "ints", std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(Extensions::WriteList(*w, "strings", std::vector<std::string>{"a"}));
    EXPECT_TRUE(Extensions::WriteArray(*w, "bools", std::vector<bool>{true, false}));
    {
        LogCapture log;
        // The refused second begin must leave the open document alone: the EndJson below still
        // returns every member written before it.
        EXPECT_EQ(Extensions::BeginJson(), nullptr);
        EXPECT_TRUE(log.Contains(LogType::Error, "BeginJson: need to EndJson() first!"));
    }
    EXPECT_EQ(Extensions::EndJson(),
              R"({"name":"Pool","int":7,"long":1099511627776,"ulong":18446744073709551615,"double":2.5,)"
              R"("bool":false,"policy":"GROW_DOUBLE","ints":[1,2],"strings":["a"],"bools":[true,false]})");

    LogCapture log;
    // The document was handed out and closed by the call above, so there is nothing left to end
    // and the text is empty.
    EXPECT_EQ(Extensions::EndJson(), "");
    EXPECT_TRUE(log.Contains(LogType::Error, "EndJson: need to BeginJson() first!"));

    // Without an object begun, the caller writes the root itself.
    w = Extensions::BeginJson(false);
    ASSERT_NE(w, nullptr);
    w->WriteArrayStart();
    w->Write(1);
    w->WriteArrayEnd();
    // The default BeginJson opens an object that EndJson closes. With false neither brace is
    // added, so the array stands alone as the root.
    EXPECT_EQ(Extensions::EndJson(), "[1]");
}

TEST_F(JsonWritingTest, AValidatingWriterRefusesMisplacedTokensALenientOneDropsThem) {
    {
        JsonWriter w;
        LogCapture log;
        w.WriteObjectStart();
        EXPECT_FALSE(w.Write(1)) << "a value in an object needs a name";
        // A refusal is permanent for this writer. The member name tried next would be legal at
        // this place, yet it fails because the writer has already failed.
        EXPECT_TRUE(w.Failed());
        EXPECT_FALSE(w.WritePropertyName("late")) << "nothing more after a refusal";
        EXPECT_TRUE(log.Contains(LogType::Error, "JsonWriter: a value in an object without a member name"));
    }
    {
        // Passing false selects the lenient mode: a misplaced token is dropped with a warning and
        // the writer's state stays as it was, so the object can still be continued and closed.
        JsonWriter w(false);
        LogCapture log;
        w.WriteObjectStart();
        EXPECT_FALSE(w.Write(1));
        EXPECT_FALSE(w.WriteArrayEnd());
        EXPECT_TRUE(w.WritePropertyName("kept"));
        EXPECT_TRUE(w.Write(2));
        EXPECT_TRUE(w.WriteObjectEnd());
        EXPECT_FALSE(w.Write(3)) << "one root only";
        EXPECT_EQ(w.ToString(), R"({"kept":2})");
        // One warning for each dropped token: the value without a name, the array end inside an
        // object, and the second root.
        EXPECT_EQ(log.Count(LogType::Warning), 3);
        EXPECT_EQ(log.Count(LogType::Error), 0);
    }
}

TEST_F(JsonWritingTest, WholeTreesKeepEveryKindAndReportTheirProblems) {
    auto doc = Extensions::LoadJson(R"({"object": {"b": 1, "a": [true, "x", 2.5, 1099511627776]}, "s": "t"})");
    ASSERT_NE(doc, nullptr);
    // "b" stays ahead of "a", which shows that members keep their insertion order and are not
    // sorted by key.
    EXPECT_EQ(Extensions::SafeToJson(doc.get()), R"({"object":{"b":1,"a":[true,"x",2.5,1099511627776]},"s":"t"})");
    EXPECT_EQ(Extensions::SafeToJson(nullptr), "");

    // Inside an open document, at the writer's current place.
    JsonWriter* w = Extensions::BeginJson();
    ASSERT_NE(w, nullptr);
    // The name has to be written first, since WriteJsonData adds only a value. The copied tree
    // then becomes the value of "copy", and EndJson closes the outer object.
    w->WritePropertyName("copy");
    EXPECT_TRUE(Extensions::WriteJsonData(*w, Extensions::JsonAtPath(doc.get(), "object")));
    EXPECT_EQ(Extensions::EndJson(), R"({"copy":{"b":1,"a":[true,"x",2.5,1099511627776]}})");

    auto flawed = Extensions::LoadJson(R"({"": 1, "gap": null, "list": [1, null, 2], "ok": true})");
    ASSERT_NE(flawed, nullptr);
    std::vector<std::string> problems;
    // The callback's answer steers the walk: true leaves out the flawed member or element and
    // carries on, false gives up. The three problems arrive in document order.
    const std::string skipped = Extensions::SafeToJson(flawed.get(), [&](const std::string& message) {
        problems.push_back(message);
        return true;  // skip it and go on
    });
    EXPECT_EQ(skipped, R"({"list":[1,2],"ok":true})");
    EXPECT_EQ(problems, (std::vector<std::string>{"Null or invalid object key", "Null or invalid object value",
                                                  "Null array element"}));

    problems.clear();
    // After false at the first flaw, the walk stops before "gap" and the list. The final failure
    // goes through the same callback, and the result is empty instead of half a document.
    EXPECT_EQ(Extensions::SafeToJson(flawed.get(),
                                     [&](const std::string& message) {
                                         problems.push_back(message);
                                         return false;
                                     }),
              "");
    EXPECT_EQ(problems, (std::vector<std::string>{"Null or invalid object key", "Cannot write json"}));

    LogCapture log;
    const Json null;
    // With no callback given, the same kind of messages go to the error log. A null root cannot be
    // skipped, so the whole write fails.
    EXPECT_EQ(Extensions::SafeToJson(&null), "");
    EXPECT_TRUE(log.Contains(LogType::Error, "Invalid JsonData"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Cannot write json"));
    JsonWriter writer;
    EXPECT_FALSE(Extensions::WriteJsonData(writer, nullptr));
    EXPECT_TRUE(log.Contains(LogType::Error, "Null JsonData"));
}

TEST_F(JsonWritingTest, TheTokenReaderBuildsDocumentsInReadingOrder) {
    auto doc = JsonMapperLite::ToObject(
        R"({"z": {"inner": [1, null, "two", [3]]}, "int": 7, "long": 1099511627776, "double": 3.5, "s": "x",)"
        R"( "bool": true, "nothing": null, "list": [{"k": 1}]})");
    ASSERT_NE(doc, nullptr);
    // The flag is static and describes the latest call, so it has to be read before the next
    // ToObject.
    EXPECT_TRUE(JsonMapperLite::loadedAnything);
    std::vector<std::pair<std::string, EJsonNodeKind>> seen;
    Extensions::Enumerate(
        doc.get(), [&](const std::string& key, const Json& v) { seen.emplace_back(key, Extensions::KindOf(&v)); });
    // The sequence follows the text, not the alphabet. 7 is kept as Int while 1099511627776 needs
    // Long, and the null member counts as String because it is stored as text.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, EJsonNodeKind>>{{"z", EJsonNodeKind::Object},
                                                                        {"int", EJsonNodeKind::Int},
                                                                        {"long", EJsonNodeKind::Long},
                                                                        {"double", EJsonNodeKind::Double},
                                                                        {"s", EJsonNodeKind::String},
                                                                        {"bool", EJsonNodeKind::Boolean},
                                                                        {"nothing", EJsonNodeKind::String},
                                                                        {"list", EJsonNodeKind::Array}}));
    EXPECT_EQ((*doc)["nothing"], "Null") << "a null member is kept as text";
    EXPECT_EQ(Extensions::SafeToJson(Extensions::JsonAtPath(doc.get(), "z/inner")), R"([1,"two",[3]])")
        << "null elements are dropped";

    // Arrays as the root load only when an object member sits somewhere inside.
    EXPECT_NE(JsonMapperLite::ToObject(R"([[{"a": 1}]])"), nullptr);
    // The object in this array has no members, so it does not count, and neither do the plain
    // numbers beside it.
    EXPECT_EQ(JsonMapperLite::ToObject(R"([1, 2, {}])"), nullptr);
    EXPECT_FALSE(JsonMapperLite::loadedAnything);
    EXPECT_EQ(JsonMapperLite::ToObject("{}"), nullptr);

    LogCapture log;
    // "42" is well-formed but neither an object nor an array, so it gets a different message from
    // the text below, which breaks off before its value.
    EXPECT_EQ(JsonMapperLite::ToObject("42"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Unexpected Token when reading JSONData"));
    EXPECT_EQ(JsonMapperLite::ToObject(R"({"a": )"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[JsonMapperLite] Cannot read the text"));
    EXPECT_FALSE(JsonMapperLite::loadedAnything) << "a broken document loads nothing";
}

}  // namespace
