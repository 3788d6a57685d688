// Scene, JSON, list, file and text helpers: paths in the scene, the node kinds of a document
// holding every kind, the conversion rules, merging, member access by name, the list
// helpers' edge cases and file URLs.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/pools/prefab_pool.h"
#include "framework/util/collection_extensions.h"
#include "framework/util/extensions.h"
#include "framework/util/file_helper.h"
#include "framework/util/read_only_list_wrapper.h"
#include "framework/util/utils.h"
#include "platform/core/log.h"
#include "platform/services/files.h"
#include "support/engine_fixture.h"

using platform::LogCapture;
using platform::LogType;
using platform::SceneObject;
using Json = Extensions::Json;

namespace {

class ExtensionsTest : public testsupport::EngineTest {};

// Gives the registry tests an array of plain ints. The string in Describe is the key for lookups
// by name, so it has to match the name those tests use.
struct Holder : public platform::Component {
    std::vector<int> _values{1, 5};
    static void Describe(platform::TypeBuilder<Holder>& t) { t.Field("_values", &Holder::_values); }
};

TEST_F(ExtensionsTest, FullNamesAndGetOrAddComponents) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    b->transform().SetParent(&a->transform(), false);
    EXPECT_EQ(Extensions::GetFullName(*a), "/A");
    EXPECT_EQ(Extensions::GetFullName(*b), "/A/B");
    // The separator also leads the path, so changing it changes the first character too.
    EXPECT_EQ(Extensions::GetFullName(b->transform(), '.'), ".A.B");
    int added = 0;
    // The callback runs only when the component had to be added. The second call finds the same
    // instance, so the count stays at 1.
    PrefabPool& pool = Extensions::EnsureComponent<PrefabPool>(*b, [&](PrefabPool&) { ++added; });
    EXPECT_EQ(&Extensions::EnsureComponent<PrefabPool>(*b, [&](PrefabPool&) { ++added; }), &pool);
    EXPECT_EQ(added, 1);
}

TEST_F(ExtensionsTest, ShuffleMovesEveryElementAndColoursHash) {
    // Two elements have just one order in which both have moved, so the result is certain although
    // the shuffle is random. Repeating it would expose a shuffle that only sometimes moves them.
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> two{"a", "b"};
        Extensions::Shuffle(two);
        EXPECT_EQ(two, (std::vector<std::string>{"b", "a"}));
    }
    std::vector<int> many{0, 1, 2, 3, 4, 5, 6, 7};
    Extensions::Shuffle(many);
    // Each value started at the index equal to it, so a match would mean an element that stayed in
    // place.
    for (int i = 0; i < 8; ++i) EXPECT_NE(many[static_cast<std::size_t>(i)], i);
    // Channels are truncated, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.1 * 255 = 25.5 gives
    // 19. Alpha is left out.
    EXPECT_EQ(Extensions::ToRGBHash(platform::Color(1, 0.5f, 0.1f, 0.2f)), "#FF7F19");
}

// Shared by the kind and conversion tests, which depend on its key order and values: 1099511627776
// is 2^40, too big for 32 bits, and 3.9 shows truncation apart from rounding.
const char* kEveryKind = R"({"object": {"inner": {"deep": "x"}}, "array": [1, "two"], "string": "s",
    "int": 7, "long": 1099511627776, "double": 3.9, "bool": true, "null": null})";

TEST_F(ExtensionsTest, NodeKindsOfADocumentWithEveryKindInInsertionOrder) {
    auto doc = Extensions::LoadJson(kEveryKind);
    ASSERT_NE(doc, nullptr);
    std::vector<std::pair<std::string, EJsonNodeKind>> seen;
    // Enumerate visits the top level only: the eight keys are seen, while "inner" and "deep" are
    // not.
    Extensions::Enumerate(doc.get(), [&](const std::string& key, const Json& value) {
        seen.emplace_back(key, Extensions::KindOf(&value));
    });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, EJsonNodeKind>>{{"object", EJsonNodeKind::Object},
                                                                        {"array", EJsonNodeKind::Array},
                                                                        {"string", EJsonNodeKind::String},
                                                                        {"int", EJsonNodeKind::Int},
                                                                        {"long", EJsonNodeKind::Long},
                                                                        {"double", EJsonNodeKind::Double},
                                                                        {"bool", EJsonNodeKind::Boolean},
                                                                        {"null", EJsonNodeKind::None}}));
    // Dots and slashes both separate steps and may be mixed in one path.
    EXPECT_EQ(Extensions::JsonAtPath(doc.get(), "object.inner/deep")->get<std::string>(), "x");
    // A missing step in the middle ends the walk with null, so a result has to be checked before
    // it is dereferenced.
    EXPECT_EQ(Extensions::JsonAtPath(doc.get(), "object/missing/deep"), nullptr);
    EXPECT_EQ(Extensions::TryGetString(doc.get(), "string"), "s");
    EXPECT_EQ(Extensions::TryGetString(doc.get(), "int", "dflt"), "dflt") << "only the exact kind";
    EXPECT_EQ(Extensions::TryGetInt(doc.get(), "int"), 7);
    // A Long is not narrowed to an int; the caller's default comes back instead.
    EXPECT_EQ(Extensions::TryGetInt(doc.get(), "long", -1), -1);
    EXPECT_EQ(Extensions::TryGetDouble(doc.get(), "double"), 3.9);
    EXPECT_TRUE(Extensions::TryGetBool(doc.get(), "bool"));
    // The optional kind acts as a filter: the key exists, but as an Int, so asking for a Double
    // finds nothing.
    EXPECT_EQ(Extensions::TryGet(doc.get(), "int", EJsonNodeKind::Double), nullptr);
    EXPECT_EQ(Extensions::TryGet(nullptr, "int"), nullptr);
    const std::string debug = Extensions::ToDebug(doc.get(), "Doc");
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(debug.rfind("Doc:\n/ Object\n/object Object\n", 0), 0u) << debug;
    EXPECT_NE(debug.find("/long Long\n"), std::string::npos);
    EXPECT_EQ(Extensions::LoadJson(""), nullptr);
    // Capturing starts after the empty text was loaded, so the single error belongs to the broken
    // text.
    LogCapture log;
    EXPECT_EQ(Extensions::LoadJson("{broken"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST_F(ExtensionsTest, ConversionsFollowTheirPermissions) {
    auto doc = Extensions::LoadJson(kEveryKind);
    const Json* d = doc.get();
    // Starts at -1 so that both the converted value and the 0 left by a failure show up as writes.
    std::int32_t i = -1;
    EXPECT_TRUE(Extensions::TryGetIntChildValue(d, "double", i));
    EXPECT_EQ(i, 3) << "a double is truncated";
    // The fourth argument withdraws the permission to convert from a double, which is granted by
    // default.
    EXPECT_FALSE(Extensions::TryGetIntChildValue(d, "double", i, false));
    EXPECT_FALSE(Extensions::TryGetIntChildValue(d, "long", i));
    EXPECT_EQ(i, 0) << "2^40 does not fit 32 bits";
    EXPECT_FALSE(Extensions::TryGetIntChildValue(d, "bool", i));
    // Booleans convert only when the last argument allows it; true then becomes 1.
    EXPECT_TRUE(Extensions::TryGetIntChildValue(d, "bool", i, true, false, true));
    EXPECT_EQ(i, 1);
    std::int64_t l = 0;
    EXPECT_TRUE(Extensions::TryGetLongChildValue(d, "long", l));
    EXPECT_EQ(l, 1099511627776LL);
    bool b = false;
    // The first two are strings and the third is a number, because each source needs its own
    // permission when a bool is wanted.
    const Json yes = "true", one = "1", number = 2;
    EXPECT_FALSE(Extensions::TryGetBoolValue(&yes, b));
    // The third argument admits the text "true".
    EXPECT_TRUE(Extensions::TryGetBoolValue(&yes, b, true) && b);
    // The fourth argument admits numbers, including a number held as text. As 2 shows, values
    // other than 1 count as true as well.
    EXPECT_TRUE(Extensions::TryGetBoolValue(&one, b, false, true) && b);
    EXPECT_TRUE(Extensions::TryGetBoolValue(&number, b, false, true) && b);
    // Starts at 9 so the check for 0 proves that a refused conversion resets the output. A caller
    // that wants to keep its old value must pass a temporary.
    std::uint64_t u = 9;
    const Json negative = -2.5;
    EXPECT_FALSE(Extensions::TryGetULongValue(&negative, u));
    EXPECT_EQ(u, 0u);
    double dbl = 0;
    const Json text = "2.25";
    EXPECT_FALSE(Extensions::TryGetDoubleValue(&text, dbl));
    EXPECT_TRUE(Extensions::TryGetDoubleValue(&text, dbl, true));
    EXPECT_EQ(dbl, 2.25);
    float f = 0;
    // Far above the largest float, about 3.4e38, so the conversion fails instead of giving
    // infinity.
    const Json huge = 1e300;
    EXPECT_FALSE(Extensions::TryGetFloatValue(&huge, f));
    std::string s;
    EXPECT_FALSE(Extensions::TryGetStringChildValue(d, "array", s));
    // With the last argument set, a value that is not a string is returned as compact JSON text,
    // which is why the space after the comma is gone.
    EXPECT_TRUE(Extensions::TryGetStringChildValue(d, "array", s, true));
    EXPECT_EQ(s, R"([1,"two"])");
    // The permission covers conversion only; a missing key still fails.
    EXPECT_FALSE(Extensions::TryGetStringChildValue(d, "missing", s, true));
}

TEST_F(ExtensionsTest, MergingCopyingAndRemoving) {
    auto a = Extensions::LoadJson(R"({"a": {"x": 1}})");
    auto b = Extensions::LoadJson(R"({"a": {"y": 2}, "b": 3})");
    // Objects under the same key are merged recursively: "a" ends up with x from one side and y
    // from the other. A shallow merge would lose x.
    const Json merged = Extensions::MergeJsonObjects(a.get(), b.get());
    EXPECT_EQ(platform::ToCompactText(merged), R"({"a":{"x":1,"y":2},"b":3})");
    EXPECT_EQ(platform::ToCompactText(*a), R"({"a":{"x":1}})") << "the inputs are left alone";
    const Json notObject = 5;
    // An input that is not an object counts as absent, so the other one is the result. With
    // neither, the result is an empty object and not null.
    EXPECT_EQ(Extensions::MergeJsonObjects(&notObject, b.get()), *b);
    EXPECT_EQ(Extensions::MergeJsonObjects(nullptr, nullptr), Json::object());
    EXPECT_FALSE(Extensions::MergeJsonObjectChildren(a.get(), &notObject));

    // Changes go to the copy because b is needed unchanged for AddChildren further down.
    auto copy = Extensions::DeepCopyJson(b.get());
    (*copy)["a"]["y"] = 9;
    EXPECT_EQ((*b)["a"]["y"], 2);
    Json arr = Json::array({1, 2, 3});
    // This overload takes the address of the element inside its parent. The address must not be
    // used afterwards, since removal shifts the elements that follow.
    EXPECT_TRUE(Extensions::TryRemove(&arr, &arr[1]));
    EXPECT_EQ(platform::ToCompactText(arr), "[1,3]");
    EXPECT_TRUE(Extensions::TryRemove(copy.get(), &(*copy)["b"]));
    // The key was removed just above, so the same removal by name finds nothing.
    EXPECT_FALSE(Extensions::TryRemove(copy.get(), std::string("b")));
    EXPECT_TRUE(Extensions::TryRemove(copy.get(), std::string("a")));
    Json target = Json::object();
    Extensions::AddChildren(&target, b.get());
    EXPECT_EQ(target, *b);
    EXPECT_EQ(Extensions::PrettyPrint(nullptr), "");
}

TEST_F(ExtensionsTest, MemberAccessByNameGoesThroughTheRegistry) {
    // The object's name matters: the messages checked below identify their target as "Pool
    // (PrefabPool)".
    PrefabPool* pool = SceneObject::Create("Pool")->AddComponent<PrefabPool>();
    EXPECT_TRUE(Extensions::HasFieldOrProperty(*pool, "_instanceName"));
    EXPECT_TRUE(Extensions::SetFieldOrProperty(*pool, "_instanceName", "Label"));
    // Read straight from the member, so a setter and getter that agreed only with each other would
    // not pass.
    EXPECT_EQ(pool->_instanceName, "Label");
    EXPECT_EQ(Extensions::GetFieldOrProperty(*pool, "_instanceName"), "Label");
    // Enum members accept the name of a value as text.
    EXPECT_TRUE(Extensions::SetFieldOrProperty(*pool, "_onInstantiateFailed", "GROW_DOUBLE"));
    EXPECT_EQ(pool->_onInstantiateFailed, EInstantiateFailedPolicy::GROW_DOUBLE);
    EXPECT_FALSE(Extensions::GetFieldOrPropertyType(*pool, "_isGrowOk").empty());
    LogCapture log;
    // The last argument asks for an error message. The return value is JSON null whether the
    // message is wanted or not, so null alone does not tell a missing member from a null value.
    EXPECT_TRUE(Extensions::GetFieldOrProperty(*pool, "_nothing", true).is_null());
    EXPECT_TRUE(log.Contains(LogType::Error, "Property \"_nothing\" not found on Pool (PrefabPool)!"));
    // The text cannot become a bool, so the call fails and the member keeps its value of false.
    EXPECT_FALSE(Extensions::SetFieldOrProperty(*pool, "_isGrowOk", "not a bool", true));
    EXPECT_TRUE(log.Contains(", Field=_isGrowOk, Target=Pool (PrefabPool)"));
    EXPECT_FALSE(pool->_isGrowOk);
}

TEST_F(ExtensionsTest, MembersOfAClassAndArrayMembers) {
    // Queries on the type need no instance, unlike the lookups on a component in the test above.
    const platform::TypeInfo& type = platform::ComponentType<PrefabPool>();
    EXPECT_TRUE(Extensions::HasFieldOrProperty(type, "_prefabs"));
    EXPECT_TRUE(Extensions::HasFieldOrProperty(type, "_isGrowOk", "bool"));
    EXPECT_FALSE(Extensions::HasFieldOrProperty(type, "_isGrowOk", "int")) << "declared as another type";
    // A predicate can stand in for the type name. It receives the field's description, so a lookup
    // can ask for a category such as lists instead of one exact type.
    EXPECT_TRUE(Extensions::HasFieldOrProperty(
        type, "_prefabs", [](const platform::FieldInfo& f) { return Extensions::IsArrayOrList(f.typeName); }));
    EXPECT_FALSE(Extensions::HasFieldOrProperty(
        type, "_instanceName", [](const platform::FieldInfo& f) { return Extensions::IsArrayOrList(f.typeName); }));
    EXPECT_EQ(Extensions::GetFieldOrPropertyType(type, "_instanceName"), "string");
    EXPECT_EQ(Extensions::GetArrayOrListElementType(*type.FindField("_prefabs")), "PrefabInfo");
    // An empty name marks a field that has no elements.
    EXPECT_EQ(Extensions::GetArrayOrListElementType(*type.FindField("_instanceName")), "");
    {
        // The enclosing block ends this capture before the next one in the test begins.
        LogCapture log;
        EXPECT_EQ(Extensions::GetFieldOrPropertyType(type, "_nothing", true), "");
        EXPECT_TRUE(log.Contains(LogType::Error, "Property \"_nothing\" not found on type PrefabPool!"));
    }

    // An array member's value, element by element, and back into the member.
    Holder* holder = SceneObject::Create("Holder")->AddComponent<Holder>();
    // The value is a JSON copy: the edits below reach the component only through
    // SetFieldOrProperty.
    Json values = Extensions::GetFieldOrProperty(*holder, "_values");
    ASSERT_TRUE(Extensions::IsArrayOrList(values));
    EXPECT_EQ(Extensions::GetArrayOrListSize(values), 2);
    EXPECT_EQ(Extensions::GetArrayOrListElement(values, 1), 5);
    // Valid indices are 0 and 1; one past the end and -1 both give null instead of throwing.
    EXPECT_TRUE(Extensions::GetArrayOrListElement(values, 2).is_null());
    EXPECT_TRUE(Extensions::GetArrayOrListElement(values, -1).is_null());
    Extensions::SetArrayOrListElement(values, 0, 9);
    // The array grows from two to three elements, so writing it back must resize the member as
    // well as assign to it.
    values.push_back(7);
    ASSERT_TRUE(Extensions::SetFieldOrProperty(*holder, "_values", values));
    EXPECT_EQ(holder->_values, (std::vector<int>{9, 5, 7})) << "the member is refilled";
    EXPECT_EQ(Extensions::GetArrayOrListElementType(*holder->type().FindField("_values")), "int");
    PrefabPool* pool = SceneObject::Create("Pool")->AddComponent<PrefabPool>();

    Json notArray = 3;
    EXPECT_FALSE(Extensions::IsArrayOrList(notArray));
    EXPECT_EQ(Extensions::GetArrayOrListSize(notArray), 0);
    // On a value that is not an array the write does nothing, and the size above reads as 0.
    Extensions::SetArrayOrListElement(notArray, 0, 1);
    EXPECT_EQ(notArray, 3);
    LogCapture log;
    // An index past the end is reported and ignored; the array is not extended to reach it.
    Extensions::SetArrayOrListElement(values, 7, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "SetArrayOrListElement: index 7 is outside the 3 elements"));
    // A list is refused for a member that holds a single value, and the old value stays.
    EXPECT_FALSE(Extensions::SetFieldOrProperty(*pool, "_instanceName", Json::array({"a"}), true));
    EXPECT_TRUE(
        log.Contains(LogType::Error, "Member is not array/list!, Field=_instanceName, Target=Pool (PrefabPool)"));
    EXPECT_EQ(pool->_instanceName, "");
}

TEST(CollectionExtensionsTest, ListHelpers) {
    // Excluding one of two values leaves one possible answer, so a random pick can be compared
    // exactly.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(CollectionExtensions::GetRandomExcluding(std::vector<std::string>{"a", "b"}, std::string("a")), "b");
    // With no candidate left the result is a default-constructed value, here an empty string.
    EXPECT_EQ(CollectionExtensions::GetRandomExcluding(std::vector<std::string>{"a"}, std::string("a")), "");
    std::vector<int> to{9, 9, 9};
    // The target takes on the size of the source, shrinking from 3 to 2 here and growing from 2 to
    // 4 below.
    CollectionExtensions::CloneTo(std::vector<int>{1, 2}, &to);
    EXPECT_EQ(to, (std::vector<int>{1, 2}));
    CollectionExtensions::CloneTo(std::vector<int>{1, 2, 3, 4}, &to);
    EXPECT_EQ(to, (std::vector<int>{1, 2, 3, 4}));
    // An empty list gives a default value too, so 0 does not prove that an element exists.
    EXPECT_EQ(CollectionExtensions::First(std::vector<int>{}), 0);
    EXPECT_EQ(CollectionExtensions::Last(to), 4);
    std::vector<int> list{1, 2, 2, 3};
    // Each listed value removes one occurrence: one of the two 2s stays, 3 goes, and 7 is ignored
    // because it is absent.
    CollectionExtensions::Remove(list, {2, 3, 7});
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
    std::vector<int> added;
    // Growing from 2 to 4 elements reports the new indices 2 and 3 to the last callback.
    CollectionExtensions::SetCountAtLeast(&list, 4, 0, {}, [&](int index) { added.push_back(index); });
    EXPECT_EQ(added, (std::vector<int>{2, 3}));
    EXPECT_THROW(CollectionExtensions::SetCountAtMost(&list, -1), std::out_of_range);
    // The element type is spelled out because it cannot be deduced from nullptr.
    EXPECT_THROW(CollectionExtensions::SetCountAtLeast<int>(nullptr, 1), std::invalid_argument);
    CollectionExtensions::SetCount(&list, 1);
    EXPECT_EQ(list, (std::vector<int>{1}));

    std::vector<int> owned{5, 6};
    QuarroEngine::ReadOnlyListWrapper<int> view(&owned);
    // The wrapper refers to the vector itself, not to a copy or its storage, so later additions
    // show through it. The vector therefore has to outlive the wrapper.
    owned.push_back(7);
    EXPECT_EQ(view.Count(), 3);
    EXPECT_EQ(view.IndexOf(7), 2);
    EXPECT_TRUE(view.IsReadOnly());
    // A try block is used instead of EXPECT_THROW because the message is checked too; FAIL covers
    // the case where nothing is thrown.
    try {
        view.Add(1);
        FAIL() << "writes must raise";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cannot add item in readonly list");
    }
}

TEST(UtilsTest, SizesAndInspectorNames) {
    EXPECT_EQ(Utils::MemSizeToString(1536), "1.5 KB");
    EXPECT_EQ(Utils::MemSizeToString(-3 * 1024 * 1024), "-3.0 MB");
    // The last argument pads the unit to three characters, so "B" is followed by two spaces.
    EXPECT_EQ(Utils::MemSizeToString(10, "0.0", 3), "10.0 B  ");
    EXPECT_EQ(Utils::FormatLikeInspectorVariable("_myValue2"), "My Value 2");
    // Only a leading underscore is dropped. The "m_" prefix stays, and names with inner
    // underscores are not split into words.
    EXPECT_EQ(Utils::FormatLikeInspectorVariable("m_HUD_Scale"), "M_HUD_Scale");
}

TEST_F(ExtensionsTest, FileUrlsLinesAndMoves) {
    EXPECT_EQ(FileHelper::AddLocalFileUrlScheme("/data/x"), "file:///data/x");
    // A drive path has no leading slash, so a third one is inserted; "/data/x" already brings its
    // own.
    EXPECT_EQ(FileHelper::AddLocalFileUrlScheme("C:/x"), "file:///C:/x");
    EXPECT_EQ(FileHelper::AddLocalFileUrlScheme(""), "file:///");
    const std::string root = (_dir / "files").string();
    const std::string file = FileHelper::CombinePaths({root, "a", "lines.txt"});
    ASSERT_TRUE(FileHelper::WriteTextFile(file, "one\n#skip\ndropped\ntwo\n"));
    std::vector<std::string> seen;
    // The callback returns how many of the following lines to skip. "#skip" at index 1 returns 1,
    // so index 2 is passed over and the next call is for "two" at index 3. The final newline adds
    // no empty line.
    ASSERT_TRUE(FileHelper::ForEachLine(
        file,
        [&](std::vector<std::string>& lines, int i) {
            seen.push_back(lines[static_cast<std::size_t>(i)]);
            return lines[static_cast<std::size_t>(i)] == "#skip" ? 1 : 0;  // the line after is consumed
        },
        root + "/b/out.txt"));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "#skip", "two"}));
    EXPECT_TRUE(platform::Files::Exists(root + "/b/out.txt"));
    LogCapture log;
    // The file is missing, so the empty callback is never needed.
    EXPECT_FALSE(FileHelper::ForEachLine(root + "/missing.txt", {}));
    EXPECT_TRUE(log.Contains(LogType::Error, "Failed to read file: "));
    // The target folder already exists and is replaced as a whole, not merged.
    EXPECT_TRUE(FileHelper::SafeMoveDirectory(root + "/b", root + "/a"));
    EXPECT_TRUE(platform::Files::Exists(root + "/a/out.txt"));
    EXPECT_FALSE(platform::Files::Exists(root + "/a/lines.txt")) << "the target was replaced";
    EXPECT_TRUE(FileHelper::SafeCopyFile(root + "/a/out.txt", root + "/c/copy.txt"));
    EXPECT_TRUE(FileHelper::SafeDeleteFile(root + "/c/copy.txt"));
    // Deleting a file that is already gone reports false, so a false result does not mean that the
    // file is still there.
    EXPECT_FALSE(FileHelper::SafeDeleteFile(root + "/c/copy.txt"));
}

TEST_F(ExtensionsTest, DirectoryCopiesAndMovesOfContents) {
    using platform::Files;
    // The tree has two files at the top and one on each of two deeper levels, so flat and
    // recursive copies give different results.
    const std::string src = (_dir / "src").string();
    ASSERT_TRUE(FileHelper::WriteTextFile(src + "/a.txt", "a"));
    ASSERT_TRUE(FileHelper::WriteTextFile(src + "/skip.log", "log"));
    ASSERT_TRUE(FileHelper::WriteTextFile(src + "/sub/b.txt", "b"));
    ASSERT_TRUE(FileHelper::WriteTextFile(src + "/sub/deeper/c.txt", "c"));

    const std::string flat = (_dir / "flat").string();
    ASSERT_TRUE(FileHelper::WriteTextFile(flat + "/a.txt", "old"));
    // The last argument turns recursion off, so only the files directly inside src are copied.
    EXPECT_TRUE(FileHelper::DirectoryCopy(src, flat, false));
    EXPECT_EQ(Files::ReadAllText(flat + "/a.txt"), "a") << "overwritten";
    EXPECT_FALSE(Files::DirectoryExists(flat + "/sub"));

    // The filter vetoes the log and renames the texts.
    const std::string deep = (_dir / "deep").string();
    EXPECT_TRUE(FileHelper::DirectoryCopy(src, deep, true, [](std::string& name) {
        // The length test comes first because size() - 4 would wrap around for shorter names, and
        // compare would then throw.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) return false;
        // The name arrives by reference, so assigning to it renames the copy. Folders keep their
        // names, as the path sub/deeper below shows.
        name = "copy_" + name;
        return true;
    }));
    EXPECT_TRUE(Files::Exists(deep + "/copy_a.txt"));
    EXPECT_FALSE(Files::Exists(deep + "/copy_skip.log"));
    EXPECT_EQ(Files::ReadAllText(deep + "/sub/deeper/copy_c.txt"), "c");
    std::vector<std::string> copies;
    // The listing stops at one level: copy_c.txt in sub/deeper does not appear.
    FileHelper::ForEachFile(Files::EnumerateFiles(deep + "/sub"), [&](const std::string& f) { copies.push_back(f); });
    FileHelper::ForEachDirectory(
        Files::EnumerateDirectories(deep), [&](const std::string& d) { copies.push_back(d); },
        [](const std::string& d) { return Files::FileName(d) == "sub"; });
    EXPECT_EQ(copies, (std::vector<std::string>{deep + "/sub/copy_b.txt", deep + "/sub"}));

    {
        // A renamed copy stays inside the folder it is copied into.
        LogCapture log;
        const std::string trap = (_dir / "trap").string();
        // One name climbs out of the target, one reaches into a sub-folder and one is the parent
        // folder itself. A new name has to be a plain file name.
        for (const char* name : {"../escaped.txt", "sub/inner.txt", ".."}) {
            EXPECT_FALSE(FileHelper::DirectoryCopy(src, trap, false, [&](std::string& n) {
                n = name;
                return true;
            })) << name;
        }
        EXPECT_FALSE(Files::Exists((_dir / "escaped.txt").string()));
        EXPECT_FALSE(Files::Exists(trap + "/sub/inner.txt"));
        // At least one error per name is expected. The count is a lower bound because src holds
        // two files, each of which may be reported.
        EXPECT_GE(log.Count(LogType::Error), 3);
        EXPECT_FALSE(FileHelper::DirectoryCopy((_dir / "missing").string(), trap));
        EXPECT_TRUE(log.Contains(LogType::Error, "DirectoryCopy: source directory does not exist"));
    }

    // Moving the contents replaces namesakes and leaves the source folder empty.
    const std::string into = (_dir / "into").string();
    // Placed in a folder that src also has, to tell replacing from merging; kept.txt has no
    // namesake and must survive.
    ASSERT_TRUE(FileHelper::WriteTextFile(into + "/sub/old.txt", "old"));
    ASSERT_TRUE(FileHelper::WriteTextFile(into + "/kept.txt", "kept"));
    // This empties src, so it has to come after the copies above that read from it.
    EXPECT_TRUE(FileHelper::SafeMoveDirectoryContents(src, into));
    EXPECT_EQ(Files::ReadAllText(into + "/a.txt"), "a");
    EXPECT_EQ(Files::ReadAllText(into + "/sub/deeper/c.txt"), "c");
    EXPECT_FALSE(Files::Exists(into + "/sub/old.txt")) << "the sub-folder replaced its namesake";
    EXPECT_TRUE(Files::Exists(into + "/kept.txt"));
    EXPECT_TRUE(Files::EnumerateFiles(src).empty());
    EXPECT_TRUE(Files::EnumerateDirectories(src).empty());
    // A missing source counts as success, and the call does not create it.
    EXPECT_TRUE(FileHelper::SafeMoveDirectoryContents((_dir / "missing").string(), into)) << "nothing to move";
    EXPECT_FALSE(Files::DirectoryExists((_dir / "missing").string()));
}

}  // namespace
