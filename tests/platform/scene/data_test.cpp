// Scenes, templates and data assets as data: field kinds, references, copies with
// remapped references, member access by name, and refusal of bad files.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/object_builder.h"
#include "platform/scene/reflect.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Loads scenes, templates and data assets written as JSON and checks the objects they turn into,
// or the error they leave behind. The small types at the top list their fields in Describe, and
// those names serve as JSON keys, as arguments of SetField and GetField, and as text in error
// messages. Classes named by a file's "type" are registered through namespace-scope constants,
// which are initialised before the tests run. The file tests write their input with WriteAsset,
// load it through SceneManager, Assets or Resources, and then inspect the live objects or a
// LogCapture.
#define EVOLVE_KIND_MEMBERS(X) X(GOOD, 0) X(BAD, 1)
// Expands the member list above into EKind, with GOOD as 0 and BAD as 1. Files and GetField use
// the member names rather than the numbers, and the WrongEnumName case expects the refusal to
// contain "GOOD, BAD", so renaming or reordering members breaks that case.
EVOLVE_ENUM(EKind, int32_t, EVOLVE_KIND_MEMBERS)

struct Band {
    float from = 0;
    Color color;
    // Band is neither a component nor an asset and needs no registration. Its description is used
    // when Part reads _bands, where an entry is a JSON object with the keys "from" and "color".
    static void Describe(TypeBuilder<Band>& t) { t.Field("from", &Band::from).Field("color", &Band::color); }
};

class Tuning : public DataAsset {
public:
    std::vector<int> thresholds;
    float power = 0;
    // Filled from {"asset": path}, so it points at a template and not at an object placed in a
    // scene. It also counts as a holder when unused assets are unloaded.
    Ref<SceneObject> vehicle;
    static void Describe(TypeBuilder<Tuning>& t) {
        t.Field("thresholds", &Tuning::thresholds).Field("power", &Tuning::power).Field("vehicle", &Tuning::vehicle);
    }
};
// The value is not read; the constant exists for the call in its initialiser, which makes the name
// "Tuning" usable as a file's "type".
[[maybe_unused]] const bool kTuningRegistered = platform::RegisterDataAsset<Tuning>();

// Carries one field of each kind the tests need: enum, number, text, vector, list of structs, and
// references to an object, a component and an asset. The in-class defaults matter, because a file
// may leave fields out and GetField is expected to read "GOOD" on a fresh Part.
class Part : public Component {
public:
    EKind _kind = EKind::GOOD;
    int _count = 0;
    std::string _label;
    Vector3 _offset;
    Quaternion _turn;
    std::vector<Band> _bands;
    Ref<SceneObject> _sibling;  // inside the same tree
    Ref<Part> _partner;         // a component, referenced through its object's id
    Ref<SceneObject> _outside;  // outside the copied tree
    Ref<Tuning> _tuning;        // a data asset file
    bool _flag = false;
    // The strings are the keys accepted in files. The member access test expects ListFields to
    // return 11 entries, so a field added or removed here has to be matched there.
    static void Describe(TypeBuilder<Part>& t) {
        t.Field("_kind", &Part::_kind)
            .Field("_count", &Part::_count)
            .Field("_label", &Part::_label)
            .Field("_offset", &Part::_offset)
            .Field("_turn", &Part::_turn)
            .Field("_bands", &Part::_bands)
            .Field("_sibling", &Part::_sibling)
            .Field("_partner", &Part::_partner)
            .Field("_outside", &Part::_outside)
            .Field("_tuning", &Part::_tuning)
            .Field("_flag", &Part::_flag);
    }
};
[[maybe_unused]] const bool kPartRegistered = platform::RegisterComponent<Part>();

// A base with fields, and a class that adds its own.
class BasePart : public Component {
public:
    int _base = 0;
    static void Describe(TypeBuilder<BasePart>& t) { t.Field("_base", &BasePart::_base); }
};
// Base<BasePart>() pulls the inherited fields into this description. With it a file can set
// "_base" and "_own" side by side on one component; without it "_base" would not be among the
// described fields.
class DerivedPart : public BasePart {
public:
    int _own = 0;
    static void Describe(TypeBuilder<DerivedPart>& t) { t.Base<BasePart>().Field("_own", &DerivedPart::_own); }
};
[[maybe_unused]] const bool kDerivedPartRegistered = platform::RegisterComponent<DerivedPart>();

class Data : public testsupport::EngineTest {};

// Object "a" refers to "b", which comes later in the file, and "b" refers back to "a". References
// can therefore be resolved only once both objects exist, and the test holds for either direction.
TEST_F(Data, SceneFileFillsEveryKindOfFieldAndResolvesReferences) {
    WriteAsset("data/Tuning.json", R"({"type": "Tuning", "thresholds": [0, 10, 25], "power": 2.5,
        "vehicle": {"asset": "templates/Car.json"}})");
    WriteAsset("templates/Car.json", R"({"root": {"name": "Car", "tag": "Vehicle", "layer": 11}})");
    WriteAsset("scenes/S.json", R"({"objects": [
      {"name": "A", "id": "a", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Part", "_kind": "BAD", "_count": 7, "_label": "hi", "_offset": [1, 2],
         "_bands": [{"from": 1, "color": "#FF8000"}, {"from": 2, "color": [0, 1, 0]}],
         "_partner": {"ref": "b"}, "_tuning": {"asset": "data/Tuning.json"}, "_flag": true}]},
      {"name": "B", "id": "b", "components": [{"type": "Part", "_sibling": {"ref": "a"}},
                                              {"type": "DerivedPart", "_base": 4, "_own": 5}]}
    ]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("S"), nullptr);
    // Root objects come back in file order, so roots[0] is "A" and roots[1] is "B". The size is
    // asserted because the next lines index into the list.
    auto roots = SceneManager::GetActiveScene()->rootObjects();
    ASSERT_EQ(roots.size(), 2u);
    Part* a = roots[0]->GetComponent<Part>();
    Part* b = roots[1]->GetComponent<Part>();
    EXPECT_EQ(a->_kind, EKind::BAD);
    EXPECT_EQ(a->_count, 7);
    EXPECT_EQ(a->_label, "hi");
    // The file gives only two numbers, [1, 2], and the missing z stays 0.
    EXPECT_EQ(a->_offset, Vector3(1, 2, 0));
    ASSERT_EQ(a->_bands.size(), 2u);
    // "#FF8000" has 80 hex as its green part, which is 128, hence 128 / 255 or about 0.502. The
    // comparison allows for float rounding.
    EXPECT_NEAR(a->_bands[0].color.g, 128 / 255.0f, 1e-6);
    EXPECT_TRUE(a->_flag);
    // The file names the object "b", yet the field holds that object's Part, since a component
    // reference goes through the id of the object that carries it.
    EXPECT_EQ(a->_partner.get(), b);
    EXPECT_EQ(b->_sibling.get(), roots[0]);
    EXPECT_EQ(roots[0]->transform().position(), Vector3(1, 2, 3));
    // The rotation is given in degrees: 90 about the y axis turns the forward direction onto
    // right.
    EXPECT_EQ(roots[0]->transform().forward(), Vector3::right());
    ASSERT_TRUE(a->_tuning);
    EXPECT_EQ(a->_tuning->thresholds, (std::vector<int>{0, 10, 25}));
    ASSERT_TRUE(a->_tuning->vehicle);
    EXPECT_TRUE(a->_tuning->vehicle->isTemplate());
    EXPECT_EQ(a->_tuning->vehicle->layer(), 11);
    auto* d = roots[1]->GetComponent<DerivedPart>();
    EXPECT_EQ(d->_base, 4);
    EXPECT_EQ(d->_own, 5);
    // The same file is one asset.
    EXPECT_EQ(Assets::Load<Tuning>("data/Tuning.json"), a->_tuning.get());
}

// Root and Child refer to each other, and Root also points at an object outside the tree. The copy
// must point at its own child and its own parts, while the outside reference still leads to the
// one original.
TEST_F(Data, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
    SceneObject* outside = SceneObject::Create("Outside");
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* child = SceneObject::Create("Child");
    child->transform().SetParent(&root->transform());
    child->transform().localPosition({0, 1, 0});
    auto* rootPart = root->AddComponent<Part>();
    auto* childPart = child->AddComponent<Part>();
    rootPart->_sibling = child;
    rootPart->_partner = childPart;
    rootPart->_outside = outside;
    rootPart->_bands = {{3, Color::red()}};
    childPart->_partner = rootPart;
    // Switched off before copying, so that the copy can be checked for taking over the enabled
    // state along with the fields.
    childPart->enabled(false);

    // Moving the root before the copy gives the child a world position of (5, 1, 0), that is (5,
    // 0, 0) plus its local (0, 1, 0). The copy, which has no parent, must show the same two
    // positions.
    root->transform().position({5, 0, 0});
    SceneObject* copy = Instantiate(*root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Root(Clone)");
    Part* copyPart = copy->GetComponent<Part>();
    // Only the root of the copy gets the "(Clone)" suffix; the child is reached by position and
    // keeps its plain name.
    SceneObject* copyChild = &copy->transform().GetChild(0)->sceneObject();
    Part* copyChildPart = copyChild->GetComponent<Part>();
    EXPECT_EQ(copyChild->name(), "Child");
    EXPECT_EQ(copyPart->_sibling.get(), copyChild);
    EXPECT_EQ(copyPart->_partner.get(), copyChildPart);
    EXPECT_EQ(copyChildPart->_partner.get(), copyPart);
    EXPECT_EQ(copyPart->_outside.get(), outside);
    EXPECT_FALSE(copyChildPart->enabled());
    EXPECT_EQ(copyPart->_bands.size(), 1u);
    EXPECT_EQ(copy->transform().position(), Vector3(5, 0, 0));
    EXPECT_EQ(copyChild->transform().position(), Vector3(5, 1, 0));

    // Under a parent the copy keeps the original's local placement.
    SceneObject* holder = SceneObject::Create("Holder");
    // The child's own world position (5, 1, 0) plays no part here. Its local (0, 1, 0) is applied
    // under the holder at (0, 0, 10), which gives (0, 1, 10).
    holder->transform().position({0, 0, 10});
    SceneObject* placed = Instantiate(*child, &holder->transform());
    EXPECT_EQ(placed->transform().localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(placed->transform().position(), Vector3(0, 1, 10));
}

// Setting by name reports failure through the return value and the error text. Both a value of the
// wrong type and an unknown name are refused, and the message for the wrong type must name the
// field.
TEST_F(Data, MemberAccessByNameReadsSetsAndListsFields) {
    auto* p = SceneObject::Create("P")->AddComponent<Part>();
    std::string error;
    EXPECT_TRUE(HasField(*p, "_count"));
    EXPECT_TRUE(SetField(*p, "_count", 12, error)) << error;
    EXPECT_EQ(p->_count, 12);
    EXPECT_EQ(GetField(*p, "_kind"), "GOOD");
    EXPECT_FALSE(SetField(*p, "_count", "twelve", error));
    EXPECT_NE(error.find("_count"), std::string::npos);
    EXPECT_FALSE(SetField(*p, "_nothing", 1, error));
    EXPECT_EQ(ListFields(*p).size(), 11u);
}

// One row of the table of bad files. The members are bare pointers, so whatever text they point to
// must outlive the test run; string literals do, and NestedScene keeps its own texts for this
// reason.
struct BadCase {
    const char* name;
    const char* file;
    const char* text;
    const char* expected;  // fragments, separated by '|', that the one error must contain
    // GoogleTest finds this by argument-dependent lookup and prints the case's short name instead
    // of the raw contents of the struct.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadFiles : public testsupport::EngineTest, public ::testing::WithParamInterface<BadCase> {};

// {"objects": [{"name": "n", "children": [{"name": "n", "children": [...]}]}]}, `levels` deep.
std::string NestedObjects(int levels) {
    std::string text;
    // Opens one object per level and then closes them in a second loop, without recursion. For 2
    // levels the result is an object "n" holding an object "n" whose children list is empty.
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// Hands out a pointer that stays valid after the return because the text lives in a static map,
// whose entries do not move when others are added. A second call with the same depth assigns the
// text anew and can invalidate the earlier pointer, so use one depth per pointer still in use.
const char* NestedScene(int levels) {
    static std::map<int, std::string> texts;
    std::string& text = texts[levels];
    text = R"({"objects": [)" + NestedObjects(levels) + "]}";
    return text.c_str();
}

// Expects exactly one error per file, so a fault must not set off a chain of follow-up messages.
// The capture starts after the file is written and covers only the load.
TEST_P(BadFiles, AreRefusedAsAWholeWithOneErrorNamingFileObjectAndField) {
    const BadCase& c = GetParam();
    WriteAsset(c.file, c.text);
    LogCapture log;
    const std::string file(c.file);
    // The folder decides how the file is loaded. Scenes are loaded by the fixed name "Bad", so a
    // scene row has to use scenes/Bad.json; other rows are loaded by their path.
    if (file.rfind("scenes/", 0) == 0) {
        EXPECT_EQ(SceneManager::LoadSceneImmediate("Bad"), nullptr);
        EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 0);  // nothing half-built
    } else {
        EXPECT_EQ(Assets::Load(c.file), nullptr);
    }
    ASSERT_EQ(log.Count(LogType::Error), 1) << c.name;
    // Takes the last captured entry, so the error must also be the last thing logged by the load.
    const std::string& message = log.Entries().back().message;
    // Splits at '|' and looks for the pieces independently: "Bad.json|not valid JSON" requires
    // both texts, in either order. A fragment therefore cannot contain '|' itself.
    std::stringstream fragments(c.expected);
    for (std::string part; std::getline(fragments, part, '|');)
        EXPECT_NE(message.find(part), std::string::npos) << c.name << ": '" << part << "' not in: " << message;
}

// The closing lambda turns a row's name into part of the test's name, so names must be unique and
// made of letters, digits or underscores. Nested objects are reported by their path from the root,
// as in 'O/K' for the child K of O.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadCase{"NotJson", "scenes/Bad.json", R"({"objects": [)", "Bad.json|not valid JSON"},
        BadCase{"UnknownType", "scenes/Bad.json", R"({"objects": [{"name": "O", "components": [{"type": "Nope"}]}]})",
                "scenes/Bad.json|object 'O'|unknown component type 'Nope'"},
        BadCase{
            "UnknownField", "scenes/Bad.json",
            R"({"objects": [{"name": "O", "children": [{"name": "K", "components": [{"type": "Part", "_nope": 1}]}]}]})",
            "scenes/Bad.json|object 'O/K'|component 'Part'|field '_nope'"},
        BadCase{"WrongValueType", "scenes/Bad.json",
                R"({"objects": [{"name": "O", "components": [{"type": "Part", "_count": "seven"}]}]})",
                "object 'O'|field '_count'|expected a whole number"},
        BadCase{"WrongEnumName", "scenes/Bad.json",
                R"({"objects": [{"name": "O", "components": [{"type": "Part", "_kind": "UGLY"}]}]})",
                "field '_kind'|UGLY|GOOD, BAD"},
        BadCase{"DanglingReference", "scenes/Bad.json",
                R"({"objects": [{"name": "O", "components": [{"type": "Part", "_sibling": {"ref": "ghost"}}]},
                                {"name": "P"}]})",
                "object 'O'|field '_sibling'|ghost"},
        BadCase{"MissingTemplate", "scenes/Bad.json", R"({"objects": [{"template": "templates/None.json"}]})",
                "scenes/Bad.json|templates/None.json"},
        BadCase{"EscapingAssetPath", "scenes/Bad.json",
                R"({"objects": [{"name": "O", "components": [{"type": "Part", "_tuning": {"asset": "../x.json"}}]}]})",
                "field '_tuning'|not a path inside the assets folder"},
        BadCase{"DataAssetBadField", "data/T.json", R"({"type": "Tuning", "power": [1]})",
                "data/T.json|field 'power'|expected a number"},
        BadCase{"NestedFiveThousandDeep", "scenes/Bad.json", NestedScene(5000),
                "scenes/Bad.json|object 'n/n/n/|nested deeper than 256 levels"},
        BadCase{"NestedTwentyThousandDeep", "scenes/Bad.json", NestedScene(20000),
                "scenes/Bad.json|nested deeper than 256 levels"},
        BadCase{"SelfReferringTemplate", "templates/Loop.json",
                R"({"root": {"name": "L", "children": [{"template": "templates/Loop.json"}]}})",
                "templates/Loop.json|refers to itself"}),
    [](const ::testing::TestParamInfo<BadCase>& instance) { return std::string(instance.param.name); });

// The limit counts the levels a template brings along; a tree right at it loads.
TEST_F(Data, NestingUpToTheLimitLoadsAndTemplatesCountTowardsIt) {
    // A scene exactly at the limit, which must load; the rows with 5000 and 20000 levels cover
    // depths far beyond it.
    WriteAsset("scenes/Deepest.json", NestedScene(ObjectBuilder::kMaxDepth));
    Scene* scene = SceneManager::LoadSceneImmediate("Deepest");
    ASSERT_NE(scene, nullptr);
    int levels = 0;
    // Follows first children down from the root and counts the root too, so the count equals the
    // number of nested objects.
    for (Transform* t = &scene->rootObjects()[0]->transform(); t; t = t->childCount() ? t->GetChild(0) : nullptr)
        ++levels;
    EXPECT_EQ(levels, ObjectBuilder::kMaxDepth);

    // The template brings 200 levels. Under "a" and "b" that makes 202, which is within the limit.
    WriteAsset("templates/Tall.json", R"({"root": )" + NestedObjects(200) + "}");
    WriteAsset("scenes/Holder.json", R"({"objects": [{"name": "a", "children": [{"name": "b", "children": [)"
                                     R"({"template": "templates/Tall.json"}]}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Holder"), nullptr);
    // Wraps the same template in 60 objects: 60 + 200 = 260 levels, more than 256. Neither part is
    // too deep alone, so the refusal shows that they are added up, and the error must name both
    // files.
    std::string deep = R"({"objects": [)";
    for (int i = 0; i < 60; ++i) deep += R"({"name": "h", "children": [)";
    deep += R"({"template": "templates/Tall.json"})";
    for (int i = 0; i < 60; ++i) deep += "]}";
    WriteAsset("scenes/TooDeep.json", deep + "]}");
    LogCapture log;
    EXPECT_EQ(SceneManager::LoadSceneImmediate("TooDeep"), nullptr);
    ASSERT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "scenes/TooDeep.json"));
    EXPECT_TRUE(log.Contains(LogType::Error, "templates/Tall.json"));
    EXPECT_TRUE(log.Contains(LogType::Error, "deeper than 256 levels"));
}

// Loading the same scene again reads the kept text; a file that changed since is read anew,
// and a file damaged since is refused rather than loaded from what was kept.
TEST_F(Data, AReloadedSceneIsReadAgainOnlyWhenItsFileChanged) {
    auto names = [] {
        std::vector<std::string> out;
        for (SceneObject* r : SceneManager::GetActiveScene()->rootObjects()) out.push_back(r->name());
        return out;
    };
    WriteAsset("scenes/Level.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Level"), nullptr);
    ASSERT_NE(SceneManager::LoadSceneImmediate("Level"), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));

    // The same size, other names: the size alone does not decide.
    WriteAsset("scenes/Level.json", R"({"objects": [{"name": "C"}, {"name": "D"}]})");
    // This load is deferred, unlike LoadSceneImmediate, so a frame has to run before the new names
    // can be seen.
    SceneManager::LoadScene("Level");
    Frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "D"}));

    // Cut off after the comma, so the text is no longer valid JSON.
    WriteAsset("scenes/Level.json", R"({"objects": [{"name": "C"}, )");
    LogCapture log;
    EXPECT_EQ(SceneManager::LoadSceneImmediate("Level"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "not valid JSON"));
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "D"}));  // the loaded scene stays

    // A refused load must not stick: once the file is whole again, the same scene name loads its
    // new contents.
    WriteAsset("scenes/Level.json", R"({"objects": [{"name": "E"}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Level"), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"E"}));
}

TEST_F(Data, ResourcesLoadByNameAndMissingOnesAreNull) {
    WriteAsset("resources/BuildInfo.txt", "1.2.3");
    WriteAsset("resources/Tuning.json", R"({"type": "Tuning", "power": 1})");
    auto* text = Resources::Load<TextAsset>("BuildInfo");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "1.2.3");
    EXPECT_NE(Resources::Load<Tuning>("Tuning"), nullptr);
    LogCapture log;
    EXPECT_EQ(Resources::Load("Nothing"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(Data, UnloadingUnusedAssetsKeepsWhatIsHeldAndFreesChainsOfUnheldOnes) {
    // A data asset naming a template; a template whose component points into itself; a
    // template pointed at from outside only through one of its children.
    WriteAsset("templates/Vehicle.json", R"({"root": {"name": "Vehicle"}})");
    WriteAsset("data/Tuning.json", R"({"type": "Tuning", "vehicle": {"asset": "templates/Vehicle.json"}})");
    WriteAsset("templates/Self.json", R"({"root": {"name": "Self", "id": "me",
        "components": [{"type": "Part", "_sibling": {"ref": "me"}}]}})");
    WriteAsset("templates/Child.json", R"({"root": {"name": "Outer", "children": [{"name": "Inner"}]}})");
    // The returned pointers are only checked for null and not kept in a Ref, so nothing in the
    // test holds these assets. Loading the data asset also brings in the vehicle template it
    // names.
    ASSERT_NE(Assets::Load("data/Tuning.json"), nullptr);
    ASSERT_NE(Assets::Load("templates/Self.json"), nullptr);
    auto* outer = Assets::Load<SceneObject>("templates/Child.json");
    ASSERT_NE(outer, nullptr);
    // The Ref to the child is what holds the whole template; outer is a plain pointer and does not
    // count as a holder. The four loaded assets are Tuning, Vehicle, Self and Child.
    Ref<SceneObject> inner(&outer->transform().GetChild(0)->sceneObject());
    ASSERT_EQ(Assets::LoadedCount(), 4u);

    std::size_t freed = 0;
    auto op = Assets::UnloadUnusedAssets(&freed);
    EXPECT_TRUE(op->isDone());
    // The data asset went, and with it the only holder of the vehicle template.
    EXPECT_EQ(freed, 2u);
    EXPECT_EQ(Assets::LoadedCount(), 2u);
    EXPECT_TRUE(inner);

    // With the last Ref gone the Child template can be freed. The count is per call, so it reads 1
    // here and not 3.
    inner.Reset();
    Assets::UnloadUnusedAssets(&freed);
    EXPECT_EQ(freed, 1u);
    // Held by itself only: kept, which errs on the safe side.
    EXPECT_EQ(Assets::LoadedCount(), 1u);
}

}  // namespace
