/*
 * Takes the analytics log through a start, two events, a stop and a restart in a temporary folder,
 * reading the file back as JSON to check what was written. The persistent data path decides where
 * the log lands and is shared by the whole process, so it is set before the first start and
 * cleared at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "platform/services/files.h"
#include "platform/services/json.h"
#include "temp_dir.h"

using platform::Analytics;
using platform::Files;
using platform::OrderedJson;
using services_test::TempDir;

namespace {

// A line that fails to parse is reported yet still appended, so the returned size stays the number
// of lines.
std::vector<OrderedJson> ReadEvents(const std::string& path) {
    std::vector<OrderedJson> events;
    for (const std::string& line : Files::ReadAllLines(path).value_or(std::vector<std::string>{})) {
        OrderedJson event;
        std::string error;
        EXPECT_TRUE(platform::ParseJson(line, event, &error)) << line << ": " << error;
        events.push_back(event);
    }
    return events;
}

}  // namespace

TEST(Analytics, InitialisesOnceAndWritesOneJsonObjectALine) {
    TempDir dir;
    Files::SetPersistentDataPath(dir.Path());
    Analytics::Shutdown();  // whatever ran before in this process

    Analytics::Initialise();
    Analytics::Initialise();
    EXPECT_TRUE(Analytics::IsInitialised());
    Analytics::LogEvent("level_won", OrderedJson{{"level", 3}, {"note", "line\nbreak \"quoted\""}});
    Analytics::LogEvent("no_fields");
    EXPECT_EQ(Analytics::LogPath(), dir / "analytics.jsonl");

    const std::vector<OrderedJson> events = ReadEvents(dir / "analytics.jsonl");
    // One start event plus two logged ones: the second Initialise adds nothing.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event"], "initialised");
    EXPECT_EQ(events[1]["event"], "level_won");
    EXPECT_EQ(events[1]["fields"]["level"], 3);
    EXPECT_EQ(events[1]["fields"]["note"], "line\nbreak \"quoted\"");
    EXPECT_EQ(events[2]["fields"], OrderedJson::object());
    const std::string time = events[1]["time"];
    EXPECT_EQ(time.size(), 24u) << time;  // 2024-01-02T03:04:05.123Z
    EXPECT_EQ(time.back(), 'Z');

    // A new session logs again.
    Analytics::Shutdown();
    Analytics::Initialise();
    // The restart appends its own start event to the three lines already there, 3 + 1 = 4.
    EXPECT_EQ(ReadEvents(dir / "analytics.jsonl").size(), 4u);

    Analytics::Shutdown();
    Files::SetPersistentDataPath("");
}
