/*
 * Checks the file services mostly against the real disk: tests that write files work in their own
 * TempDir, while the path tests pass plain strings. Reads report failure as an empty optional,
 * writes and copies as a bool, so setup steps use ASSERT_TRUE to stop a test before later checks
 * can mislead. The persistent and assets folders are process-wide settings, like the environment,
 * so the test that changes them puts the defaults back before it ends.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/files.h"
#include "temp_dir.h"

using platform::Files;
using platform::LogCapture;
using platform::LogType;
using services_test::TempDir;

namespace {

// Returns the bare names of all entries, folders included, so a stray temporary file shows up
// whatever it is called. The iterator's order is unspecified, so whole-vector comparison suits
// these callers because they expect a single entry.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

}  // namespace

TEST(Files, AtomicWriteReplacesContentAndLeavesNoTempFile) {
    TempDir dir;
    const std::string path = dir / "save.txt";
    ASSERT_TRUE(Files::WriteAllTextAtomic(path, "first version, rather long"));
    // Shorter than the first text, so bytes left over from writing in place would show up in the
    // read below.
    ASSERT_TRUE(Files::WriteAllTextAtomic(path, "second"));
    EXPECT_EQ(Files::ReadAllText(path), "second");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"save.txt"});

    // Zero bytes would cut the content short if it were handled as a C string.
    const std::vector<std::uint8_t> bytes{0, 1, 0xff, 0, 'x'};
    ASSERT_TRUE(Files::WriteAllBytesAtomic(path, bytes));
    EXPECT_EQ(Files::ReadAllBytes(path), bytes);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"save.txt"});

    // A folder that does not exist: refused with an error, nothing left behind.
    LogCapture log;
    // The write does not create the missing parent; a caller that wants a new folder makes it
    // first with CreateDirectory.
    EXPECT_FALSE(Files::WriteAllTextAtomic(dir / "missing/save.txt", "x"));
    EXPECT_TRUE(log.Contains(LogType::Error, "missing/"));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"save.txt"});
}

TEST(Files, SafeJoinKeepsPathsInsideTheFolder) {
    struct Case {
        std::string untrusted;
        std::optional<std::string> joined;  // relative to the folder
    };
    // Dot segments are resolved before the check: "a/../b" steps back out to "b", while
    // "a/../../x" climbs above the folder and is refused. Names that merely contain dots, such as
    // "..x", are ordinary. Results that would be the folder itself ("", ".", "a/..") are refused
    // too. The last entry passes a length because a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"a/b.txt", "a/b.txt"},
        {"a/./b", "a/b"},
        {"a//b", "a/b"},
        {"a/../b", "b"},
        {"..x/y..", "..x/y.."},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"a/..", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::optional<std::string> joined = Files::SafeJoin("/data/bundles", c.untrusted);
        if (c.joined) {
            // An empty optional never equals a string, so an unexpected refusal fails here too.
            EXPECT_EQ(joined, "/data/bundles/" + *c.joined) << "'" << c.untrusted << "'";
            EXPECT_EQ(log.Count(LogType::Error), 0) << "'" << c.untrusted << "'";
        } else {
            EXPECT_EQ(joined, std::nullopt) << "'" << c.untrusted << "'";
            EXPECT_EQ(log.Count(LogType::Error), 1) << "'" << c.untrusted << "'";
        }
    }
}

TEST(Files, FoldersComeFromOverridesOrTheEnvironmentAndAreCreated) {
    TempDir dir;
    // The pointer refers to the environment itself, which setenv may change, so the value is
    // copied. Later the pointer just tells whether the variable was set at all.
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";

    Files::SetPersistentDataPath(dir / "run/data");
    EXPECT_EQ(Files::PersistentDataPath(), dir / "run/data");
    EXPECT_TRUE(Files::DirectoryExists(dir / "run/data"));

    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    // An empty path drops the override, and the folder then comes from XDG_DATA_HOME with "evolve"
    // appended.
    Files::SetPersistentDataPath("");
    EXPECT_EQ(Files::PersistentDataPath(), dir / "evolve");
    EXPECT_TRUE(Files::DirectoryExists(dir / "evolve"));

    if (oldXdg) {
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    // Repeated once the environment is restored, so later tests do not keep a folder inside this
    // TempDir.
    Files::SetPersistentDataPath("");

    Files::SetAssetsPath(dir.Path());
    EXPECT_EQ(Files::AssetsPath(), dir.Path());
    Files::SetAssetsPath("");
    // Beside the program, never the tree it was built from.
    const std::string assets = Files::AssetsPath();
    // On Linux this link names the running binary, so the expected folder does not depend on the
    // working directory.
    EXPECT_EQ(assets, (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets").string());
}

TEST(Files, ReadEnumerateCopyMoveDelete) {
    TempDir dir;
    EXPECT_EQ(Files::ReadAllText(dir / "none"), std::nullopt);
    EXPECT_EQ(Files::ReadAllBytes(dir / "none"), std::nullopt);
    EXPECT_EQ(Files::ReadFirstLine(dir / "none"), std::nullopt);
    EXPECT_EQ(Files::ReadAllText(dir.Path()), std::nullopt);  // a folder is not a file
    EXPECT_FALSE(Files::Exists(dir.Path()));
    EXPECT_TRUE(Files::DirectoryExists(dir.Path()));

    // Mixed line ends, a blank line and no final newline: "\r\n" is removed whole, the blank line
    // stays as "", and "four" still counts.
    ASSERT_TRUE(Files::WriteAllTextAtomic(dir / "lines.txt", "one\r\ntwo\n\nfour"));
    EXPECT_EQ(Files::ReadFirstLine(dir / "lines.txt"), "one");
    EXPECT_EQ(Files::ReadAllLines(dir / "lines.txt"), (std::vector<std::string>{"one", "two", "", "four"}));
    ASSERT_TRUE(Files::WriteAllLinesAtomic(dir / "b.json", {"x", "y"}));
    EXPECT_EQ(Files::ReadAllText(dir / "b.json"), "x\ny\n");

    ASSERT_TRUE(Files::CreateDirectory(dir / "sub/deeper"));
    ASSERT_TRUE(Files::CopyFile(dir / "b.json", dir / "sub/a.json"));
    ASSERT_TRUE(Files::CopyFile(dir / "lines.txt", dir / "sub/a.json"));  // replaces
    EXPECT_EQ(Files::ReadFirstLine(dir / "sub/a.json"), "one");
    // Sub-folders are not searched, so sub/a.json is absent. The order is not that of writing:
    // lines.txt was written first but comes second.
    EXPECT_EQ(Files::EnumerateFiles(dir.Path()), (std::vector<std::string>{dir / "b.json", dir / "lines.txt"}));
    EXPECT_EQ(Files::EnumerateFiles(dir.Path(), ".json"), std::vector<std::string>{dir / "b.json"});
    EXPECT_EQ(Files::EnumerateDirectories(dir.Path()), std::vector<std::string>{dir / "sub"});
    EXPECT_TRUE(Files::EnumerateFiles(dir / "none").empty());

    ASSERT_TRUE(Files::Move(dir / "sub", dir / "moved"));
    EXPECT_TRUE(Files::Exists(dir / "moved/a.json"));
    EXPECT_TRUE(Files::Delete(dir / "moved/a.json"));
    EXPECT_TRUE(Files::Delete(dir / "moved/a.json"));  // already gone is fine
    // The folder still holds "deeper", so the deletion has to be recursive.
    EXPECT_TRUE(Files::DeleteDirectory(dir / "moved"));
    EXPECT_FALSE(Files::DirectoryExists(dir / "moved"));

    {
        LogCapture log;
        EXPECT_FALSE(Files::CopyFile(dir / "none", dir / "copy"));
        EXPECT_FALSE(Files::Move(dir / "none", dir / "moved"));
        EXPECT_EQ(log.Count(LogType::Error), 2);
    }
}

TEST(Files, CombineAndSplitPaths) {
    EXPECT_EQ(Files::Combine("a", "b"), "a/b");
    EXPECT_EQ(Files::Combine("a/", "b"), "a/b");
    // An absolute second part replaces the first, so Combine does not confine a path to a folder;
    // SafeJoin does that.
    EXPECT_EQ(Files::Combine("a", "/abs"), "/abs");
    EXPECT_EQ(Files::Combine("", "b"), "b");
    EXPECT_EQ(Files::Combine("a", ""), "a");
    EXPECT_EQ(Files::Combine("a", "b", "c.txt"), "a/b/c.txt");
    EXPECT_EQ(Files::ParentDirectory("/x/y/z.txt"), "/x/y");
    // A trailing slash is ignored here, whereas std::filesystem's parent_path would give "/x/y".
    EXPECT_EQ(Files::ParentDirectory("/x/y/"), "/x");
    EXPECT_EQ(Files::ParentDirectory("/z"), "/");
    EXPECT_EQ(Files::ParentDirectory("z"), "");
    EXPECT_EQ(Files::FileName("/x/y/z.txt"), "z.txt");
}
