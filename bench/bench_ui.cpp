// The UI: CPU time of a frame of a 540x960 canvas with 200 images (a fifth of them filled
// bars, a scroll view with a mask) and 40 labels, hit-testing one finger held down, and
// heap allocations per frame once caches are warm.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <string>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input_simulator.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/window/window.h"

using namespace platform;

namespace {

// Makes a child placed from its parent's (0, 0) corner. Both anchors and the pivot sit there, so
// `at` is the offset of the child's own (0, 0) corner and, as the anchors coincide, sizeDelta is
// the plain size.
RectTransform* Rect(const std::string& name, Transform& parent, Vector2 at, Vector2 size) {
    auto* o = SceneObject::CreateWith<RectTransform>(name);
    o->transform().SetParent(&parent, false);
    auto* rt = static_cast<RectTransform*>(&o->transform());
    rt->anchorMin({0, 0});
    rt->anchorMax({0, 0});
    rt->pivot({0, 0});
    rt->sizeDelta(size);
    rt->anchoredPosition(at);
    return rt;
}

// Builds the whole canvas in its constructor and tears it down in its destructor. Without a window
// the constructor returns early and `ok` stays false, so each benchmark must check it before
// stepping frames.
struct UiScene {
    bool ok = false;
    UiScene() {
        Log::SetEcho(true, false);
        Engine::Reset();
        Time::SetDeterministic(true);
        WindowSettings s;
        s.headless = true;
        // Waiting for the display would otherwise be measured as frame time.
        s.vsync = false;
        if (!Window::Open(s)) return;
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        auto* co = SceneObject::CreateWith<RectTransform>("Canvas");
        co->AddComponent<Canvas>();
        Transform& root = co->transform();
        RectTransform* view = Rect("View", root, {20, 100}, {500, 700});
        view->sceneObject().AddComponent<ui::Image>()->color(Color(0, 0, 0, 0.3f));
        view->sceneObject().AddComponent<RectMask2D>();
        // The content is 2000 high in a view of 700, and 700 - 2000 = -1300 lines up their far
        // edges. Only rows 32 to 49 then reach into the view, 72 of the 200 items; the mask cuts
        // off the rest.
        RectTransform* content = Rect("Content", *view, {0, -1300}, {500, 2000});
        auto* scroll = view->sceneObject().AddComponent<ScrollRect>();
        scroll->content(content);
        scroll->horizontal = false;
        for (int i = 0; i < 200; ++i) {
            // Four columns 125 apart and 50 rows 40 apart fill the 500 by 2000 content exactly.
            // Item 7 lands in column 3 of row 1, at (375, 40).
            RectTransform* r =
                Rect("Item", *content, {static_cast<float>(i % 4) * 125, static_cast<float>(i / 4) * 40}, {120, 36});
            auto* img = r->sceneObject().AddComponent<ui::Image>();
            img->color(Color::HSVToRGB(static_cast<float>(i % 20) / 20.0f, 0.6f, 1));
            // Items 0, 5, 10 and so on are filled, alternately radial and horizontal, with amounts
            // from 0.3 to 0.9. Item 5 is horizontal at 0.3 + 0.5 = 0.8.
            if (i % 5 == 0) {
                img->type(ImageType::Filled);
                img->fillMethod(i % 10 == 0 ? FillMethod::Radial360 : FillMethod::Horizontal);
                img->fillAmount(0.3f + static_cast<float>(i % 7) / 10.0f);
            }
            // Remainder 1 picks 40 other items, so no filled bar is also a button.
            if (i % 5 == 1) {
                r->sceneObject().AddComponent<Button>();
                RectTransform* l = Rect("Label", *r, {0, 0}, {120, 36});
                auto* t = l->sceneObject().AddComponent<Text>();
                t->text("Item " + std::to_string(i));
                t->fontSize(20);
                t->alignment(TextAnchor::MiddleCenter);
            }
        }
        // Nothing here lifts the finger, so the touch stays down through the frames that follow.
        InputSimulator::TouchDown(0, {200, 400});
        ok = true;
    }
    ~UiScene() {
        // The objects go before the window, while the graphics context they were drawn with still
        // exists.
        Engine::Reset();
        Window::Close();
    }
};

void BM_UiFrame(benchmark::State& state) {
    UiScene scene;
    if (!scene.ok) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    // One second of untimed frames comes first, so that the loop measures the settled state.
    Engine::StepFrames(60, 1.0 / 60.0);
    for (auto _ : state) Engine::Step(1.0 / 60.0);
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond);

void BM_UiFrameAllocations(benchmark::State& state) {
    UiScene scene;
    if (!scene.ok) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Engine::StepFrames(60, 1.0 / 60.0);
    bench::FramesCountingAllocations(state);
}
// A fixed count averages the allocations over the same 200 frames in each run.
BENCHMARK(BM_UiFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(200);

// Hit-testing one point against the whole canvas.
void BM_UiRaycast(benchmark::State& state) {
    UiScene scene;
    if (!scene.ok) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Engine::StepFrames(2, 1.0 / 60.0);
    // Declared outside the loop so that its storage can be reused between queries.
    std::vector<RaycastResult> hits;
    for (auto _ : state) {
        EventSystem::RaycastScreenPoint({200, 400}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_UiRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace
