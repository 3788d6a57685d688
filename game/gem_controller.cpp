#include "game/gem_controller.h"

#include <charconv>
#include <string>

#include "framework/savedata/save_data_facade.h"
#include "framework/startup/app_open_close_events.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/ui/graphic.h"

using QuarroEngine::SaveData::SaveDataFacade;

namespace {
// Class-wide, starting over with every run of the engine (a process's life in the game).
struct Wallet {
    std::int32_t _gems = 0;
    bool _loaded = false;
    platform::Event<std::int32_t> _onGemValueChanged;

    Wallet() = default;
    Wallet(const Wallet&) = delete;
    // Assigning an event keeps its listeners: clear them for the new run.
    Wallet& operator=(Wallet&&) {
        _gems = 0;
        _loaded = false;
        _onGemValueChanged.Clear();
        return *this;
    }
};
Wallet& TheWallet() { return platform::ResettingState<Wallet>(); }
}  // namespace

platform::Event<std::int32_t>& GemController::_OnGemValueChanged() { return TheWallet()._onGemValueChanged; }

std::int32_t GemController::_pGems() { return TheWallet()._gems; }

void GemController::AddGems(std::int32_t amount) {
    Wallet& wallet = TheWallet();
    wallet._gems += amount;
    wallet._onGemValueChanged.Raise(wallet._gems);
}

void GemController::AddGemsAndStore(std::int32_t amount) {
    AddGems(amount);
    Store();
    SaveDataFacade::Save();
}

void GemController::Store() { SaveDataFacade::SetInt(SAVE_KEY, TheWallet()._gems); }

void GemController::startInitialising() {
    _currentState = InitialisationState::INITIALISING;
    Wallet& wallet = TheWallet();
    if (wallet._loaded) {
        // The saved count is in the wallet already; adding it again would double it.
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "A second wallet \"" + sceneObject().name() +
                             "\" started: the gems are loaded once per process");
        _currentState = InitialisationState::FINISHED;
        return;
    }
    wallet._loaded = true;
    // A plain function: the count is class-wide, so storing it needs no live instance.
    AppOpenCloseEvents::_pOnAppClose().Add(&GemController::Store);
    AddGems(SaveDataFacade::GetInt(SAVE_KEY, 0));
    _currentState = InitialisationState::FINISHED;
}

void GemsHud::OnEnable() {
    if (!_listening) {
        GemController::_OnGemValueChanged().Add(this, &GemsHud::Show);
        _listening = true;
    }
    Show(GemController::_pGems());
}

void GemsHud::OnDisable() {
    if (_listening) GemController::_OnGemValueChanged().Remove(this, &GemsHud::Show);
    _listening = false;
}

void GemsHud::Show(std::int32_t gems) {
    if (!_gemAmountText) return;
    // Formatted in place: a short number fits the string's own buffer, so no allocation.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, gems).ptr;
    if (_gemAmountText->text() != std::string_view(digits, static_cast<std::size_t>(end - digits)))
        _gemAmountText->text(std::string(digits, end));
}
