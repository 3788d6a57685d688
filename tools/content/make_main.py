#!/usr/bin/env python3
"""Builds the application's first scene, "Main", and the services it holds.

    tools/content/make_main.py [--check]

Writes, under assets/ beside this tools folder:
    scenes/Main.json                   the main scene: the RunFromMain marker and the start-up jobs
                                       under the InitialisationFacade (sessions, first launch, sound,
                                       the screen layer and its screens, the gem wallet, the first
                                       screen, and last the scene loader that loads "Game" once
                                       the others have finished), the back-key handler
    scenes/Empty.json                  a scene without objects (what clearing the scenes loads)
    templates/services/SoundFacade.json the sound facade: mixer, pools, music and effect tables
    data/AudioMixer.json               the mixer: master, music (two tracks), effects (GUI, game)
and sets "mainScene" in project.json. With --check nothing is written; the run fails when the
files on disk differ from what would be written.

The services live on the InitialisationFacade's object, which survives scene loads, so the game
scene can be reloaded without making them again. The screens themselves are made by
make_screens.py; the layer here holds them: the screen facade with its UI camera (orthographic,
drawing over the world) and main canvas (scaled from a 1080x1920 portrait reference by width).
"""

import json
import os
import sys
from content_json import dump, run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

MIXER = "data/AudioMixer.json"


def mixer():
    groups = [
        {"name": "Master"},
        {"name": "Music", "parent": "Master"},
        {"name": "Music1", "parent": "Music"},
        {"name": "Music2", "parent": "Music"},
        {"name": "SFX", "parent": "Master"},
        {"name": "SFXGUI", "parent": "SFX"},
        {"name": "SFXGame", "parent": "SFX"},
    ]
    parameters = {
        "MasterVolume": "Master",
        "MusicMasterVolume": "Music",
        "Music1Volume": "Music1",
        "Music2Volume": "Music2",
        "SFXMaster": "SFX",
        "SFXGUIVolume": "SFXGUI",
        "SFXGameVolume": "SFXGame",
    }
    return {"type": "AudioMixer", "groups": groups, "parameters": parameters}


def clips(*names):
    return [{"asset": "sounds/%s.wav" % n} for n in names]


# id, clips, mixer group, pool priority, volume. Priorities: the big moments of a run (launch,
# evolve, the result) keep their voice when the pool is full; repeated small hits give way first.
EFFECTS = [
    ("POWER_UP", clips("POWER_UP"), "SFXGame", 2, 0.8),
    ("LAUNCH", clips("LAUNCH", "LAUNCH_2"), "SFXGame", 3, 0.9),
    ("EXPLODE", clips("EXPLODE", "EXPLODE_2"), "SFXGame", 3, 0.9),
    ("CROWD_CHEER", clips("CROWD_CHEER"), "SFXGame", 3, 0.8),
    ("WALL_BREAK", clips("WALL_BREAK", "WALL_BREAK_2", "WALL_BREAK_3"), "SFXGame", 1, 0.8),
    ("REMOVE_POINT", clips("REMOVE_POINT", "REMOVE_POINT_2"), "SFXGame", 1, 0.7),
    ("IMPACT", clips("IMPACT", "IMPACT_2", "IMPACT_3"), "SFXGame", 0, 0.6),
    ("EVOLVE", clips("EVOLVE"), "SFXGame", 3, 0.9),
    ("PICKUP", clips("pickup"), "SFXGame", 1, 0.8),
    ("BUTTON_CLICK", clips("BUTTON_CLICK", "BUTTON_CLICK_2"), "SFXGUI", 2, 0.7),
]

MUSIC = [
    ("FRONT_END", clips("music2"), 0.45),
    ("RUN", clips("music1"), 0.4),
]


def sound_facade():
    effects = [{"soundGroupName": name, "audioClips": cl, "mixer": group, "poolPriority": priority,
                "volume": volume} for name, cl, group, priority, volume in EFFECTS]
    music = [{"musicGroupName": name, "audioClips": cl, "volume": volume} for name, cl, volume in MUSIC]
    facade = {"type": "SoundFacade", "_saveLevels": True, "_mixerProject": {"asset": MIXER},
              "_mixerGroupMusicTrack1": "Music1", "_mixerGroupMusicTrack2": "Music2",
              "_oneShotPoolSize": 32, "_loopingPoolSize": 16, "_music": music, "_soundEffectGroups": effects}
    return {"root": {"name": "SoundFacade", "components": [facade], "children": [{"name": "Listener"}]}}


SCREENS = ["ScreenLoading", "ScreenFrontEnd", "ScreenGame", "ScreenPowerUp", "ScreenGameOver", "ScreenGameWin"]
# UI objects are on their own layer: the world's cameras do not draw them, the UI camera draws
# nothing else.
UI_LAYER = 5


def screen_layer():
    camera = {"name": "UICamera", "id": "UICameraObject", "layer": UI_LAYER, "position": [0, 0, -10],
              "components": [{"type": "Camera", "id": "UICamera", "_orthographic": True, "_orthographicSize": 1,
                              "_near": 0.1, "_far": 100, "_depth": 10, "_clearFlags": "Depth",
                              "_cullingMask": 0}]}
    canvas = {"name": "MainCanvas", "layer": UI_LAYER,
              "transform": {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1],
                            "_pivot": [0.5, 0.5], "_sizeDelta": [0, 0]},
              "components": [{"type": "Canvas", "id": "MainCanvas", "_renderMode": "ScreenSpaceCamera",
                              "_worldCamera": {"ref": "UICamera"}, "_planeDistance": 10},
                             {"type": "CanvasScaler", "_uiScaleMode": "ScaleWithScreenSize",
                              "_referenceResolution": [1080, 1920], "_matchWidthOrHeight": 0}]}
    return {"name": "ScreenFacade",
            "components": [{"type": "ScreenFacade", "_uguiMainCanvas": {"ref": "MainCanvas"},
                            "_uguiUICamera": {"ref": "UICamera"}},
                           # The game reaches its screens through this.
                           {"type": "GameScreenService"},
                           {"type": "EventSystem"}, {"type": "PointerInputModule"}],
            "children": [camera, canvas]}


def main_scene():
    jobs = [
        # First: everything after it, the game scene too, sees the device's fidelity.
        {"name": "FidelityFacade", "components": [
            {"type": "FidelityFacade", "id": "Fidelity", "_lowFidelityQuality": "Low",
             "_targetFrameRate": 60},
            {"type": "InitialisationProxy", "_targetScript": {"ref": "Fidelity"}}]},
        {"name": "SessionFacade", "components": [{"type": "SessionFacade"}]},
        {"name": "FirstLaunchChecker", "components": [
            {"type": "FirstLaunchChecker", "id": "FirstLaunch"},
            {"type": "InitialisationProxy", "_targetScript": {"ref": "FirstLaunch"}}]},
        {"name": "SoundFacade", "template": "templates/services/SoundFacade.json"},
        screen_layer(),
        {"name": "ScreenLoader", "components": [
            {"type": "ScreenLoader", "id": "ScreenLoader",
             "screensToLoad": [{"screenBase": {"asset": "templates/screens/%s.json" % s}} for s in SCREENS]}]},
        {"name": "GemController", "components": [{"type": "GemController"}]},
        # Start-up and every reload show the loading screen until the game's front end is up.
        {"name": "ScreenFlowInit", "components": [
            {"type": "ScreenFlowInit", "_screenName": "ScreenLoading", "_initDepends": [{"ref": "ScreenLoader"}]}]},
    ]
    # The game comes in once every other service is ready: the loader's job waits for all
    # of them (each job object is named by an id of its own). The screen layer is no job: its
    # screens come from the ScreenLoader's.
    waited = [job for job in jobs if job["name"] != "ScreenFacade"]
    for job in waited:
        job["id"] = "job:" + job["name"]
    jobs.append({"name": "SceneLoader", "components": [
        {"type": "SceneLoader", "id": "GameLoader", "levelName": "Game"},
        {"type": "InitialisationProxy", "_targetScript": {"ref": "GameLoader"},
         "_initDepends": [{"ref": job["id"]} for job in waited]}]})
    return {"objects": [
        {"name": "RunFromMain", "components": [{"type": "RunFromMain"}]},
        # A one-finger game is played without touching the screen for long stretches.
        {"name": "ScreenSleep", "components": [{"type": "SetScreenSleepTimeout", "_sleepTimeout": "NEVER_SLEEP"}]},
        {"name": "BackButtonHandler", "components": [{"type": "BackButtonHandler"}]},
        {"name": "InitialisationFacade",
         "components": [{"type": "InitialisationFacade"}],
         "children": jobs},
    ]}


def build():
    files = {
        MIXER: mixer(),
        "templates/services/SoundFacade.json": sound_facade(),
        "scenes/Main.json": main_scene(),
        # What DefaultSceneLoader.ClearScene loads.
        "scenes/Empty.json": {"objects": []},
    }
    with open(os.path.join(ASSETS, "project.json")) as f:
        project = json.load(f)
    project["mainScene"] = "Main"
    scenes = project.get("scenes", [])
    for s in ("Main", "Game", "Demo", "Empty"):
        if s not in scenes:
            scenes.append(s)
    project["scenes"] = scenes
    # The fidelity facade switches weak phones to "Low".
    project["quality"] = {"names": ["Low", "Medium", "High"], "default": 2}
    files["project.json"] = project
    return files


def main(argv):
    return run({os.path.join(ASSETS, rel): dump(obj) for rel, obj in build().items()}, ASSETS, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
