#pragma once
// The gem wallet: a start-up job that loads the saved count once per process and keeps it
// class-wide, and a HUD label that shows it. The count is stored when the app closes, and
// after every reward paid into it (a process killed after a claim keeps the claim).

#include <cstdint>

#include "framework/startup/initialisation_object.h"
#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "platform/scene/component.h"
#include "platform/ui/graphic.h"

class GemController : public InitialisationObject {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[GemController] ";
    static constexpr const char* SAVE_KEY = "gems";

    // Raised with the new count after every change.
    static platform::Event<std::int32_t>& _OnGemValueChanged();
    static std::int32_t _pGems();

    static void AddGems(std::int32_t amount);
    // Adds a paid reward and stores the new count at once.
    static void AddGemsAndStore(std::int32_t amount);

    void startInitialising() override;

    static void Describe(platform::TypeBuilder<GemController>& t) { InitialisationObject::Describe(t); }

private:
    static void Store();
};

class GemsHud : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[GemsHud] ";

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(platform::TypeBuilder<GemsHud>& t) { t.Field("_gemAmountText", &GemsHud::_gemAmountText); }

    platform::Ref<platform::Text> _gemAmountText;

private:
    void Show(std::int32_t gems);

    bool _listening = false;
};
