// The framework's classes that data files can name, and its subsystems' places in the
// frame. One line per class, grouped by folder and sorted: a new class adds its line here.
#include "framework/registration.h"

#include "framework/savedata/save_data_facade.h"
#include "framework/startup/app_open_close_events.h"
#include "framework/startup/dont_destroy_on_load.h"
#include "framework/startup/first_launch_checker.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/startup/initialisation_object.h"
#include "framework/startup/initialisation_proxy.h"
#include "framework/startup/quarro_scriptable_object_reference.h"
#include "framework/startup/run_from_main.h"
#include "framework/startup/scene_object_reference.h"
#include "framework/startup/session_facade.h"
#include "framework/util/smoothed_transform.h"
#include "platform/registration.h"
#include "platform/scene/scene_object.h"

namespace QuarroEngine {

void RegisterFramework() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    platform::RegisterEngine();

    using platform::RegisterComponent;
    using platform::RegisterDataAsset;

    // savedata/
    SaveData::SaveDataFacade::JoinFrameLoop();

    // startup/
    RegisterComponent<AppOpenCloseEvents>();
    RegisterComponent<DontDestroyOnLoad>();
    RegisterComponent<FirstLaunchChecker>();
    RegisterComponent<InitialisationFacade>();
    RegisterComponent<InitialisationObject>();
    RegisterComponent<InitialisationProxy>();
    RegisterComponent<QuarroScriptableObjectReference>();
    RegisterComponent<RunFromMain>();
    RegisterComponent<SceneObjectReference>();
    RegisterComponent<SessionFacade>();

    // util/
    RegisterComponent<SmoothedTransform>();
}

}  // namespace QuarroEngine
