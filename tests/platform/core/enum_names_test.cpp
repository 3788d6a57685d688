// Enumerations declared with their names: the members' values, the names written and the
// extra names read.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/enum_names.h"

namespace {

// A member without a value takes the one before it plus one. NULL_ has its underscore because NULL
// is a standard macro and can't be used as a member name.
#define EVOLVE_SIGNAL_MEMBERS(X) X(NULL_, 0) X(GREEN, 3) X(AMBER) X(RED, -1)
// The trailing pair is a second name for RED that is accepted when reading.
EVOLVE_ENUM(Signal, std::int16_t, EVOLVE_SIGNAL_MEMBERS, {"STOP", Signal::RED})

struct Crossing {
#define EVOLVE_CROSSING_SIDE_MEMBERS(X) X(Near) X(Far)
    EVOLVE_MEMBER_ENUM(Side, int, EVOLVE_CROSSING_SIDE_MEMBERS)
};

}  // namespace

using platform::EnumFromName;
using platform::EnumName;

TEST(EnumNames, MembersKeepTheirValuesAndUnderlyingType) {
    static_assert(std::is_same_v<std::underlying_type_t<Signal>, std::int16_t>);
    EXPECT_EQ(static_cast<int>(Signal::NULL_), 0);
    EXPECT_EQ(static_cast<int>(Signal::GREEN), 3);
    EXPECT_EQ(static_cast<int>(Signal::AMBER), 4);  // follows the member before it
    EXPECT_EQ(static_cast<int>(Signal::RED), -1);
    EXPECT_EQ(static_cast<int>(Crossing::Side::Far), 1);
}

TEST(EnumNames, NamesFollowTheMembersAndDropATrailingUnderscore) {
    const auto& entries = EnumEntries(Signal{});
    // Four members in the order declared, then the one extra name. The assertion is fatal because
    // the loop below indexes `expected` by the number of entries.
    ASSERT_EQ(entries.size(), 5u);
    const char* expected[] = {"NULL", "GREEN", "AMBER", "RED", "STOP"};
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, expected[i]) << i;
    EXPECT_EQ(EnumName(Signal::NULL_), "NULL");
    EXPECT_EQ(EnumName(Signal::AMBER), "AMBER");
    // A value that no member has is written as its number.
    EXPECT_EQ(EnumName(static_cast<Signal>(9)), "9");
}

TEST(EnumNames, ExtraNamesAreReadButTheMembersOwnNameIsWritten) {
    Signal read = Signal::GREEN;
    EXPECT_TRUE(EnumFromName("STOP", read));
    EXPECT_EQ(read, Signal::RED);
    EXPECT_EQ(EnumName(read), "RED");
    EXPECT_TRUE(EnumFromName("NULL", read));
    EXPECT_EQ(read, Signal::NULL_);
    // Neither the member's spelling in code nor another letter case is accepted, and a failed read
    // leaves the variable as it was.
    EXPECT_FALSE(EnumFromName("NULL_", read));
    EXPECT_FALSE(EnumFromName("green", read));
    EXPECT_EQ(read, Signal::NULL_);
}

TEST(EnumNames, ANestedEnumerationsNamesAreFoundThroughItsClass) {
    EXPECT_EQ(EnumName(Crossing::Side::Far), "Far");
    // Starts at the other member, so a read that changed nothing would be noticed.
    Crossing::Side side = Crossing::Side::Far;
    EXPECT_TRUE(EnumFromName("Near", side));
    EXPECT_EQ(side, Crossing::Side::Near);
}
