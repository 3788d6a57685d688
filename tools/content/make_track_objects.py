#!/usr/bin/env python3
"""Writes the track-object templates and their materials.

    assets/templates/track/PickupEvolve.json    a glowing green gem (+1 evolve point)
    assets/templates/track/PickupDevolve.json   a red spiked mine (-1 evolve point)
    assets/templates/track/SpeedGateFast.json   a green arch with forward chevrons
    assets/templates/track/SpeedGateSlow.json   an orange arch with bars across the road
    assets/templates/track/Wall.json            a wall of stacked bricks that breaks apart
    assets/templates/track/KillZone.json        a dark pit with warning edges
    assets/templates/track/Hazard.json          a spiked barrier
    assets/templates/track/PointsBlock.json     a scored end-zone block
    assets/templates/track/PickupFeedback.json  the floating "+1" / "-1" UI label
    assets/templates/track/Confetti.json        the win's confetti burst (pooled: PooledEffect)
    assets/templates/track/Fracture.json        the scene's fracture service that breaks walls
    assets/materials/track/*.json

Every template's origin sits on the road surface at the road's centre line (or, for a
side object, at its own centre); +z runs along the track, +x to the right. Levels place
them (tools/content/make_levels.py) and may override a component's fields, so the root
carries the component levels tune (SpeedGate, Pickup, ...).

Run from anywhere: python3 tools/content/make_track_objects.py [--check]
(--check writes nothing and fails when the files on disk are out of date.)
"""

import json
import os
import sys
from content_json import run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
TEMPLATES = os.path.join(ASSETS, "templates", "track")
MATERIALS = os.path.join(ASSETS, "materials", "track")

# Shared with make_levels.py: a 36-unit road; end-zone blocks 40 wide and 100 deep, their
# tops level with the landing plateau (the template's origin).
ROAD_WIDTH = 36.0
BLOCK_WIDTH = 40.0
BLOCK_DEPTH = 100.0
BLOCK_HEIGHT = 12.0
LAYER_ROAD = 12
# Wall fragments fly on their own layer, which the project keeps off every other layer: the
# vehicle (11) ploughs through them without bumping or replaying its impact sound, and they
# land on a floor of their own rather than on the road's triangles.
LAYER_DEBRIS = 13

# name -> (shader, colour, extra values)
MATERIAL_DEFS = {
    "GemOuter": ("Lit", "#39F27A", {"_EmissionColor": [0.10, 0.55, 0.25, 1]}),
    "GemInner": ("Lit", "#6FE7FF", {"_EmissionColor": [0.25, 0.75, 1.0, 1]}),
    "GemHalo": ("Lit", "#B8FFD0", {"_EmissionColor": [0.35, 0.8, 0.5, 1]}),
    "MineBody": ("Lit", "#B0142B", {"_EmissionColor": [0.25, 0.0, 0.03, 1]}),
    "MineSpike": ("Lit", "#2A0D12", {}),
    "MineEye": ("Lit", "#FFDD33", {"_EmissionColor": [1.0, 0.75, 0.1, 1]}),
    "MineHalo": ("Lit", "#FF4A4A", {"_EmissionColor": [0.6, 0.05, 0.05, 1]}),
    "GateFast": ("Lit", "#2EE59D", {"_EmissionColor": [0.05, 0.35, 0.2, 1]}),
    "GateFastSign": ("Lit", "#E8FFF4", {"_EmissionColor": [0.5, 0.9, 0.7, 1]}),
    "GateSlow": ("Lit", "#FF8A2B", {"_EmissionColor": [0.35, 0.15, 0.02, 1]}),
    "GateSlowSign": ("Lit", "#FFF1E0", {"_EmissionColor": [0.9, 0.6, 0.35, 1]}),
    "GatePillar": ("Lit", "#F4F6FA", {}),
    "Brick": ("Lit", "#D9573B", {}),
    "BrickLight": ("Lit", "#EE7A55", {}),
    "BrickCap": ("Lit", "#C9C2B8", {}),
    "PitFloor": ("Lit", "#15121C", {}),
    "Warning": ("Lit", "#FFD21F", {"_EmissionColor": [0.3, 0.22, 0.0, 1]}),
    "WarningDark": ("Lit", "#24222A", {}),
    "HazardSpike": ("Lit", "#D8DDE6", {}),
    "HazardBase": ("Lit", "#C2182B", {}),
    "BlockTop": ("Lit", "#FFFFFF", {}),
    "BlockSide": ("Lit", "#E9ECF2", {}),
}


def mat(name):
    return {"asset": "materials/track/%s.json" % name}


def r3(v):
    return [round(float(c), 4) for c in v]


def part(name, primitive, pos, scale, material, rot=None):
    """A drawn piece: a primitive mesh with one material, no collision."""
    o = {"name": name, "position": r3(pos), "scale": r3(scale),
         "components": [{"type": "MeshRenderer", "_primitive": primitive, "_materials": [mat(material)]}]}
    if rot:
        o["rotation"] = r3(rot)
    return o


def trigger(size, center):
    return {"type": "BoxCollider", "_size": r3(size), "_center": r3(center), "_isTrigger": True}


def solid(size, center):
    return {"type": "BoxCollider", "_size": r3(size), "_center": r3(center)}


def template(root):
    return {"root": root}


# ---- pickups ------------------------------------------------------------------------------

PICKUP_HEIGHT = 2.6   # centre of the floating visual above the road
PICKUP_VOLUME = 4.0   # the trigger cube's edge


def pickup_evolve():
    y = PICKUP_HEIGHT
    visual = [
        # A cut gem: a cube stood on its corner, with a bright core showing through.
        part("Gem", "box", (0, y, 0), (1.9, 1.9, 1.9), "GemOuter", rot=(45, 0, 35.26)),
        part("Core", "sphere", (0, y, 0), (1.5, 1.5, 1.5), "GemInner"),
        part("Crown", "box", (0, y + 1.45, 0), (0.7, 0.7, 0.7), "GemInner", rot=(45, 45, 0)),
        # A soft disc on the road marks where it floats.
        part("Halo", "cylinder", (0, 0.06, 0), (3.2, 0.04, 3.2), "GemHalo"),
    ]
    return template({
        "name": "PickupEvolve",
        "components": [trigger((PICKUP_VOLUME,) * 3, (0, PICKUP_HEIGHT, 0)), {"type": "Pickup", "_type": "EVOLVE"}],
        "children": [{"name": "Visual", "children": visual}],
    })


def pickup_devolve():
    y = PICKUP_HEIGHT
    visual = [part("Body", "sphere", (0, y, 0), (2.1, 2.1, 2.1), "MineBody")]
    # Spikes all round: along the three axes and the four upper and lower diagonals.
    spikes = [(0, 0, 0), (90, 0, 0), (0, 0, 90), (45, 0, 0), (-45, 0, 0), (0, 0, 45), (0, 0, -45),
              (45, 90, 0), (-45, 90, 0)]
    for i, rot in enumerate(spikes):
        visual.append(part("Spike %d" % (i + 1), "box", (0, y, 0), (0.32, 3.7, 0.32), "MineSpike",
                           rot=(rot[0], rot[1] + 45, rot[2])))
    # Two angry eyes facing the oncoming vehicle.
    for side in (-1, 1):
        visual.append(part("Eye", "sphere", (side * 0.45, y + 0.3, -0.95), (0.42, 0.42, 0.2), "MineEye"))
    visual.append(part("Halo", "cylinder", (0, 0.06, 0), (3.4, 0.04, 3.4), "MineHalo"))
    return template({
        "name": "PickupDevolve",
        "components": [trigger((PICKUP_VOLUME,) * 3, (0, PICKUP_HEIGHT, 0)), {"type": "Pickup", "_type": "DEVOLVE"}],
        "children": [{"name": "Visual", "children": visual}],
    })


# ---- speed gates --------------------------------------------------------------------------

GATE_HEIGHT = 15.0
GATE_SPAN = ROAD_WIDTH + 4.0  # pillars stand just off the road


def gate(name, speed, colour, sign, fast):
    half = GATE_SPAN / 2
    parts = []
    for side in (-1, 1):
        parts.append(part("Pillar", "box", (side * half, GATE_HEIGHT / 2, 0), (2.2, GATE_HEIGHT, 2.2), "GatePillar"))
        parts.append(part("Band", "box", (side * half, GATE_HEIGHT * 0.3, 0), (2.5, 1.2, 2.5), colour))
        parts.append(part("Foot", "box", (side * half, 0.5, 0), (3.4, 1.0, 3.4), colour))
    parts.append(part("Beam", "box", (0, GATE_HEIGHT, 0), (GATE_SPAN + 2.2, 2.4, 2.4), colour))
    parts.append(part("Sign", "box", (0, GATE_HEIGHT + 2.4, 0), (12, 3.2, 0.8), sign))
    # Road markings just past the gate: chevrons pointing ahead for fast, bars for slow.
    for row in range(3):
        z = 5 + row * 6
        if fast:
            for side in (-1, 1):
                parts.append(part("Chevron", "box", (side * 2.6, 0.05, z), (7.5, 0.08, 1.4), colour,
                                  rot=(0, side * -40, 0)))
        else:
            parts.append(part("Bar", "box", (0, 0.05, z), (ROAD_WIDTH - 6, 0.08, 1.6), colour))
    # Arrows on the sign tell the same story.
    for i in range(3):
        x = (i - 1) * 3.4
        if fast:
            for side in (-1, 1):
                parts.append(part("Arrow", "box", (x + side * 0.5, GATE_HEIGHT + 2.4, -0.5), (0.5, 1.7, 0.2), colour,
                                  rot=(0, 0, side * 35)))
        else:
            parts.append(part("Stop", "box", (x, GATE_HEIGHT + 2.4, -0.5), (2.0, 0.6, 0.2), colour))
    return template({
        "name": name,
        "components": [trigger((ROAD_WIDTH + 2, GATE_HEIGHT, 3.0), (0, GATE_HEIGHT / 2, 0)),
                       {"type": "SpeedGate", "_speed": speed}],
        "children": [{"name": "Arch", "children": parts}],
    })


# ---- wall ---------------------------------------------------------------------------------

WALL_ROWS = 5
BRICK_W, BRICK_H, BRICK_D = 4.0, 1.6, 2.4


def wall():
    bricks = []
    width = ROAD_WIDTH
    for row in range(WALL_ROWS):
        # Every other row is offset by half a brick, like real bond.
        offset = 0.0 if row % 2 == 0 else BRICK_W / 2
        x = -width / 2 - offset
        i = 0
        while x < width / 2 - 1e-6:
            x0 = max(x, -width / 2)
            x1 = min(x + BRICK_W, width / 2)
            if x1 - x0 > 0.2:
                colour = "Brick" if (row + i) % 3 else "BrickLight"
                bricks.append(part("Brick", "box", ((x0 + x1) / 2, BRICK_H * (row + 0.5), 0),
                                   (x1 - x0 - 0.12, BRICK_H - 0.12, BRICK_D), colour))
            x += BRICK_W
            i += 1
    height = WALL_ROWS * BRICK_H
    bricks.append(part("Cap", "box", (0, height + 0.3, 0), (width + 0.4, 0.6, BRICK_D + 0.4), "BrickCap"))
    return template({
        "name": "Wall",
        # The box becomes the wall's trigger volume when it is created: the vehicle drives through.
        "components": [solid((width, height + 0.6, BRICK_D + 1.0), (0, (height + 0.6) / 2, 0)),
                       {"type": "Destructable", "_cameraShakeIntensity": 10, "_cameraShakeDuration": 0.2}],
        "children": [{"name": "Bricks", "children": bricks}],
    })


# ---- kill zones ---------------------------------------------------------------------------

PIT_W, PIT_L = 14.0, 20.0


def kill_zone():
    parts = [part("Pit", "box", (0, 0.03, 0), (PIT_W, 0.06, PIT_L), "PitFloor")]
    # Striped warning edges around the pit.
    stripes = 6
    for side in (-1, 1):
        for i in range(stripes):
            z = -PIT_L / 2 + (i + 0.5) * PIT_L / stripes
            parts.append(part("Edge", "box", (side * (PIT_W / 2 + 0.6), 0.08, z), (1.2, 0.16, PIT_L / stripes),
                              "Warning" if i % 2 == 0 else "WarningDark"))
        for i in range(4):
            x = -PIT_W / 2 + (i + 0.5) * PIT_W / 4
            parts.append(part("Edge", "box", (x, 0.08, side * (PIT_L / 2 + 0.6)), (PIT_W / 4, 0.16, 1.2),
                              "Warning" if i % 2 == 0 else "WarningDark"))
    # Warning posts at the near corners.
    for side in (-1, 1):
        parts.append(part("Post", "cylinder", (side * (PIT_W / 2 + 0.6), 1.5, -PIT_L / 2 - 0.6), (0.6, 1.5, 0.6),
                          "Warning"))
    return template({
        "name": "KillZone",
        "components": [trigger((PIT_W - 1.0, 4.0, PIT_L - 1.0), (0, 2.0, 0)), {"type": "KillZone"}],
        "children": [{"name": "Marker", "children": parts}],
    })


HAZARD_W = 8.0


def hazard():
    parts = [part("Base", "box", (0, 0.9, 0), (HAZARD_W, 1.8, 1.6), "HazardBase")]
    # Yellow-and-dark chevron band on the front face.
    for i in range(4):
        x = -HAZARD_W / 2 + (i + 0.5) * HAZARD_W / 4
        parts.append(part("Stripe", "box", (x, 0.9, -0.85), (HAZARD_W / 4 - 0.05, 1.2, 0.1),
                          "Warning" if i % 2 == 0 else "WarningDark"))
    # A row of spikes along the top, leaning towards the vehicle.
    n = 7
    for i in range(n):
        x = -HAZARD_W / 2 + (i + 0.5) * HAZARD_W / n
        parts.append(part("Spike", "box", (x, 2.9, -0.2), (0.45, 2.6, 0.45), "HazardSpike", rot=(-20, 45, 0)))
    for side in (-1, 1):
        parts.append(part("End", "cylinder", (side * HAZARD_W / 2, 1.6, 0), (1.0, 1.6, 1.0), "WarningDark"))
    return template({
        "name": "Hazard",
        "components": [trigger((HAZARD_W + 1.0, 4.5, 2.4), (0, 2.25, 0)), {"type": "KillZone"}],
        "children": [{"name": "Barrier", "children": parts}],
    })


# ---- end zone block -----------------------------------------------------------------------

def points_block():
    children = [
        # The coloured body; PointsBlock tints this renderer's own material.
        {"name": "Body", "id": "body", "position": [0, -BLOCK_HEIGHT / 2, 0],
         "scale": [BLOCK_WIDTH - 0.4, BLOCK_HEIGHT, BLOCK_DEPTH - 0.4],
         "components": [{"type": "MeshRenderer", "id": "bodyRenderer", "_primitive": "box",
                         "_materials": [mat("BlockTop")]}]},
        # The landing surface: solid, on the road layer, so the vehicle lands, slides and stops.
        {"name": "Surface", "layer": LAYER_ROAD,
         "components": [solid((BLOCK_WIDTH, BLOCK_HEIGHT, BLOCK_DEPTH), (0, -BLOCK_HEIGHT / 2, 0))]},
        # The score, painted across the top and readable from the camera behind and above.
        {"name": "Score", "id": "score", "position": [0, 0.08, -BLOCK_DEPTH * 0.18], "rotation": [90, 0, 0],
         "components": [{"type": "TextMesh", "id": "scoreText", "_text": "0", "_color": [1, 1, 1, 1],
                         "_characterSize": 26, "_anchor": "MiddleCenter", "_bold": True}]},
    ]
    return template({
        "name": "PointsBlock",
        "components": [
            # The volume above the top that notices the vehicle sliding over the block.
            trigger((BLOCK_WIDTH, 8.0, BLOCK_DEPTH), (0, 4.0, 0)),
            {"type": "PointsBlock", "_renderer": {"ref": "bodyRenderer"}, "_pointsText": {"ref": "scoreText"}},
        ],
        "children": children,
    })


# ---- UI and effects -----------------------------------------------------------------------

def pickup_feedback():
    return template({
        "name": "PickupFeedback",
        "transform": {"type": "RectTransform", "_anchorMin": [0.5, 0.5], "_anchorMax": [0.5, 0.5],
                      "_pivot": [0.5, 0.5], "_sizeDelta": [320, 160]},
        "components": [
            {"type": "Text", "id": "label", "_text": "+1", "_font": {"asset": "fonts/DejaVuSans-Bold.ttf"},
             "_fontSize": 110, "_alignment": "MiddleCenter", "_wrap": False, "_color": [0, 1, 0, 1],
             "_raycastTarget": False},
            {"type": "PickupFeedback", "_text": {"ref": "label"}},
        ],
    })


CONFETTI_COLOURS = [(1.0, 0.25, 0.35), (1.0, 0.8, 0.15), (0.2, 0.85, 0.45), (0.25, 0.6, 1.0), (0.85, 0.35, 1.0)]


def confetti():
    bursts = []
    for i, c in enumerate(CONFETTI_COLOURS):
        colour = [c[0], c[1], c[2], 1.0]
        bursts.append({
            "name": "Confetti %d" % (i + 1),
            "position": [0, 6, 0],
            # Cones emit along their +z: tip each one up, leaning a little apart.
            "rotation": [-90 + 8 * (i - 2), 0, 12 * (i - 2)],
            "components": [{
                "type": "ParticleSystem",
                "_main": {"_duration": 3.0, "_looping": False, "_playOnAwake": True, "_startLifetime": 3.0,
                          "_startSpeed": 34 + 4 * i, "_startSize": 1.1, "_startColor": colour,
                          "_gravityModifier": 0.35, "_simulationSpace": "World", "_maxParticles": 90},
                "_emission": {"_rateOverTime": 0,
                              "_bursts": [{"_time": 0, "_count": 60}, {"_time": 0.35 + 0.1 * i, "_count": 30}]},
                "_shape": {"_enabled": True, "_shape": "Cone", "_angle": 38, "_radius": 3},
                "_sizeOverLifetime": {"_enabled": True, "_start": 1, "_end": 0.4},
                "_colorOverLifetime": {"_enabled": True, "_start": colour, "_end": [c[0], c[1], c[2], 0.0]},
            }] + ([] if i % 2 == 0 else [{"type": "DeactivateOnLowFidelity"}]),  # a lighter burst on weak phones
        })
    # Handed out by the game scene's confetti pool, which it rejoins once the bursts are over.
    return template({"name": "Confetti", "components": [{"type": "PooledEffect"}], "children": bursts})


def fracture():
    """One per game scene: walls ask it to break them (no service, no fragments)."""
    bricks_x = 9   # a wall is 36 wide and 9 high: pieces about a brick each
    return template({
        "name": "Fracture",
        "components": [{
            "type": "MeshFracture",
            "_poolLimit": 256,
            # Two walls' worth, made with the scene's first load (later loads reuse them):
            # breaking a wall makes nothing.
            "_prewarm": 2 * bricks_x * 4,
            "_defaultSettings": {
                "piecesX": bricks_x, "piecesY": 4, "piecesZ": 1,
                "fragmentMass": 0.5,
                # About 25 u/s outward and up: the bricks burst clear of the road's width
                # while the vehicle (60-90 u/s) is still passing.
                "impulse": 12.0, "upwardBias": 0.9, "randomness": 0.45, "spin": 9.0,
                "lifetime": 2.5, "fadeTime": 0.6, "layer": LAYER_DEBRIS, "hide": "Object",
                # The debris layer meets only itself: the bricks land on a floor of their own,
                # the road's width under the wall and long enough for their flight, instead of
                # the road's triangles.
                "groundSize": [ROAD_WIDTH, 2.0, 80.0],
            },
        }],
    })


TEMPLATES_OUT = {
    "PickupEvolve": pickup_evolve,
    "PickupDevolve": pickup_devolve,
    "SpeedGateFast": lambda: gate("SpeedGateFast", 92.0, "GateFast", "GateFastSign", True),
    "SpeedGateSlow": lambda: gate("SpeedGateSlow", 55.0, "GateSlow", "GateSlowSign", False),
    "Wall": wall,
    "KillZone": kill_zone,
    "Hazard": hazard,
    "PointsBlock": points_block,
    "PickupFeedback": pickup_feedback,
    "Confetti": confetti,
    "Fracture": fracture,
}


PENDING = {}


def write(path, doc):
    PENDING[path] = json.dumps(doc, indent=1) + "\n"


def main():
    for name, (shader, colour, values) in MATERIAL_DEFS.items():
        m = {"type": "Material", "_shader": shader, "_color": colour}
        if values:
            m["_values"] = values
        write(os.path.join(MATERIALS, name + ".json"), m)
    for name, make in TEMPLATES_OUT.items():
        write(os.path.join(TEMPLATES, name + ".json"), make())
    return run(PENDING, ROOT, sys.argv[1:],
               summary="wrote %d templates and %d materials" % (len(TEMPLATES_OUT), len(MATERIAL_DEFS)))


if __name__ == "__main__":
    sys.exit(main())
