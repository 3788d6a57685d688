#pragma once
// One flow's transition: takes the outgoing screen (with its layers) out, then brings the
// incoming one in. Layers that both screens list stay shown throughout. Outgoing screens
// hold the incoming one back, through block jobs, until their blocking out-tweens are
// over. The flow reuses one transition for all of its navigation.

#include <cstdint>
#include <vector>

#include "framework/screens/screen_base.h"
#include "framework/screens/screen_transition_manager.h"
#include "framework/startup/job_counter.h"
#include "platform/tween/inline_function.h"

class ScreenTransition : public IScreenTransitionManager {
public:
    static constexpr const char* LOG_TAG = "[ScreenTransition] ";

    enum class EStage : std::int32_t { NULL_ = 0, OUT = 1, IN = 2 };

    // Kept inline: a flow's completion holds the flow, the next screen and the caller's
    // callback, and starting a transition should not allocate for it.
    using Completion = platform::InlineFunction<void(), 64>;

    ScreenTransition();
    ScreenTransition(const ScreenTransition&) = delete;
    ScreenTransition& operator=(const ScreenTransition&) = delete;

    EStage _pCurrentStage() const { return _currStage; }
    ScreenBase<>* _pCurrentScreen() const;
    ScreenBase<>* _pScreenOut() const { return _screenOut.get(); }
    ScreenBase<>* _pScreenIn() const { return _screenIn.get(); }
    ScreenFlow* _pScreenFlow() const { return _screenFlow; }
    const std::vector<platform::Ref<ScreenBase<>>>& _pKeepLayers() const { return _keepLayers; }

    // From `screenOut` (which must be in a flow) to `screenIn`: stage OUT, then IN.
    void Init(ScreenBase<>* screenOut, ScreenBase<>* screenIn, Completion onComplete);
    // Straight into stage IN in `screenFlow`.
    void Init(ScreenFlow* screenFlow, ScreenBase<>* screenIn, Completion onComplete);
    // Stage OUT only: a new destination (and completion).
    void Modify(ScreenBase<>* screenIn, Completion onComplete);
    void Modify(ScreenBase<>* screenIn);
    void Modify(Completion onComplete);
    // Stage IN only: the incoming screen leaves at once; the completion is dropped.
    void Cancel();
    void Reset();

    // ---- IScreenTransitionManager
    void BeginExitScreenJob() override {}
    void EndExitScreenJob() override {}
    void BeginBlockNextScreenJob() override;
    void EndBlockNextScreenJob() override;

private:
    void FindPersistentLayers();
    bool IsKept(const ScreenBase<>* layer) const;
    void BeginStageOut();
    void BeginStageIn();
    void OnStageJobsEnded();
    void Complete();

    ScreenFlow* _screenFlow = nullptr;
    platform::Ref<ScreenBase<>> _screenOut;
    platform::Ref<ScreenBase<>> _screenIn;
    std::vector<platform::Ref<ScreenBase<>>> _keepLayers;
    std::vector<platform::Ref<ScreenBase<>>> _previousKeepLayers;  // scratch for Modify
    Completion _onComplete;
    EStage _currStage = EStage::NULL_;
    // One counter for every stage (its end action reads the stage): a stage may end, and
    // the next begin, inside the counter's own end call.
    JobCounter _currJobs;
    bool _hasJobs = false;  // a stage is counting on _currJobs
};

const char* ScreenTransitionStageName(ScreenTransition::EStage stage);
