// The engine's classes that data files can name, and its subsystems' places in the frame.
// One line per class, grouped by folder and sorted: a new class adds its line here.
#include "platform/registration.h"

#include "platform/animation/animation.h"
#include "platform/animation/animation_clip.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/app/app_events.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_device.h"
#include "platform/deform/bend_deformer.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/path/road_mesh.h"
#include "platform/path/track_path.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_mesh_combiner.h"
#include "platform/render/text_renderer.h"
#include "platform/render/texture.h"
#include "platform/rig/camera_brain.h"
#include "platform/rig/camera_noise.h"
#include "platform/rig/virtual_camera.h"
#include "platform/scene/object_builder.h"
#include "platform/scene/transform.h"
#include "platform/services/http.h"
#include "platform/services/preference_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_system.h"
#include "platform/window/window.h"

namespace platform {

void RegisterEngine() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    // animation/
    RegisterComponent<Animation>();
    RegisterDataAsset<AnimationClip>();
    RegisterComponent<Animator>();
    RegisterDataAsset<AnimatorController>("AnimatorControllerAsset");
    // audio/
    RegisterComponent<AudioSource>();
    RegisterComponent<AudioListener>();
    RegisterDataAsset<AudioMixer>();
    // deform/
    RegisterComponent<BendDeformer>();
    RegisterComponent<MeshFracture>();
    // path/
    RegisterComponent<RoadMesh>();
    RegisterComponent<TrackPath>();
    // physics/
    RegisterComponent<BoxCollider>();
    RegisterComponent<MeshCollider>();
    RegisterComponent<Rigidbody>();
    RegisterComponent<SphereCollider>();
    // render/
    RegisterComponent<Camera>();
    RegisterComponent<Light>();
    RegisterComponent<SceneLighting>();
    RegisterDataAsset<Material>();
    RegisterComponent<MeshFilter>();
    RegisterComponent<MeshRenderer>();
    RegisterComponent<ParticleSystem>();
    RegisterComponent<SpriteRenderer>();
    RegisterComponent<StaticMeshCombiner>();
    RegisterComponent<TrailRenderer>();
    RegisterComponent<TextMesh>();
    // rig/
    RegisterComponent<CameraBrain>();
    RegisterComponent<CameraNoise>();
    RegisterComponent<VirtualCamera>();
    // scene/
    RegisterComponent<Transform>();
    // ui/
    RegisterComponent<Button>();
    RegisterComponent<Canvas>();
    RegisterComponent<CanvasScaler>();
    RegisterComponent<CanvasGroup>();
    RegisterComponent<EventSystem>();
    RegisterComponent<PointerInputModule>();
    RegisterComponent<ui::Image>();
    RegisterComponent<Text>();
    RegisterComponent<RectTransform>();
    RegisterComponent<RectMask2D>();
    RegisterComponent<ScrollRect>();

    // Files that Assets loads: JSON documents, then other kinds by extension, and properties that clips animate through setters.
    RegisterJsonAssetLoader();
    AudioClipAsset::RegisterAssetLoaders();
    Font::RegisterAssetLoaders();
    Texture::RegisterAssetLoaders();
    ui::RegisterAnimatableProperties();

    // Subsystems that take a turn every frame; where each runs is its slot's place in
    // the table of engine/engine.h, not the order of these calls.
    AppEvents::JoinFrameLoop();
    audio::AudioDevice::JoinFrameLoop();
    Gui::JoinFrameLoop();
    Http::JoinFrameLoop();
    Input::JoinFrameLoop();
    PhysicsWorld::JoinFrameLoop();
    PreferenceStore::JoinFrameLoop();
    Tweens::JoinFrameLoop();
    ui::JoinFrameLoop();
    Window::JoinFrameLoop();
}

}  // namespace platform
