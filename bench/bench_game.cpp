// The whole game without rendering: the shipped game started from its "Main" scene on
// level 1, played by the built-in player with 1/60 s frames. One frame is the game's logic
// and physics (track objects, player, vehicle, cameras, routines, tweens), its screens (the
// HUD updating, "+1" labels floating, screen tweens) plus the player's own reading of the
// track and its taps on the buttons.
//   BM_GameFrame_FollowPath  frames while the vehicle runs along the track: time, and heap
//                            allocations per frame between pickups, and in the frames of
//                            events (a pickup taken, a new vehicle model, a wall broken)
//   BM_GameFrame_WholeRun    frames of whole runs, front end to result and replay: the
//                            median and 99th percentile frame time
//   BM_GameFrame_WallBreak   the same whole runs, reporting the frames in which a wall
//                            breaks (time and heap allocations), the frame after (where the
//                            fragments first meet the world) and the frames of the fragments'
//                            flight (the 2.5 s after a break), and what the slowest 1% of
//                            all frames were (breaks, the frames after, flight, changes of
//                            the game's state, the rest)
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/support/game_session.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/time/internet_time.h"
#include "game/destructable.h"
#include "game/game_controller.h"
#include "game/player.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/services/preference_store.h"

using namespace platform;

namespace {

using bench::GameSession;
using bench::kFrame;

double Percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(values.size() - 1, i)];
}

void BM_GameFrame_FollowPath(benchmark::State& state) {
    GameSession session;
    if (!session.loaded() || !session.RunAlongTrack(2.0)) {
        state.SkipWithError("the Game scene did not load or the run did not start");
        return;
    }
    std::uint64_t plainAllocs = 0, eventAllocs = 0;
    std::int64_t plainFrames = 0, eventFrames = 0;
    std::int64_t events = 0;
    int settling = 0;
    const ListenerToken pickup = Player::_OnAddOrRemovePoint.Add([&events] { ++events; });
    const ListenerToken wall = Destructable::_OnDestruction.Add([&events] { ++events; });
    for (auto _ : state) {
        if (!GameSession::InState(EGameState::FOLLOW_PLAYER)) {
            // The ramp is reached: start again (not measured).
            state.PauseTiming();
            session.Replay();
            session.RunAlongTrack(2.0);
            state.ResumeTiming();
        }
        const std::int64_t eventsBefore = events;
        const Player* player = GameController::_pInstance() ? GameController::_pInstance()->_pPlayer() : nullptr;
        const Vehicle* vehicleBefore = player ? player->_pVehicle() : nullptr;
        const std::uint64_t before = AllocStats::Count();
        session.Frame();
        const std::uint64_t made = AllocStats::Count() - before;
        // The new model of an evolve arrives half a second after its pickup, and finishes
        // setting itself up in its first frames.
        if (player && GameController::_pInstance() && player->_pVehicle() != vehicleBefore) settling = 3;
        const bool event = events != eventsBefore || settling > 0;
        if (settling > 0) --settling;
        if (event) {
            eventAllocs += made;
            ++eventFrames;
        } else {
            plainAllocs += made;
            ++plainFrames;
        }
    }
    Player::_OnAddOrRemovePoint.Remove(pickup);
    Destructable::_OnDestruction.Remove(wall);
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
    state.counters["allocs_per_frame"] =
        plainFrames ? static_cast<double>(plainAllocs) / static_cast<double>(plainFrames) : 0;
    state.counters["allocs_per_event_frame"] =
        eventFrames ? static_cast<double>(eventAllocs) / static_cast<double>(eventFrames) : 0;
    state.counters["event_frames"] = static_cast<double>(eventFrames);
}
BENCHMARK(BM_GameFrame_FollowPath)->Unit(benchmark::kMicrosecond);

void BM_GameFrame_WholeRun(benchmark::State& state) {
    GameSession session;
    if (!session.loaded()) {
        state.SkipWithError("the Game scene did not load");
        return;
    }
    std::vector<double> ms;
    ms.reserve(1 << 20);
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t before = AllocStats::Count();
        session.Frame();
        allocs += AllocStats::Count() - before;
        if (ms.size() < ms.capacity())
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double frames = static_cast<double>(ms.size());
    state.counters["frame_ms_p50"] = Percentile(ms, 0.5);
    state.counters["frame_ms_p99"] = Percentile(ms, 0.99);
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocs) / frames : 0;
    state.counters["runs"] = session.autoplay().runsFinished();
}
// About five runs of level 1 and the levels after it.
BENCHMARK(BM_GameFrame_WholeRun)->Unit(benchmark::kMicrosecond)->Iterations(10000);

void BM_GameFrame_WallBreak(benchmark::State& state) {
    GameSession session;
    if (!session.loaded()) {
        state.SkipWithError("the Game scene did not load");
        return;
    }
    int breaks = 0;
    const ListenerToken wall = Destructable::_OnDestruction.Add([&breaks] { ++breaks; });
    std::vector<double> breakMs, afterMs, flightMs;
    breakMs.reserve(1024);
    afterMs.reserve(1024);
    flightMs.reserve(1 << 16);
    std::uint64_t breakAllocs = 0, afterAllocs = 0, breakAllocsMax = 0, flightAllocs = 0;
    int sinceBreak = 1 << 30;  // frames since the last break
    constexpr int kFlightFrames = 150;
    // Every frame's time and what it was, for what the slowest 1% are.
    enum Kind : std::uint8_t { kBreak, kAfter, kFlight, kStateChange, kOther, kKinds };
    struct Timed {
        double ms;
        Kind kind;
    };
    std::vector<Timed> frames;
    frames.reserve(1 << 16);
    for (auto _ : state) {
        const int breaksBefore = breaks;
        const EGameState stateBefore =
            GameController::_pInstance() ? GameController::_pInstance()->_pState() : EGameState::FRONT_END;
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t before = AllocStats::Count();
        session.Frame();
        const std::uint64_t made = AllocStats::Count() - before;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++sinceBreak;
        if (breaks != breaksBefore) {
            sinceBreak = 0;
            if (breakMs.size() < breakMs.capacity()) breakMs.push_back(ms);
            breakAllocs += made;
            breakAllocsMax = std::max(breakAllocsMax, made);
        } else if (sinceBreak == 1) {
            if (afterMs.size() < afterMs.capacity()) afterMs.push_back(ms);
            afterAllocs += made;
        }
        if (sinceBreak <= kFlightFrames && flightMs.size() < flightMs.capacity()) flightMs.push_back(ms);
        if (sinceBreak > 1 && sinceBreak <= kFlightFrames) flightAllocs += made;
        const bool stateChanged =
            !GameController::_pInstance() || GameController::_pInstance()->_pState() != stateBefore;
        const Kind kind = sinceBreak == 0               ? kBreak
                          : sinceBreak == 1             ? kAfter
                          : stateChanged                ? kStateChange
                          : sinceBreak <= kFlightFrames ? kFlight
                                                        : kOther;
        if (frames.size() < frames.capacity()) frames.push_back({ms, kind});
    }
    Destructable::_OnDestruction.Remove(wall);
    if (breakMs.empty()) {
        state.SkipWithError("no wall broke");
        return;
    }
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    const double breakFrames = static_cast<double>(breakMs.size());
    const double afterFrames = static_cast<double>(std::max<std::size_t>(afterMs.size(), 1));
    state.counters["break_frames"] = breakFrames;
    state.counters["break_ms_mean"] = mean(breakMs);
    state.counters["break_ms_max"] = *std::max_element(breakMs.begin(), breakMs.end());
    state.counters["break_allocs_mean"] = static_cast<double>(breakAllocs) / breakFrames;
    state.counters["break_allocs_max"] = static_cast<double>(breakAllocsMax);
    state.counters["after_ms_mean"] = mean(afterMs);
    state.counters["after_allocs_mean"] = static_cast<double>(afterAllocs) / afterFrames;
    state.counters["flight_ms_p99"] = Percentile(flightMs, 0.99);
    state.counters["flight_allocs"] = static_cast<double>(flightAllocs);
    // The slowest 1% of all frames, by what they were.
    std::sort(frames.begin(), frames.end(), [](const Timed& a, const Timed& b) { return a.ms > b.ms; });
    int slowest[kKinds] = {};
    for (std::size_t i = 0; i < frames.size() / 100; ++i) ++slowest[frames[i].kind];
    state.counters["slow1pct_break"] = slowest[kBreak];
    state.counters["slow1pct_after"] = slowest[kAfter];
    state.counters["slow1pct_flight"] = slowest[kFlight];
    state.counters["slow1pct_state_change"] = slowest[kStateChange];
    state.counters["slow1pct_other"] = slowest[kOther];
}
// About ten runs: a dozen walls.
BENCHMARK(BM_GameFrame_WallBreak)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
