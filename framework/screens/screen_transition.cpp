/*
 * Drives the two stages of a screen change with one job counter. Init enters stage OUT, or goes
 * straight to IN when no screen has to leave; OnStageJobsEnded moves on whenever the counter runs
 * out, and Complete hands control back through the stored completion. Layers in _keepLayers are
 * skipped by both stages. A stage without pending work ends at once, so a whole transition may run
 * inside Init.
 */
#include "framework/screens/screen_transition.h"

#include <utility>

#include "framework/screens/screen_flow.h"
#include "platform/core/log.h"

const char* ScreenTransitionStageName(ScreenTransition::EStage stage) {
    switch (stage) {
        case ScreenTransition::EStage::NULL_: return "NULL";
        case ScreenTransition::EStage::OUT: return "OUT";
        case ScreenTransition::EStage::IN: return "IN";
    }
    return "?";
}

ScreenTransition::ScreenTransition() : _currJobs([this] { OnStageJobsEnded(); }) {}

// The stage decides, because both screen references stay set after a transition has completed.
ScreenBase<>* ScreenTransition::_pCurrentScreen() const {
    if (_currStage == EStage::OUT) return _screenOut.get();
    if (_currStage == EStage::IN) return _screenIn.get();
    return nullptr;
}

void ScreenTransition::Reset() {
    _screenFlow = nullptr;
    _screenOut = nullptr;
    _screenIn = nullptr;
    _keepLayers.clear();
    _onComplete = nullptr;
    _currStage = EStage::NULL_;
    _hasJobs = false;
    _currJobs.Reset();
}

void ScreenTransition::Init(ScreenBase<>* screenOut, ScreenBase<>* screenIn, Completion onComplete) {
    Reset();
    if (!screenOut) {
        platform::Log::Error(std::string(LOG_TAG) + "Null screenOut");
        return;
    }
    // Read after Reset, which clears _screenFlow. The outgoing screen must still know its flow
    // here, as stage IN shows the new screen in it.
    _screenFlow = screenOut->_pScreenFlow();
    _screenOut = screenOut;
    _screenIn = screenIn;
    FindPersistentLayers();
    _onComplete = std::move(onComplete);
    BeginStageOut();
}

void ScreenTransition::Init(ScreenFlow* screenFlow, ScreenBase<>* screenIn, Completion onComplete) {
    Reset();
    _screenFlow = screenFlow;
    _screenIn = screenIn;
    _onComplete = std::move(onComplete);
    BeginStageIn();
}

// If the outgoing screen lists layers A and B and the incoming one B and C, only B is kept: A
// leaves, B is left alone and C comes in.
void ScreenTransition::FindPersistentLayers() {
    _keepLayers.clear();
    if (!_screenIn || !_screenOut) return;
    for (const auto& layer : _screenOut->_pLayers())
        if (layer && _screenIn->HasLayer(layer.get())) _keepLayers.push_back(layer);
}

bool ScreenTransition::IsKept(const ScreenBase<>* layer) const {
    for (const auto& k : _keepLayers)
        if (k.get() == layer) return true;
    return false;
}

void ScreenTransition::BeginStageOut() {
    _currStage = EStage::OUT;
    if (!_screenOut) {
        _currStage = EStage::NULL_;
        BeginStageIn();
        return;
    }
    _currJobs.Reset();
    // Must be set before any screen exits, since the block job calls are refused without it.
    _hasJobs = true;
    // This extra job keeps the count above zero while the layers are told to exit. Without it, a
    // screen that begins and ends its block job at once would end the stage before the others had
    // started theirs. If no screen blocks, the EndJob below starts stage IN immediately.
    _currJobs.BeginJob();
    _screenOut->ForEachLayer(
        true, [](ScreenBase<>* s) { s->ExitScreen(true, false); },
        [this](ScreenBase<>* layer) { return !IsKept(layer); });
    _currJobs.EndJob();
}

void ScreenTransition::BeginStageIn() {
    _currStage = EStage::IN;
    // No destination, as after ShowNoScreen or End: the transition is over once the old screen is
    // out.
    if (!_screenIn) {
        Complete();
        return;
    }
    _currJobs.Reset();
    _hasJobs = true;
    ScreenFlow* flow = _screenFlow;
    _screenIn->ForEachLayerAsync(
        _currJobs, true, [flow](ScreenBase<>* s, const ScreenBase<>::Action& done) { s->ShowScreen(flow, true, done); },
        [this](ScreenBase<>* layer) { return !IsKept(layer); });
}

// The counter's end action; with the stage at NULL_ it does nothing.
void ScreenTransition::OnStageJobsEnded() {
    if (_currStage == EStage::OUT) {
        _currStage = EStage::NULL_;
        BeginStageIn();
    } else if (_currStage == EStage::IN) {
        Complete();
    }
}

void ScreenTransition::Complete() {
    // Back to NULL_ before the completion runs, so that a navigation started from it begins a new
    // transition instead of being taken for a change to this one. Nothing may touch the members
    // after done(), which may have set them anew.
    _currStage = EStage::NULL_;
    _hasJobs = false;
    // The completion may start the flow's next navigation, which reuses this transition.
    Completion done = std::move(_onComplete);
    _onComplete = nullptr;
    if (done) done();
}

void ScreenTransition::Modify(ScreenBase<>* screenIn, Completion onComplete) {
    // Checked here as well as in the call below, so that a refused change leaves the old
    // completion in place.
    if (_currStage != EStage::OUT) {
        platform::Log::Error(std::string(LOG_TAG) + "Can only modify transition in OUT stage!");
        return;
    }
    _onComplete = std::move(onComplete);
    Modify(screenIn);
}

void ScreenTransition::Modify(ScreenBase<>* screenIn) {
    if (_currStage != EStage::OUT) {
        platform::Log::Error(std::string(LOG_TAG) + "Can only modify transition in OUT stage!");
        return;
    }
    _screenIn = screenIn;
    // The old list moves to the scratch vector because FindPersistentLayers rebuilds _keepLayers.
    // If B was kept but the new destination lacks it, B exits now.
    _previousKeepLayers.swap(_keepLayers);
    FindPersistentLayers();
    // Layers the new destination does not share leave after all, holding the next
    // screen back like the rest of the outgoing screen.
    for (const auto& layer : _previousKeepLayers)
        if (layer && !IsKept(layer.get())) layer->ExitScreen(true, false);
    _previousKeepLayers.clear();
}

void ScreenTransition::Modify(Completion onComplete) { _onComplete = std::move(onComplete); }

void ScreenTransition::Cancel() {
    if (_currStage != EStage::IN) {
        platform::Log::Error(std::string(LOG_TAG) + "Can only cancel transition in IN stage!");
        return;
    }
    // No completion may reach the counter of a cancelled stage.
    _hasJobs = false;
    _currJobs.Reset();
    if (_screenIn) {
        // Kept layers are passed over: they were already showing before this stage and are not
        // part of what it brought in.
        _screenIn->ForEachLayer(
            true, [](ScreenBase<>* s) { s->CancelShowScreen(); },
            [this](ScreenBase<>* layer) { return !IsKept(layer); });
    }
    _onComplete = nullptr;
    _currStage = EStage::NULL_;
}

void ScreenTransition::BeginBlockNextScreenJob() {
    // Once stage IN has begun it is too late to hold the incoming screen back, so the job is
    // refused and not counted towards the wrong stage.
    if (_currStage != EStage::OUT || !_hasJobs) {
        platform::Log::Error(std::string(LOG_TAG) + "Unexpected stage: " + ScreenTransitionStageName(_currStage));
        return;
    }
    _currJobs.BeginJob();
}

void ScreenTransition::EndBlockNextScreenJob() {
    if (_currStage != EStage::OUT || !_hasJobs) {
        platform::Log::Error(std::string(LOG_TAG) + "Unexpected stage: " + ScreenTransitionStageName(_currStage));
        return;
    }
    // Ending the last job starts stage IN inside this call, so the caller may find the next screen
    // already being shown when it returns.
    _currJobs.EndJob();
}
