/*
 * Checks that messages reach listeners in the order logged, with their level, and that a removed
 * listener hears no more.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"

using platform::Log;
using platform::LogCapture;
using platform::LogType;

TEST(Log, ListenersSeeEveryLevelInOrderAndStopAfterRemoval) {
    LogCapture capture;
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_EQ(capture.Entries()[0].type, LogType::Log);
    EXPECT_EQ(capture.Entries()[1].type, LogType::Warning);
    EXPECT_EQ(capture.Entries()[2].message, "three");
    EXPECT_TRUE(capture.Contains(LogType::Error, "thr"));
    EXPECT_FALSE(capture.Contains(LogType::Warning, "three"));

    int seen = 0;
    // The token identifies the listener for removal. Only "x" is logged while it is registered, so
    // the count ends at 1.
    int token = Log::AddListener([&](LogType, std::string_view, std::string_view) { ++seen; });
    Log::Info("x");
    Log::RemoveListener(token);
    Log::RemoveListener(token);  // removing twice is harmless
    Log::Info("y");
    EXPECT_EQ(seen, 1);
}
