/*
 * Does its start-up work within a single call: it scores the device, switches the quality level if
 * the device counts as weak, then sets the frame rate. The stored score outlives that call and
 * steers later camera and component queries.
 */
#include "framework/device/fidelity_facade.h"

#include "platform/app/application.h"
#include "platform/app/quality_settings.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

// DoInit finishes before this returns, so OnUpdateInitialising has nothing left to do but report
// the state.
void FidelityFacade::OnStartInitialising() {
    _initState = InitialisationState::INITIALISING;
    DoInit();
    _initState = InitialisationState::FINISHED;
}

void FidelityFacade::DoInit() {
    _deviceAnalyser.CalculateScores();
    // The cast drops the fraction: 666.67 becomes 666, which is below the default threshold of
    // 750.
    _deviceScore = static_cast<int32_t>(_deviceAnalyser._pOverallScore());
    platform::Log::Info(std::string(LOG_TAG) + "Device score: " + std::to_string(_deviceScore));

    // Needs the score stored above. An empty quality name leaves the level alone.
    if (_pIsLowFidelity() && !_lowFidelityQuality.empty()) {
        const int index = platform::QualitySettings::IndexOf(_lowFidelityQuality);
        // An unknown name costs only the quality change; the frame rate below is still set.
        if (index < 0) {
            platform::Log::Error(std::string(LOG_TAG) + "Failed to find quality settings: " + _lowFidelityQuality);
        } else if (index != platform::QualitySettings::GetQualityLevel()) {
            if (_isApplyFullLoFiQualitySettings) {
                platform::Log::Warning(std::string(LOG_TAG) + "Changing quality to '" + _lowFidelityQuality +
                                       "', including expensive changes");
            } else {
                platform::Log::Info(std::string(LOG_TAG) + "Changing quality to '" + _lowFidelityQuality + "'");
            }
            platform::QualitySettings::SetQualityLevel(index, _isApplyFullLoFiQualitySettings);
        }
    }

    platform::Application::targetFrameRate(_targetFrameRate);
    // Logs the rate read back from the engine, not the configured field.
    platform::Log::Info(std::string(LOG_TAG) +
                        "Target frame rate: " + std::to_string(platform::Application::targetFrameRate()));
}

void FidelityFacade::ApplyCameraSettings(platform::Camera* camera) const {
    if (camera && _pIsLowFidelity() && _lowFidelityCameraFarClip > 0) camera->farClipPlane = _lowFidelityCameraFarClip;
}

bool IsLowFidelityDevice() {
    if (!FidelityFacade::_pExists()) return false;
    const FidelityFacade* facade = FidelityFacade::_pInstance();
    return facade && facade->_pIsLowFidelity();
}
