#include "platform/engine/engine.h"

#include "platform/data/assets.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_system.h"

namespace platform {

namespace {
struct EngineState {
    Event<> hooks[static_cast<int>(FramePhase::Count)];
    Event<> resetting;
    double fixedAccumulator = 0;
    bool quit = false;
};
EngineState& E() {
    static EngineState e;
    return e;
}
}  // namespace

Event<>& Engine::Hook(FramePhase phase) { return E().hooks[static_cast<int>(phase)]; }

void Engine::Step(double frameSeconds) {
    auto& e = E();
    SceneManager::ProcessPendingLoads();
    Time::BeginFrame(frameSeconds);

    Hook(FramePhase::Input).Raise();
    Hook(FramePhase::AppEvents).Raise();

    SceneSystem::RunStarts();

    // Fixed steps run on scaled time, so a paused game (time scale 0) steps no physics.
    e.fixedAccumulator += Time::deltaTime();
    const double step = Time::fixedDeltaTime();
    int steps = 0;
    while (e.fixedAccumulator + 1e-9 >= step && steps < 16) {
        e.fixedAccumulator -= step;
        ++steps;
        Time::BeginFixedStep();
        SceneSystem::RunList(ComponentList::FixedUpdate);
        Hook(FramePhase::PhysicsStep).Raise();
        Time::EndFixedStep();
    }
    if (steps == 16) e.fixedAccumulator = 0;  // far behind: drop the backlog

    SceneSystem::RunList(ComponentList::Update);
    RoutineScheduler::ResumeFrameWaits();
    Hook(FramePhase::AfterUpdate).Raise();
    SceneSystem::RunList(ComponentList::LateUpdate);
    Hook(FramePhase::AfterLate).Raise();
    SceneSystem::ProcessDestroys();

    Hook(FramePhase::Render).Raise();
    RoutineScheduler::ResumeEndOfFrameWaits();
    Hook(FramePhase::EndOfFrame).Raise();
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
