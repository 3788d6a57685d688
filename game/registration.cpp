// The game's classes that data files can name. One line per class, sorted: a new class
// adds its line here.
#include "game/registration.h"

#include "framework/registration.h"
#include "game/animator_controller.h"
#include "game/camera_manager.h"
#include "game/destructable.h"
#include "game/end_zone.h"
#include "game/game_controller.h"
#include "game/game_data.h"
#include "game/game_music.h"
#include "game/gem_controller.h"
#include "game/kill_zone.h"
#include "game/level.h"
#include "game/pickup.h"
#include "game/pickup_feedback.h"
#include "game/player.h"
#include "game/points_block.h"
#include "game/pooled_effect.h"
#include "game/post_process_height_fog.h"
#include "game/road_collider.h"
#include "game/screens/game_screen_service.h"
#include "game/screens/game_screens.h"
#include "game/screens/screen_loading.h"
#include "game/speed_gate.h"
#include "game/trail_render_control.h"
#include "game/ui_behaviours.h"
#include "game/vehicle.h"
#include "platform/data/assets.h"
#include "platform/scene/scene_object.h"

// The flag is set before the first registration, so a repeated call returns at once, and so would
// a call made from inside the registration itself. It is a plain bool without a lock, so the first
// calls must not come from two threads at the same time.
void RegisterGame() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Runs behind the same flag, so repeated calls to this function do not register the
    // framework's classes again.
    QuarroEngine::RegisterFramework();

    // The class is a template argument, so it must be declared by one of the headers above: a new
    // class needs its include as well as its line.
    platform::RegisterComponent<AnimatorController>();
    platform::RegisterComponent<CameraManager>();
    platform::RegisterComponent<Destructable>();
    platform::RegisterComponent<EndZone>();
    platform::RegisterComponent<GameController>();
    // The one entry registered as a data asset; the others are components that sit on scene
    // objects.
    platform::RegisterDataAsset<GameData>();
    platform::RegisterComponent<GameMusic>();
    platform::RegisterComponent<GemController>();
    // No header above carries this name, so the class comes in through another include. Check for
    // such classes before removing an include that seems to have no line here.
    platform::RegisterComponent<GemsHud>();
    platform::RegisterComponent<KillZone>();
    platform::RegisterComponent<Level>();
    platform::RegisterComponent<Pickup>();
    platform::RegisterComponent<PickupFeedback>();
    platform::RegisterComponent<Player>();
    platform::RegisterComponent<PointsBlock>();
    platform::RegisterComponent<PooledEffect>();
    platform::RegisterComponent<PostProcessHeightFog>();
    platform::RegisterComponent<RoadCollider>();
    platform::RegisterComponent<SpeedGate>();
    platform::RegisterComponent<TrailRenderControl>();
    platform::RegisterComponent<Vehicle>();

    // screens/
    platform::RegisterComponent<GameScreenService>();
    // This screen and the game, game over, win and power-up screens share game_screens.h; the
    // loading screen has its own header.
    platform::RegisterComponent<ScreenFrontEnd>();
    platform::RegisterComponent<ScreenGame>();
    platform::RegisterComponent<ScreenGameOver>();
    platform::RegisterComponent<ScreenGameWin>();
    platform::RegisterComponent<ScreenLoading>();
    platform::RegisterComponent<ScreenPowerUp>();

    // UI behaviours
    platform::RegisterComponent<Emoji>();
    platform::RegisterComponent<LookAtPlayer>();
    platform::RegisterComponent<RotateObject>();
    platform::RegisterComponent<RotateY>();
    // The win screen looks this component up on its pooled gem icons and skips an icon that lacks
    // it.
    platform::RegisterComponent<UIFromToMover>();
    platform::RegisterComponent<UILookAtCamera>();
    platform::RegisterComponent<WorldSpaceUI>();
}
