/*
 * Drives the program one frame at a time. Step walks the phases in a fixed order and runs the
 * component lists, routines and deferred destroys between them. Subsystems leave a plain function
 * in a slot table, and RunPhase calls those whose phase matches. The table shares one state object
 * with the unspent fixed-step time, the quit flag and the event that Reset raises.
 */
#include "platform/engine/engine.h"

#include "platform/data/assets.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_system.h"
#include "platform/time/routine.h"
#include "platform/time/time.h"

namespace platform {

namespace {
struct EngineState {
    Engine::SlotFunction slots[static_cast<int>(FrameSlot::Count)] = {};
    Event<> resetting;
    double fixedAccumulator = 0;
    bool quit = false;
};
// Built on the first call, so static initialisers in other files can already hook the reset event
// or join a slot.
EngineState& E() {
    static EngineState e;
    return e;
}

void RunPhase(FramePhase phase) {
    auto& e = E();
    for (int i = 0; i < static_cast<int>(FrameSlot::Count); ++i) {
        if (kFrameSlotPhase[i] != phase) continue;
        // A slot's work may leave or join slots: read it afresh each time.
        if (Engine::SlotFunction run = e.slots[i]) run();
    }
}

constexpr const char* kFrameSlotNames[] = {
#define EVOLVE_FRAME_SLOT_NAME(phase, slot) #slot,
    EVOLVE_FRAME_ORDER(EVOLVE_FRAME_SLOT_NAME)
#undef EVOLVE_FRAME_SLOT_NAME
};
}  // namespace

const char* FrameSlotName(FrameSlot slot) {
    const int i = static_cast<int>(slot);
    return i >= 0 && i < static_cast<int>(FrameSlot::Count) ? kFrameSlotNames[i] : "?";
}

void Engine::Join(FrameSlot slot, SlotFunction run) { E().slots[static_cast<int>(slot)] = run; }
void Engine::Leave(FrameSlot slot) { E().slots[static_cast<int>(slot)] = nullptr; }
Engine::SlotFunction Engine::Joined(FrameSlot slot) { return E().slots[static_cast<int>(slot)]; }

void Engine::Step(double frameSeconds) {
    auto& e = E();
    SceneManager::ProcessPendingLoads();
    Time::BeginFrame(frameSeconds);

    RunPhase(FramePhase::Input);
    RunPhase(FramePhase::AppEvents);

    SceneSystem::RunStarts();

    // Fixed steps run on scaled time, so a paused game (time scale 0) steps no physics.
    e.fixedAccumulator += Time::deltaTime();
    const double step = Time::fixedDeltaTime();
    int steps = 0;
    // The tiny tolerance lets a sum that rounding left just short count as a full step. With a
    // step of 0.02 and 0.05 accumulated, two steps run and 0.01 waits for the next frame.
    while (e.fixedAccumulator + 1e-9 >= step && steps < 16) {
        e.fixedAccumulator -= step;
        ++steps;
        Time::BeginFixedStep();
        SceneSystem::RunList(ComponentList::FixedUpdate);
        RunPhase(FramePhase::PhysicsStep);
        Time::EndFixedStep();
    }
    if (steps == 16) e.fixedAccumulator = 0;  // far behind: drop the backlog

    SceneSystem::RunList(ComponentList::Update);
    RoutineScheduler::ResumeFrameWaits();
    RunPhase(FramePhase::AfterUpdate);
    SceneSystem::RunList(ComponentList::LateUpdate);
    RunPhase(FramePhase::AfterLate);
    // Destroys are carried out before Render, so what was destroyed in the steps above is not
    // drawn. The second call below takes what drawing and the end-of-frame waits destroyed.
    SceneSystem::ProcessDestroys();

    RunPhase(FramePhase::Render);
    RoutineScheduler::ResumeEndOfFrameWaits();
    RunPhase(FramePhase::EndOfFrame);
    SceneSystem::ProcessDestroys();
    SceneSystem::Lists().Compact();
}

void Engine::StepFrames(int frames, double frameSeconds) {
    for (int i = 0; i < frames; ++i) Step(frameSeconds);
}

void Engine::SendApplicationPause(bool paused) {
    SceneSystem::Broadcast([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
    SceneSystem::Broadcast([focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
    SceneSystem::Broadcast([](Component* c) { c->OnApplicationQuit(); });
}

void Engine::RunGuiPass() { SceneSystem::RunList(ComponentList::Gui); }

// The event comes last, so listeners find scenes, routines and time already cleared. Slots stay
// joined: subsystems go on running in the next frame.
void Engine::Reset() {
    SceneManager::UnloadAll();
    Assets::UnloadAll();
    RoutineScheduler::StopAll();
    SceneSystem::Lists().Clear();
    Time::Reset();
    E().fixedAccumulator = 0;
    E().quit = false;
    E().resetting.Raise();
}

Event<>& Engine::resetting() { return E().resetting; }

bool Engine::quitRequested() { return E().quit; }
void Engine::RequestQuit() { E().quit = true; }

}  // namespace platform
