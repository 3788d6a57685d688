// The framework's classes that data files can name, and its subsystems' places in the
// frame. One line per class, grouped by folder and sorted: a new class adds its line here.
#include "framework/registration.h"

#include "framework/audio/audio_listener_priority.h"
#include "framework/audio/sound_facade.h"
#include "framework/audio/sound_facade_pool.h"
#include "framework/device/fidelity_facade.h"
#include "framework/device/low_fidelity_material_look_up.h"
#include "framework/device/low_fidelity_material_swap.h"
#include "framework/device/low_fidelity_objects.h"
#include "framework/device/set_screen_sleep_timeout.h"
#include "framework/net/global_download_queue.h"
#include "framework/net/update_forwarder.h"
#include "framework/pools/prefab_pool.h"
#include "framework/savedata/basic_encryption.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/screens/back_button_handler.h"
#include "framework/screens/screen_animator.h"
#include "framework/screens/screen_base.h"
#include "framework/screens/screen_facade.h"
#include "framework/screens/screen_flow_init.h"
#include "framework/screens/screen_loader.h"
#include "framework/startup/app_open_close_events.h"
#include "framework/startup/dont_destroy_on_load.h"
#include "framework/startup/first_launch_checker.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/startup/initialisation_object.h"
#include "framework/startup/initialisation_proxy.h"
#include "framework/startup/quarro_scriptable_object_reference.h"
#include "framework/startup/run_from_main.h"
#include "framework/startup/scene_loader.h"
#include "framework/startup/scene_object_reference.h"
#include "framework/startup/session_facade.h"
#include "framework/startup/web_gl_boot_params.h"
#include "framework/time/internet_time.h"
#include "framework/time/timed_event_controller.h"
#include "framework/time/timed_event_manager.h"
#include "framework/util/smoothed_transform.h"
#include "platform/animation/state_machine_behaviour.h"
#include "platform/registration.h"
#include "platform/scene/scene_object.h"

namespace QuarroEngine {

// Runs one straight list of registration calls behind a function-local flag, so the first call
// does the work and later calls return at once. The engine registers itself first, then the
// framework's classes follow folder by folder. Each class goes through the call for its kind:
// component, data asset or state behaviour. The save data facade also joins the frame loop here,
// between the class registrations.
void RegisterFramework() {
    static bool registered = false;
    if (registered) return;
    // Set before the work starts, so a call made from inside one of the registrations below
    // returns instead of running the list again.
    registered = true;
    platform::RegisterEngine();

    using platform::RegisterComponent;
    using platform::RegisterDataAsset;
    using platform::RegisterStateBehaviour;

    // audio/
    RegisterComponent<AudioListenerPriority>();
    // No include carries this class's name: it comes in through another class's header, so check
    // for such passengers before dropping an include.
    RegisterComponent<MakeAudioListenerFollowThisOnAwake>();
    RegisterComponent<SoundFacade>();
    RegisterComponent<SoundFacadePooledElement>();

    // device/
    RegisterComponent<DeactivateOnLowFidelity>();
    RegisterComponent<FidelityFacade>();
    // Goes through the data asset call, unlike its neighbours, because the call has to match the
    // kind of class.
    RegisterDataAsset<LowFidelityMaterialLookUp>();
    RegisterComponent<LowFidelityMaterialSwap>();
    RegisterComponent<SetScreenSleepTimeout>();
    RegisterComponent<SwapGameObjectOnLowFidelity>();

    // net/
    RegisterComponent<GlobalDownloadQueue>();
    RegisterComponent<UpdateForwarder>();

    // pools/
    RegisterComponent<PrefabPool>();

    // savedata/
    RegisterComponent<SaveData::BasicEncryption>();
    // Registers no class: it hooks the facade into the frame loop. The flag at the top keeps this
    // to one join per process.
    SaveData::SaveDataFacade::JoinFrameLoop();

    // screens/
    RegisterComponent<BackButtonHandler>();
    RegisterComponent<ScreenAnimator>();
    RegisterStateBehaviour<ScreenAnimatorStateBehaviour>();
    // The empty brackets pick the template's default arguments, and only that instantiation is
    // registered here; one with other arguments is a separate type.
    RegisterComponent<ScreenBase<>>();
    RegisterComponent<ScreenFacade>();
    RegisterComponent<ScreenFlowInit>();
    RegisterComponent<ScreenLoader>();
    // Has no include of its own name either, and stands after ScreenLoader rather than in
    // alphabetical order.
    RegisterComponent<ScreenDownloader>();

    // startup/
    RegisterComponent<AppOpenCloseEvents>();
    RegisterComponent<DontDestroyOnLoad>();
    RegisterComponent<FirstLaunchChecker>();
    RegisterComponent<InitialisationFacade>();
    RegisterComponent<InitialisationObject>();
    RegisterComponent<InitialisationProxy>();
    // Registered as a component, not as a data asset, whatever its name suggests.
    RegisterComponent<QuarroScriptableObjectReference>();
    RegisterComponent<RunFromMain>();
    RegisterComponent<SceneLoader>();
    RegisterComponent<SceneObjectReference>();
    RegisterComponent<SessionFacade>();
    // No platform condition surrounds this line, so the class is registered in every build.
    RegisterComponent<WebGLBootParams>();

    // time/
    RegisterComponent<InternetTime>();
    RegisterComponent<TimedEventController>();
    RegisterComponent<TimedEventManager>();

    // util/
    RegisterComponent<SmoothedTransform>();
}

}  // namespace QuarroEngine
