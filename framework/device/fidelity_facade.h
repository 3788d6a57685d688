#pragma once
// Decides at start-up whether this device is a low-fidelity one and sets the engine up for
// it: a cheaper named quality level on weak devices, and the target frame rate everywhere.
// Scene components (LowFidelityMaterialSwap, DeactivateOnLowFidelity,
// SwapGameObjectOnLowFidelity) ask it when they are created.
//
// Place it in the main scene with an InitialisationProxy whose target it is: it scores the
// device when the start-up jobs start it. Until then the score is -1, so it reads as low
// fidelity.

#include <cstdint>
#include <string>

#include "framework/device/device_analyser.h"
#include "framework/startup/initialisation_proxy.h"
#include "framework/startup/quarro_mono_singleton.h"

namespace platform {
class Camera;
}

class FidelityFacade : public QuarroMonoSingleton<FidelityFacade>, public InitialisationProxy::ITarget {
public:
    static constexpr const char* LOG_TAG = "[FidelityFacade] ";
    static constexpr int32_t LOW_FIDELITY_THRESHOLD_DEFAULT = 750;
    static constexpr int32_t TARGET_FRAME_RATE_DEFAULT = 300;

    bool _pIsLowFidelity() const { return _deviceScore < _lowFidelityThreshold || _isForceLowFidelity; }
    int32_t _pDeviceScore() const { return _deviceScore; }
    const DeviceAnalyser& _pDeviceAnalyser() const { return _deviceAnalyser; }

    // On a low-fidelity device with a far clip set, pulls the camera's far plane in.
    void ApplyCameraSettings(platform::Camera* camera) const;

    // ---- InitialisationProxy::ITarget
    InitialisationState _pInitialisationState() const override { return _initState; }
    void _pInitialisationState(InitialisationState state) override { _initState = state; }
    void OnStartInitialising() override;
    InitialisationState OnUpdateInitialising() override { return _initState; }

    static void Describe(platform::TypeBuilder<FidelityFacade>& t) {
        QuarroMonoSingleton<FidelityFacade>::Describe(t);
        t.Field("_lowFidelityThreshold", &FidelityFacade::_lowFidelityThreshold)
            .Field("_lowFidelityQuality", &FidelityFacade::_lowFidelityQuality)
            .Field("_isApplyFullLoFiQualitySettings", &FidelityFacade::_isApplyFullLoFiQualitySettings)
            .Field("_lowFidelityCameraFarClip", &FidelityFacade::_lowFidelityCameraFarClip)
            .Field("_isForceLowFidelity", &FidelityFacade::_isForceLowFidelity)
            .Field("_targetFrameRate", &FidelityFacade::_targetFrameRate);
    }

private:
    void DoInit();

    int32_t _lowFidelityThreshold = LOW_FIDELITY_THRESHOLD_DEFAULT;
    std::string _lowFidelityQuality;
    bool _isApplyFullLoFiQualitySettings = false;
    float _lowFidelityCameraFarClip = 0;
    bool _isForceLowFidelity = false;
    int32_t _targetFrameRate = TARGET_FRAME_RATE_DEFAULT;
    DeviceAnalyser _deviceAnalyser;
    int32_t _deviceScore = -1;
    InitialisationState _initState = InitialisationState::WAITING_TO_START;
};

// Whether a component being created should take its low-fidelity form: the facade exists
// and says so. A scene run without a facade (tools, tests of a single scene) keeps its
// full look rather than making a facade that would never score the device.
bool IsLowFidelityDevice();
