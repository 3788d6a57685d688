// Prioritised on/off request sets: the winning request, ties, identities, withdrawals,
// sources destroyed while their request stands, and the setter called only on a change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/screens/boolean_state_requests.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "support/engine_fixture.h"

using platform::LogCapture;
using platform::LogType;
using ERequestField = BooleanStateRequests::ERequestField;
using Context = BooleanStateRequests::Context;

namespace {

// A controlled flag with a record of every setter call.
struct Switch {
    bool state = false;
    std::vector<bool> sets;
    // The setter and getter capture this Switch by pointer, so it must outlive the set. The tests
    // declare the Switch first, which destroys it last. A value put in state before this call
    // decides whether construction finds a difference from the default.
    std::unique_ptr<BooleanStateRequests> MakeSet(bool defaultState,
                                                  ERequestField ids = BooleanStateRequests::DEFAULT_ID_FIELDS) {
        return std::make_unique<BooleanStateRequests>(
            [this](bool s) {
                // The getter below reads this same flag. A setter that recorded the call without
                // writing the flag would leave the set comparing against a stale state at its next
                // refresh.
                state = s;
                sets.push_back(s);
            },
            [this] { return state; }, defaultState, ids);
    }
};

// A set that settles ties for the side it is told to.
class TieBreaker : public BooleanStateRequests {
public:
    // The lambdas refer to the caller's Switch, which has to outlive this object. The base is
    // constructed before _tie, and a virtual call made during that time would not reach the
    // override below; no requests exist yet, so there is no tie to settle.
    TieBreaker(Switch& s, bool tieState)
            : BooleanStateRequests(
                  [&s](bool v) {
                      s.state = v;
                      s.sets.push_back(v);
                  },
                  [&s] { return s.state; }, false),
              _tie(tieState) {}
    // Keeps the priority of each tie put to the override, oldest first, so a test can check at
    // which level the tie was seen.
    std::vector<int> tiePriorities;

protected:
    // Stands in for the default rule: when requests of equal top priority disagree, the returned
    // value becomes the winning state.
    bool ResolveConflict(int priority) override {
        tiePriorities.push_back(priority);
        return _tie;
    }

private:
    bool _tie;
};

// Flattens the requests into tuples that gtest can compare. The set's own iteration order is kept,
// so expected lists also pin the order, and sources are held as text so that a destroyed one can
// still be compared.
std::vector<std::tuple<std::string, int, bool>> Listing(const BooleanStateRequests& set) {
    std::vector<std::tuple<std::string, int, bool>> out;
    set.ForEachStateRequest([&](platform::Object* source, int priority, bool state) {
        out.emplace_back(BooleanStateRequests::SourceText(source), priority, state);
    });
    return out;
}

class BooleanStateRequestsTest : public testsupport::EngineTest {};

TEST_F(BooleanStateRequestsTest, HigherPriorityWinsAndWithdrawalsFallBackInTurn) {
    Switch sw;
    auto set = sw.MakeSet(false);
    Context a("A"), b("B");
    EXPECT_TRUE(sw.sets.empty()) << "the default already holds: no call";

    struct Step {
        bool file;
        Context* source;
        int priority;
        bool state;
        bool expected;
    };
    // The rows share one set and build on each other, so their order matters: a row can only
    // withdraw what an earlier one filed.
    const Step steps[] = {
        {true, &a, 0, true, true},    // A alone wins
        {true, &b, 5, false, false},  // B outranks A
        {false, &b, 5, false, true},  // back to A
        {false, &a, 0, true, false},  // back to the default
    };
    for (const Step& s : steps) {
        set->RequestState(s.file, s.source, s.priority, s.state);
        EXPECT_EQ(sw.state, s.expected) << (s.file ? "filing " : "withdrawing ") << s.source->ToString();
    }
    // Each of the four steps flips the flag. A setter call at construction would show up here as
    // an extra leading false.
    EXPECT_EQ(sw.sets, (std::vector<bool>{true, false, true, false})) << "one call per change";
}

TEST_F(BooleanStateRequestsTest, TiesGoToTheDefaultOrToAnOverride) {
    // Running both defaults rules out a tie that always resolves to one fixed value.
    for (bool defaultState : {false, true}) {
        Switch sw;
        auto set = sw.MakeSet(defaultState);
        Context a("A"), b("B"), low("Low");
        // Asks for the opposite of the default, so falling through to this request on a tie would
        // be visible. With a default of false it asks for true at 1, A and B disagree at 3, and
        // the result must be false.
        set->RequestState(true, &low, 1, !defaultState);
        EXPECT_EQ(sw.state, !defaultState);
        set->RequestState(true, &a, 3, true);
        set->RequestState(true, &b, 3, false);
        EXPECT_EQ(sw.state, defaultState) << "a tie at the top priority ignores the lower request";
    }
    Switch sw;
    TieBreaker set(sw, true);
    Context a("A"), b("B");
    // A alone asks for false, which already holds. Once B asks for true at the same priority, the
    // override's answer of true is what turns the flag on.
    set.RequestState(true, &a, 3, false);
    set.RequestState(true, &b, 3, true);
    EXPECT_TRUE(sw.state);
    EXPECT_EQ(set.tiePriorities.back(), 3);
}

TEST_F(BooleanStateRequestsTest, FilingTheSameRequestAgainKeepsOneAndCallsNothing) {
    Switch sw;
    auto set = sw.MakeSet(false);
    Context a("A");
    set->RequestState(true, &a, 0, true);
    set->RequestState(true, &a, 0, true);
    EXPECT_EQ(sw.sets.size(), 1u);
    EXPECT_EQ(Listing(*set).size(), 1u);
    set->RequestState(true, &a, 2, false);  // same source: updated in place
    // Neither priority nor state is part of the default identity, so A's entry moves from (0,
    // true) to (2, false) instead of gaining a second one.
    EXPECT_EQ(Listing(*set), (std::vector<std::tuple<std::string, int, bool>>{{"A", 2, false}}));
    EXPECT_EQ(sw.sets, (std::vector<bool>{true, false}));
}

TEST_F(BooleanStateRequestsTest, SourceAndPriorityIdentityHoldsOneRequestPerPriority) {
    Switch sw;
    // With both fields in the identity, A at 1 and A at 4 are separate requests, and the third
    // filing matches the first.
    auto set = sw.MakeSet(false, ERequestField::SOURCE | ERequestField::PRIORITY);
    Context a("A");
    set->RequestState(true, &a, 1, true);
    set->RequestState(true, &a, 4, false);
    set->RequestState(true, &a, 1, true);
    EXPECT_EQ(Listing(*set), (std::vector<std::tuple<std::string, int, bool>>{{"A", 1, true}, {"A", 4, false}}));
    // Priority 4 asks for false and outranks priority 1, which asks for true.
    EXPECT_FALSE(sw.state);
    set->RequestState(false, &a, 4, false);
    EXPECT_TRUE(sw.state) << "withdrawing one priority leaves the other";
    EXPECT_EQ(ERequestFieldName(set->_pRequestIdFields()), "SOURCE | PRIORITY");
}

TEST_F(BooleanStateRequestsTest, PriorityOnlyIdentityLetsAnotherSourceTakeOverARequest) {
    Switch sw;
    auto set = sw.MakeSet(false, ERequestField::PRIORITY);
    Context a("A"), b("B");
    set->RequestState(true, &a, 1, true);
    // B matches A's entry by priority alone and replaces its source. Both ask for true, so the
    // state holds and the setter is not called again.
    set->RequestState(true, &b, 1, true);
    EXPECT_EQ(Listing(*set), (std::vector<std::tuple<std::string, int, bool>>{{"B", 1, true}}));
    EXPECT_EQ(sw.sets.size(), 1u);
}

TEST_F(BooleanStateRequestsTest, WithdrawingWhatIsNotThereChangesNothing) {
    Switch sw;
    auto set = sw.MakeSet(false);
    Context a("A"), b("B");
    set->RequestState(true, &a, 0, true);
    // Priority and state equal those of A's request, so the source is the one thing that keeps A's
    // entry from being withdrawn.
    set->RequestState(false, &b, 0, true);
    EXPECT_EQ(sw.sets.size(), 1u);
    EXPECT_EQ(Listing(*set).size(), 1u);
}

TEST_F(BooleanStateRequestsTest, NullSourcesAreRefusedOrWarnedAbout) {
    Switch sw;
    auto set = sw.MakeSet(false);
    LogCapture log;
    set->RequestState(true, nullptr, 0, true);
    EXPECT_TRUE(log.Contains(LogType::Error, "[BooleanStateRequests] Can not add request with null source!"));
    EXPECT_TRUE(Listing(*set).empty());
    // A withdrawal with a null source gets a warning where filing gets an error. Nothing was
    // filed, so the setter stays uncalled.
    set->RequestState(false, nullptr, 0, true);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[BooleanStateRequests] Removing request with null source!"));
    EXPECT_TRUE(sw.sets.empty());
}

TEST_F(BooleanStateRequestsTest, ADestroyedSourceReadsNullAndIsDroppedAtTheNextChange) {
    Switch sw;
    auto set = sw.MakeSet(false);
    Context other("Other");
    platform::SceneObject* screen = platform::SceneObject::Create("Screen");
    set->RequestState(true, screen, 5, true);
    set->RequestState(true, &other, 0, false);
    EXPECT_TRUE(sw.state);
    platform::Destroy(screen);
    Frames(1);
    // Entry 0 is the first request filed. It is still listed after its source has gone, because no
    // request has changed since.
    EXPECT_EQ(std::get<0>(Listing(*set)[0]), "null") << "the handle reads null, it does not dangle";
    // A new object may be placed at the freed address: it must not be taken for the old source.
    platform::SceneObject* newcomer = platform::SceneObject::Create("Newcomer");
    set->RequestState(false, newcomer, 5, true);
    set->RequestState(true, &other, 0, false);  // unchanged, so no refresh yet
    // Raising the priority from 0 to 1 is a real change and triggers the refresh. If the dead
    // request at 5 were still counted, its true would win.
    set->RequestState(true, &other, 1, false);
    EXPECT_FALSE(sw.state) << "the dead source's request is pruned and the other one wins";
    EXPECT_EQ(Listing(*set), (std::vector<std::tuple<std::string, int, bool>>{{"Other", 1, false}}));
}

TEST_F(BooleanStateRequestsTest, DefaultChangesAndClearReapplyOnlyWhenNeeded) {
    Switch sw;
    auto set = sw.MakeSet(false);
    Context a("A");
    set->RequestState(true, &a, 0, true);
    // A's request already holds the state at true, so the new default agrees with it and the
    // setter is left alone.
    set->SetDefaultState(true);
    EXPECT_EQ(sw.sets, (std::vector<bool>{true}));
    set->Clear();
    EXPECT_TRUE(sw.state) << "the new default holds";
    EXPECT_TRUE(Listing(*set).empty());
    // With no requests left the default decides, so changing it calls the setter at once.
    set->SetDefaultState(false);
    EXPECT_EQ(sw.sets, (std::vector<bool>{true, false}));

    // A state changed behind the set's back stays until requests change.
    sw.state = true;
    // This request went with Clear, so nothing changes and the set does not compare the state
    // again.
    set->RequestState(false, &a, 0, true);
    EXPECT_TRUE(sw.state);
    // The wanted state was false before and is false now, yet the setter runs: the comparison is
    // with what the getter reports, not with a remembered value.
    set->RequestState(true, &a, 0, false);
    EXPECT_FALSE(sw.state);
}

TEST_F(BooleanStateRequestsTest, ConstructionAppliesTheDefaultWhenTheStateDiffers) {
    Switch sw;
    // Set before the set is built, so the constructor finds true where the default is false and
    // must correct it.
    sw.state = true;
    auto set = sw.MakeSet(false);
    EXPECT_EQ(sw.sets, (std::vector<bool>{false}));
    EXPECT_EQ(Context().ToString(), "Anon");
    set->ForEachStateRequest({});  // a missing action does nothing
}

}  // namespace
