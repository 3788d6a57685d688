// The runner as a player's session meets it: killed at any moment, or told to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/preference_store.h"

namespace {

// One `evolve` process with its standard output read line by line.
class Runner {
public:
    Runner(const std::string& dataDir, int runs) {
        int fds[2];
        if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            const std::string runsText = std::to_string(runs);
            ::execl(EVOLVE_RUNNER, EVOLVE_RUNNER, "--headless", "--autoplay", "--runs", runsText.c_str(), "--fixed-dt",
                    "0.0166667", "--seed", "1", "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = ::fdopen(fds[0], "r");
    }
    ~Runner() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            Wait();
        }
        if (_out) std::fclose(_out);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // The next line (without its end), or false at the end of the output.
    bool ReadLine(std::string& line) {
        line.clear();
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, _out)) {
            line += buffer;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                _lines.push_back(line);
                return true;
            }
        }
        if (!line.empty()) _lines.push_back(line);
        return !line.empty();
    }
    // Reads until a line contains `fragment`; false if the output ends first.
    bool ReadUntil(const std::string& fragment, int times = 1) {
        std::string line;
        int seen = 0;
        while (ReadLine(line)) {
            if (line.find(fragment) != std::string::npos && ++seen == times) return true;
        }
        return false;
    }
    void Signal(int number) { ::kill(_pid, number); }
    // Waits for the process and reads what it printed until then.
    int Wait() {
        int status = 0;
        if (_pid > 0) ::waitpid(_pid, &status, 0);
        _pid = -1;
        std::string line;
        while (ReadLine(line)) {}
        return status;
    }
    const std::vector<std::string>& Lines() const { return _lines; }

    // Wins whose result line is followed by a line of a later frame: their level was
    // committed at the end of the frame they were won in.
    int CommittedWins() const {
        int wins = 0;
        for (std::size_t i = 0; i + 1 < _lines.size(); ++i)
            if (_lines[i].find("result=win") != std::string::npos) ++wins;
        return wins;
    }

private:
    pid_t _pid = -1;
    FILE* _out = nullptr;
    std::vector<std::string> _lines;
};

std::string FreshDataDir(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("evolve-runner-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    return dir.string();
}

int SavedLevelIndex(const std::string& dataDir) {
    platform::LogCapture log;
    platform::PreferenceStore store(dataDir + "/prefs.sqlite");
    EXPECT_EQ(log.Count(platform::LogType::Error), 0) << "the store did not open cleanly";
    return store.GetInt("level", 0);
}

}  // namespace

// The session is killed at a table of moments; the restart finds every level won in a
// frame that had ended, read through the real store.
TEST(RunnerClose, AKilledSessionKeepsTheLevelsWonBeforeIt) {
    struct KillPoint {
        const char* name;
        const char* afterLine;
        int times;
    };
    const KillPoint points[] = {
        {"mid first run", "state=FOLLOW_PLAYER", 1},
        {"just after the first win", "result=win", 1},
        {"on the ramp of the third run", "state=RAMP", 3},
        {"just after the fourth win", "result=win", 4},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        const std::string data = FreshDataDir("kill");
        Runner runner(data, 20);
        ASSERT_TRUE(runner.ReadUntil(point.afterLine, point.times));
        runner.Signal(SIGKILL);
        const int status = runner.Wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the session ended by itself";
        const int committed = runner.CommittedWins();
        int printed = 0;
        for (const std::string& line : runner.Lines()) printed += line.find("result=win") != std::string::npos;
        // The frame of the last printed win may have died before its commit.
        const int level = SavedLevelIndex(data);
        EXPECT_GE(level, committed);
        EXPECT_LE(level, printed);
        std::filesystem::remove_all(data);
    }
}

// SIGTERM and SIGINT close the session in order: the close event saves, and the summary
// line says what was saved.
TEST(RunnerClose, AStopSignalSavesAndPrintsTheSummary) {
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        const std::string data = FreshDataDir("stop");
        Runner runner(data, 20);
        ASSERT_TRUE(runner.ReadUntil("state=FRONT_END", 3));  // two runs finished
        runner.Signal(number);
        const int status = runner.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of closing";
        EXPECT_EQ(WEXITSTATUS(status), 128 + number);
        ASSERT_FALSE(runner.Lines().empty());
        const std::string& summary = runner.Lines().back();
        EXPECT_EQ(summary.rfind("runs=", 0), 0u) << summary;
        int wins = 0;
        for (const std::string& line : runner.Lines()) wins += line.find("result=win") != std::string::npos;
        const int level = SavedLevelIndex(data);
        EXPECT_EQ(level, wins);
        EXPECT_NE(summary.find(" level=" + std::to_string(level + 1) + " "), std::string::npos) << summary;
        std::filesystem::remove_all(data);
    }
}
