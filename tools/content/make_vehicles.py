#!/usr/bin/env python3
"""Writes the 24 vehicle templates, their materials and the running man's animation.

Usage: python3 tools/content/make_vehicles.py [--check]   (from anywhere; deterministic, rewrites every
file; --check writes nothing and fails when the files on disk are out of date)

    assets/templates/vehicles/<TYPE>_<i>.json   TYPE in MAN, UTE, TRUCK, CAR, FORKLIFT, COP_CAR,
                                                DIRT_BIKE, PLANE; i = 0 (smallest) .. 2 (biggest)
    assets/materials/vehicles/<TYPE>_<i>/<role>.json
    assets/animations/vehicles/{ManIdle,ManRun,Man}.json

Every template's origin sits on the road at the vehicle's centre; +z is forward, +x right.
The root carries the Vehicle and one BoxCollider around the body (the Vehicle turns it into
the trigger and adds the solid box). Wheels are pivots spinning about their own x axis; the
four ramp effects sit at the back, lowest tier first; the main body pieces carry bend
deformers. Materials use the "Vehicle" shader so that the swap dissolves the whole vehicle.
"""

import json
import os
import sys
from content_json import run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
TEMPLATES = os.path.join(ASSETS, "templates", "vehicles")
MATERIALS = os.path.join(ASSETS, "materials", "vehicles")
ANIMATIONS = os.path.join(ASSETS, "animations", "vehicles")

TYPES = ["MAN", "UTE", "TRUCK", "CAR", "FORKLIFT", "COP_CAR", "DIRT_BIKE", "PLANE"]
# Size of each tier against the first: every evolution is visibly bigger.
TIER_SIZE = [1.0, 1.3, 1.65]
# The ramp sets the body's speed to fixed step x ramp power x tap multiplier x (taps + 1) x
# (vehicle + 1): 11 for the first vehicle after one tap, with data/GameData.json's tuning. The
# flames burn above this speed, so they light with the first tap on every vehicle and go out
# once a landed vehicle slows to a stop.
MIN_SPEED_FOR_RAMP_PFXS = 8
# The player grows a vehicle up to this much between thresholds (Vehicle._scale).
SCALE_RANGE = [1.0, 1.5]

# Colours shared by every type (each vehicle gets its own copy: the dissolve's height range is
# the vehicle's own, so that small and tall vehicles both sweep away over the whole swap).
COMMON_ROLES = {
    "Tyre": ("#1E1F24", None),
    "Hub": ("#C9CED6", None),
    "Glass": ("#7FC8F0", (0.05, 0.12, 0.18)),
    "Dark": ("#2B2D35", None),
    "Chrome": ("#E6E9EE", (0.08, 0.08, 0.09)),
    "Headlight": ("#FFF6C8", (0.9, 0.85, 0.55)),
    "Taillight": ("#FF3030", (0.7, 0.05, 0.05)),
}

# Per type: body colours of the three tiers, then extra roles.
PALETTES = {
    "MAN": (["#3A8DFF", "#FF5A36", "#8E3CFF"],
            {"Skin": ("#F2C29B", None), "Pants": ("#2F3A56", None), "Shoe": ("#F5F5F5", None),
             "Cape": ("#E0182D", (0.15, 0.0, 0.02)), "Gold": ("#FFC93C", (0.3, 0.2, 0.0))}),
    "UTE": (["#E8B82A", "#2FA35A", "#D63A2F"], {"Tray": ("#5A5F69", None)}),
    "TRUCK": (["#3D7BE0", "#F08A24", "#B8202E"], {"Cargo": ("#EEF0F4", None), "Stripe": ("#FFD23A", None)}),
    "CAR": (["#FF6B3D", "#2EC4B6", "#FF2E7E"], {"Stripe": ("#FFFFFF", None)}),
    "FORKLIFT": (["#F5B700", "#FF7A00", "#E2E2E2"],
                 {"Mast": ("#3B3E46", None), "Fork": ("#8A9099", None), "Crate": ("#B07A43", None)}),
    "COP_CAR": (["#F4F6FA", "#F4F6FA", "#22252E"],
                {"Black": ("#16181E", None), "SirenRed": ("#FF2020", (1.0, 0.1, 0.1)),
                 "SirenBlue": ("#2050FF", (0.15, 0.3, 1.0)), "Badge": ("#FFC93C", (0.25, 0.18, 0.0))}),
    "DIRT_BIKE": (["#FF7A1A", "#38C640", "#2A66FF"],
                  {"Seat": ("#1B1C20", None), "Rider": ("#E23B3B", None), "Helmet": ("#FFFFFF", None),
                   "Skin": ("#F2C29B", None)}),
    "PLANE": (["#F2F2F2", "#FFCE3A", "#D8302E"],
              {"Wing": ("#2F6FDB", None), "Prop": ("#2A2A2E", None), "Stripe": ("#1C3F8C", None)}),
}


def r3(v):
    return [round(float(c), 4) for c in v]


class Builder:
    """Collects one template's parts, ids and references."""

    def __init__(self, vtype, tier):
        self.vtype = vtype
        self.tier = tier
        self.k = TIER_SIZE[tier]
        self.wheels = []
        self.used_materials = set()

    def mat(self, role):
        self.used_materials.add(role)
        return {"asset": "materials/vehicles/%s_%d/%s.json" % (self.vtype, self.tier, role)}

    def part(self, name, primitive, pos, scale, role, rot=None, bend=False, children=None):
        comps = [{"type": "MeshRenderer", "_primitive": primitive, "_materials": [self.mat(role)]}]
        if bend:
            comps.append({"type": "BendDeformer"})
        o = {"name": name, "position": r3(pos), "scale": r3(scale), "components": comps}
        if rot:
            o["rotation"] = r3(rot)
        if children:
            o["children"] = children
        return o

    def box(self, name, pos, size, role, rot=None, bend=False):
        return self.part(name, "segmentedBox" if bend else "box", pos, size, role, rot, bend)

    def wheel(self, name, pos, diameter, width, hub="Hub"):
        """A pivot at the axle (spins about its own x) with a tyre, a hub and a spoke bar
        that shows the spin."""
        wid = "%s_%d_%s" % (self.vtype, self.tier, name)
        self.wheels.append({"ref": wid})
        d, w = diameter, width
        return {
            "name": name, "id": wid, "position": r3(pos),
            "children": [
                self.part("Tyre", "cylinder", (0, 0, 0), (d, w * 0.5, d), "Tyre", rot=(0, 0, 90)),
                self.part("Hub", "cylinder", (0, 0, 0), (d * 0.55, w * 0.52, d * 0.55), hub, rot=(0, 0, 90)),
                self.box("Spoke", (0, 0, 0), (w * 1.06, d * 0.7, d * 0.14), "Dark"),
            ],
        }

    def spinner(self, name, pos, children):
        """A pivot turned so that its own x axis points along -z: it spins like a wheel, about
        the vehicle's length (a propeller)."""
        wid = "%s_%d_%s" % (self.vtype, self.tier, name)
        self.wheels.append({"ref": wid})
        return {"name": name, "id": wid, "position": r3(pos), "rotation": [0, 90, 0], "children": children}


# ---- ramp effects -------------------------------------------------------------------------

# Lowest tier first: the flames grow with the gauge, from a yellow flicker with sparks to a
# roaring blue jet.
PFX_TIERS = [
    dict(name="RampFlameSmall", rate=30, life=0.35, speed=8, size=0.8, color=[1.0, 0.85, 0.3, 1.0],
         end=[1.0, 0.45, 0.1, 0.0], angle=25),
    dict(name="RampFlameSparks", rate=45, life=0.45, speed=14, size=0.6, color=[1.0, 0.95, 0.5, 1.0],
         end=[1.0, 0.5, 0.1, 0.0], angle=30),
    dict(name="RampFlameLarge", rate=55, life=0.4, speed=10, size=1.5, color=[1.0, 0.5, 0.1, 1.0],
         end=[0.9, 0.12, 0.05, 0.0], angle=15),
    dict(name="RampFlameJet", rate=70, life=0.35, speed=18, size=2.0, color=[0.55, 0.8, 1.0, 1.0],
         end=[0.2, 0.35, 1.0, 0.0], angle=10),
]


# Tiers that weak phones leave out: the flames still grow, with fewer particles.
LOFI_OFF_TIERS = ("RampFlameSparks",)


def ramp_pfxs(b, back_z, y, spread):
    """The four ramp effects behind the vehicle, emitting backwards (their cone runs along
    their own +z, turned to face -z). Switched off in the template: the Vehicle lights them."""
    out, refs = [], []
    for i, t in enumerate(PFX_TIERS):
        pid = "%s_%d_%s" % (b.vtype, b.tier, t["name"])
        refs.append({"ref": pid})
        out.append({
            "name": t["name"], "id": pid, "active": False,
            "position": r3((0, y, back_z)), "rotation": [0, 180, 0],
            "components": [{
                "type": "ParticleSystem", "id": pid + "_ps",
                "_main": {"_looping": True, "_startLifetime": t["life"], "_startSpeed": t["speed"] * b.k,
                          "_startSize": round(t["size"] * b.k, 3), "_startColor": t["color"],
                          "_simulationSpace": "World", "_maxParticles": int(t["rate"] * t["life"] * 1.5) + 8},
                "_emission": {"_rateOverTime": t["rate"]},
                "_shape": {"_shape": "Cone", "_angle": t["angle"], "_radius": round(spread * (0.5 + 0.2 * i), 3)},
                "_sizeOverLifetime": {"_enabled": True, "_start": 1.0, "_end": 0.2},
                "_colorOverLifetime": {"_enabled": True, "_start": t["color"], "_end": t["end"]},
            }] + ([{"type": "DeactivateOnLowFidelity", "_components": [{"ref": pid + "_ps"}]}]
                  if t["name"] in LOFI_OFF_TIERS else []),
        })
    return out, refs


def trail(b, name, pos, width, color):
    return {
        "name": name, "position": r3(pos),
        "components": [
            {"type": "TrailRenderer", "_time": 0.5, "_startWidth": round(width, 3), "_endWidth": 0,
             "_startColor": color, "_endColor": [color[0], color[1], color[2], 0], "_minVertexDistance": 0.5},
            {"type": "TrailRenderControl"},
            # No trails on weak phones.
            {"type": "DeactivateOnLowFidelity"},
        ],
    }


# ---- the vehicles -------------------------------------------------------------------------
# Each returns (children, (width, height, length) of the body box, extra root components).


def man(b):
    k, t = b.k * 1.1, b.tier
    hip = 2.2 * k
    leg_len, arm_len = 2.2 * k, 1.9 * k
    torso_h = 2.0 * k
    shoulder = hip + torso_h - 0.25 * k
    shirt = "Body"
    model = [
        b.box("Pelvis", (0, hip, 0), (1.5 * k, 0.6 * k, 0.9 * k), "Pants"),
        b.box("Torso", (0, hip + torso_h * 0.5, 0), (1.7 * k, torso_h, 1.0 * k), shirt, bend=True),
        b.part("Head", "sphere", (0, shoulder + 0.95 * k, 0), (1.1 * k,) * 3, "Skin"),
    ]
    # Limbs hang from pivots at the hip and shoulder, which the run clip swings.
    for side, sx in (("L", -1), ("R", 1)):
        model.append({"name": "Leg" + side, "position": r3((sx * 0.42 * k, hip, 0)), "children": [
            b.box("Thigh", (0, -leg_len * 0.5, 0), (0.62 * k, leg_len, 0.7 * k), "Pants"),
            b.box("Shoe", (0, -leg_len + 0.12 * k, 0.2 * k), (0.65 * k, 0.3 * k, 1.0 * k), "Shoe"),
        ]})
        model.append({"name": "Arm" + side, "position": r3((sx * 1.1 * k, shoulder, 0)), "children": [
            b.box("Sleeve", (0, -arm_len * 0.45, 0), (0.5 * k, arm_len, 0.55 * k), shirt),
            b.part("Hand", "sphere", (0, -arm_len, 0), (0.5 * k,) * 3, "Skin"),
        ]})
    if t >= 1:
        # A sporty headband and a number on the chest.
        model.append(b.box("Headband", (0, shoulder + 1.15 * k, 0), (1.18 * k, 0.22 * k, 1.18 * k), "Gold"))
        model.append(b.box("Number", (0, hip + torso_h * 0.55, 0.52 * k), (0.8 * k, 0.8 * k, 0.05), "Shoe"))
    if t >= 2:
        # A hero: cape down the back and a golden belt.
        model.append(b.box("Cape", (0, hip + torso_h * 0.35, -0.62 * k), (1.6 * k, torso_h * 1.5, 0.1 * k), "Cape",
                           rot=(12, 0, 0), bend=True))
        model.append(b.box("Belt", (0, hip + 0.3 * k, 0), (1.6 * k, 0.3 * k, 1.05 * k), "Gold"))
    height = shoulder + 1.5 * k
    children = [{
        "name": "Model", "children": model,
        "components": [{"type": "Animator", "id": "%s_%d_Animator" % (b.vtype, b.tier),
                        "_controller": {"asset": "animations/vehicles/Man.json"}}],
    }]
    extra = [{"type": "AnimatorController", "_animator": {"ref": "%s_%d_Animator" % (b.vtype, b.tier)}}]
    return children, (2.4 * k, height, 1.6 * k), extra


def ute(b):
    k, t = b.k, b.tier
    # A small ute, a lifted ute, a monster ute: the wheels and the ride height grow fastest.
    wr = 0.75 * k * (1.0, 1.2, 1.6)[t]
    w, L = 3.4 * k, 7.0 * k
    base = wr * 1.05 + (0, 0.35, 0.8)[t] * k
    ch = [
        b.box("Chassis", (0, base + 0.55 * k, 0), (w, 1.1 * k, L), "Body", bend=True),
        b.box("Cab", (0, base + 1.1 * k + 0.65 * k, 0.6 * k), (w * 0.94, 1.3 * k, 2.6 * k), "Body", bend=True),
        b.box("Windscreen", (0, base + 1.1 * k + 0.65 * k, 1.92 * k), (w * 0.86, 1.05 * k, 0.1), "Glass",
              rot=(-25, 0, 0)),
        b.box("SideWindows", (0, base + 1.1 * k + 0.75 * k, 0.6 * k), (w * 0.96, 0.7 * k, 1.9 * k), "Glass"),
        b.box("TrayFloor", (0, base + 1.12 * k, -2.3 * k), (w * 0.9, 0.08 * k, 2.3 * k), "Tray"),
        b.box("TrayGate", (0, base + 1.45 * k, -L * 0.5 + 0.08 * k), (w * 0.96, 0.7 * k, 0.14 * k), "Body"),
        b.box("Grille", (0, base + 0.55 * k, L * 0.5), (w * 0.7, 0.6 * k, 0.08), "Chrome"),
        b.box("HeadlightL", (-w * 0.38, base + 0.7 * k, L * 0.5), (0.5 * k, 0.3 * k, 0.06), "Headlight"),
        b.box("HeadlightR", (w * 0.38, base + 0.7 * k, L * 0.5), (0.5 * k, 0.3 * k, 0.06), "Headlight"),
        b.box("TaillightL", (-w * 0.42, base + 0.7 * k, -L * 0.5), (0.35 * k, 0.35 * k, 0.06), "Taillight"),
        b.box("TaillightR", (w * 0.42, base + 0.7 * k, -L * 0.5), (0.35 * k, 0.35 * k, 0.06), "Taillight"),
    ]
    if t >= 1:
        ch.append(b.box("RollBar", (0, base + 2.35 * k, -1.1 * k), (w * 0.9, 0.18 * k, 0.18 * k), "Chrome"))
        for sx in (-1, 1):
            ch.append(b.box("RollPost", (sx * w * 0.43, base + 1.75 * k, -1.1 * k), (0.18 * k, 1.2 * k, 0.18 * k),
                            "Chrome"))
            ch.append(b.box("Spotlight", (sx * w * 0.25, base + 2.55 * k, -1.1 * k), (0.4 * k, 0.3 * k, 0.3 * k),
                            "Headlight"))
    if t >= 2:
        ch.append(b.box("BullBar", (0, base + 0.6 * k, L * 0.5 + 0.35 * k), (w * 0.9, 0.9 * k, 0.2 * k), "Chrome"))
        for sx in (-1, 1):
            ch.append(b.part("Exhaust", "cylinder", (sx * w * 0.35, base + 2.4 * k, 1.9 * k - 2.6 * k),
                             (0.3 * k, 0.9 * k, 0.3 * k), "Chrome"))
    for name, x, z in (("WheelFL", -1, 1), ("WheelFR", 1, 1), ("WheelRL", -1, -1), ("WheelRR", 1, -1)):
        ch.append(b.wheel(name, (x * (w * 0.5 - 0.15 * k * (1 - t)), wr, z * L * 0.32), wr * 2,
                          0.8 * k * (1.0, 1.1, 1.4)[t]))
    if t >= 1:
        # Suspension struts between the axles and the raised body.
        for x in (-1, 1):
            for z in (-1, 1):
                ch.append(b.box("Strut", (x * w * 0.3, (wr + base) * 0.5 + 0.3 * k, z * L * 0.32),
                                (0.25 * k, base - wr + 0.6 * k, 0.25 * k), "Chrome"))
    return ch, (w, base + 2.4 * k, L), []


def truck(b):
    k, t = b.k, b.tier
    wr = 0.85 * k
    w, L = 3.8 * k, 8.0 * k
    base = wr * 1.1
    cab_len = 2.6 * k
    cab_z = L * 0.5 - cab_len * 0.5
    cargo_len = L - cab_len - 0.3 * k
    cargo_h = 3.2 * k * (1.15 if t >= 1 else 1.0)
    ch = [
        b.box("Frame", (0, base + 0.2 * k, 0), (w * 0.8, 0.4 * k, L), "Dark"),
        b.box("Cab", (0, base + 0.4 * k + 1.4 * k, cab_z), (w, 2.8 * k, cab_len), "Body", bend=True),
        b.box("Windscreen", (0, base + 0.4 * k + 2.0 * k, L * 0.5 + 0.01), (w * 0.86, 1.1 * k, 0.06), "Glass"),
        b.box("Grille", (0, base + 0.4 * k + 0.6 * k, L * 0.5 + 0.01), (w * 0.6, 0.9 * k, 0.06), "Chrome"),
        b.box("Bumper", (0, base + 0.1 * k, L * 0.5 + 0.1 * k), (w * 1.02, 0.4 * k, 0.3 * k), "Chrome"),
        b.box("HeadlightL", (-w * 0.4, base + 0.6 * k, L * 0.5 + 0.02), (0.5 * k, 0.35 * k, 0.06), "Headlight"),
        b.box("HeadlightR", (w * 0.4, base + 0.6 * k, L * 0.5 + 0.02), (0.5 * k, 0.35 * k, 0.06), "Headlight"),
        b.box("Cargo", (0, base + 0.4 * k + cargo_h * 0.5, -L * 0.5 + cargo_len * 0.5),
              (w * 1.02, cargo_h, cargo_len), "Cargo", bend=True),
        b.box("TaillightL", (-w * 0.42, base + 0.5 * k, -L * 0.5 - 0.02), (0.35 * k, 0.35 * k, 0.06), "Taillight"),
        b.box("TaillightR", (w * 0.42, base + 0.5 * k, -L * 0.5 - 0.02), (0.35 * k, 0.35 * k, 0.06), "Taillight"),
    ]
    if t >= 1:
        ch.append(b.box("StripeL", (-w * 0.515, base + 0.4 * k + cargo_h * 0.4, -L * 0.5 + cargo_len * 0.5),
                        (0.04, 0.5 * k, cargo_len * 0.9), "Stripe"))
        ch.append(b.box("StripeR", (w * 0.515, base + 0.4 * k + cargo_h * 0.4, -L * 0.5 + cargo_len * 0.5),
                        (0.04, 0.5 * k, cargo_len * 0.9), "Stripe"))
        ch.append(b.box("Visor", (0, base + 0.4 * k + 2.9 * k, cab_z + 0.2 * k), (w, 0.2 * k, cab_len * 0.9), "Body"))
    if t >= 2:
        for sx in (-1, 1):
            ch.append(b.part("Stack", "cylinder", (sx * w * 0.52, base + 2.6 * k, cab_z - cab_len * 0.5),
                             (0.35 * k, 1.9 * k, 0.35 * k), "Chrome"))
        ch.append(b.box("HornBar", (0, base + 3.45 * k, cab_z), (w * 0.7, 0.2 * k, 0.3 * k), "Headlight"))
    axles = [L * 0.34, -L * 0.28] if t == 0 else [L * 0.34, -L * 0.18, -L * 0.36]
    for i, z in enumerate(axles):
        for side, x in (("L", -1), ("R", 1)):
            ch.append(b.wheel("Wheel%d%s" % (i, side), (x * (w * 0.5 - 0.2 * k), wr, z), wr * 2, 0.9 * k))
    height = base + 0.4 * k + max(cargo_h, 2.8 * k)
    return ch, (w, height, L), []


def car(b):
    k, t = b.k, b.tier
    wr = 0.6 * k
    w, L = 3.3 * k * (1.08 if t == 2 else 1.0), 6.6 * k
    base = wr * 0.9
    low = 0.85 * k if t < 2 else 0.7 * k
    ch = [
        b.box("Body", (0, base + low * 0.5, 0), (w, low, L), "Body", bend=True),
        b.box("Cabin", (0, base + low + 0.45 * k, -0.3 * k), (w * 0.78, 0.9 * k, L * 0.45), "Glass", bend=True),
        b.box("Roof", (0, base + low + 0.93 * k, -0.4 * k), (w * 0.74, 0.08 * k, L * 0.32), "Body"),
        b.box("Bonnet", (0, base + low + 0.05 * k, L * 0.3), (w * 0.9, 0.15 * k, L * 0.3), "Body", rot=(-4, 0, 0)),
        b.box("HeadlightL", (-w * 0.36, base + low * 0.6, L * 0.5), (0.6 * k, 0.22 * k, 0.06), "Headlight"),
        b.box("HeadlightR", (w * 0.36, base + low * 0.6, L * 0.5), (0.6 * k, 0.22 * k, 0.06), "Headlight"),
        b.box("TaillightL", (-w * 0.38, base + low * 0.6, -L * 0.5), (0.55 * k, 0.2 * k, 0.06), "Taillight"),
        b.box("TaillightR", (w * 0.38, base + low * 0.6, -L * 0.5), (0.55 * k, 0.2 * k, 0.06), "Taillight"),
    ]
    if t >= 1:
        ch.append(b.box("Spoiler", (0, base + low + 0.55 * k, -L * 0.46), (w * 0.85, 0.1 * k, 0.6 * k), "Dark"))
        for sx in (-1, 1):
            ch.append(b.box("SpoilerPost", (sx * w * 0.3, base + low + 0.25 * k, -L * 0.46),
                            (0.12 * k, 0.5 * k, 0.3 * k), "Dark"))
        ch.append(b.box("Stripe", (0, base + low + 0.14 * k, L * 0.3), (0.5 * k, 0.02, L * 0.3), "Stripe",
                        rot=(-4, 0, 0)))
    if t >= 2:
        ch.append(b.box("Splitter", (0, base + 0.05 * k, L * 0.5 + 0.15 * k), (w * 0.95, 0.1 * k, 0.4 * k), "Dark"))
        ch.append(b.box("Intake", (0, base + low + 0.25 * k, 0.4 * k), (0.8 * k, 0.35 * k, 0.9 * k), "Dark"))
        for sx in (-1, 1):
            ch.append(b.part("Exhaust", "cylinder", (sx * 0.5 * k, base + 0.25 * k, -L * 0.5 - 0.1 * k),
                             (0.35 * k, 0.2 * k, 0.35 * k), "Chrome", rot=(90, 0, 0)))
    for name, x, z in (("WheelFL", -1, 1), ("WheelFR", 1, 1), ("WheelRL", -1, -1), ("WheelRR", 1, -1)):
        ch.append(b.wheel(name, (x * (w * 0.5 - 0.1 * k), wr, z * L * 0.32), wr * 2, 0.7 * k * (1.2 if t == 2 else 1)))
    return ch, (w, base + low + 1.0 * k, L), []


def forklift(b):
    k, t = b.k, b.tier
    wf, wb = 0.75 * k, 0.55 * k
    w, L = 3.0 * k, 6.0 * k
    body_len = L * 0.62
    body_z = -L * 0.5 + body_len * 0.5
    base = wf * 0.9
    mast_z = body_z + body_len * 0.5 + 0.2 * k
    mast_h = 4.6 * k
    ch = [
        b.box("Body", (0, base + 0.6 * k, body_z), (w, 1.2 * k, body_len), "Body", bend=True),
        b.box("Counterweight", (0, base + 1.1 * k, -L * 0.5 + 0.45 * k), (w * 0.96, 1.3 * k, 0.9 * k), "Mast"),
        b.box("Seat", (0, base + 1.55 * k, body_z - 0.1 * k), (1.0 * k, 0.7 * k, 0.8 * k), "Dark"),
        b.box("Roof", (0, base + 3.4 * k, body_z + 0.1 * k), (w * 0.95, 0.12 * k, body_len * 0.75), "Dark"),
        b.box("Wheelhouse", (0, base + 1.35 * k, body_z + body_len * 0.35), (w * 0.6, 0.5 * k, 0.5 * k), "Dark"),
    ]
    for sx in (-1, 1):
        for sz in (-1, 1):
            ch.append(b.box("GuardPost", (sx * w * 0.44, base + 2.3 * k, body_z + 0.1 * k + sz * body_len * 0.33),
                            (0.14 * k, 2.2 * k, 0.14 * k), "Dark"))
        ch.append(b.box("MastRail", (sx * 0.7 * k, base + mast_h * 0.5 - 0.3 * k, mast_z),
                        (0.22 * k, mast_h, 0.3 * k), "Mast"))
        ch.append(b.box("Fork", (sx * 0.55 * k, 0.25 * k, mast_z + 1.1 * k), (0.25 * k, 0.12 * k, 2.2 * k), "Fork"))
    ch.append(b.box("Carriage", (0, 0.75 * k, mast_z + 0.15 * k), (1.9 * k, 1.1 * k, 0.15 * k), "Fork"))
    ch.append(b.box("MastTop", (0, base + mast_h - 0.35 * k, mast_z), (1.6 * k, 0.2 * k, 0.3 * k), "Mast"))
    ch.append(b.box("Beacon", (0, base + 3.55 * k, body_z - 0.3 * k), (0.35 * k, 0.25 * k, 0.35 * k), "Headlight"))
    if t >= 1:
        # A pallet on the forks.
        ch.append(b.box("Pallet", (0, 0.42 * k, mast_z + 1.2 * k), (2.0 * k, 0.22 * k, 1.9 * k), "Crate"))
        ch.append(b.box("Crate", (0, 1.25 * k, mast_z + 1.2 * k), (1.8 * k, 1.4 * k, 1.7 * k), "Crate"))
    if t >= 2:
        ch.append(b.box("Crate2", (0, 2.55 * k, mast_z + 1.2 * k), (1.6 * k, 1.2 * k, 1.5 * k), "Crate",
                        rot=(0, 8, 0)))
        ch.append(b.box("StripeL", (-w * 0.505, base + 0.6 * k, body_z), (0.03, 0.3 * k, body_len * 0.9), "Mast"))
        ch.append(b.box("StripeR", (w * 0.505, base + 0.6 * k, body_z), (0.03, 0.3 * k, body_len * 0.9), "Mast"))
    front_z = body_z + body_len * 0.3
    back_z = -L * 0.5 + 0.7 * k
    ch.append(b.wheel("WheelFL", (-w * 0.42, wf, front_z), wf * 2, 0.8 * k))
    ch.append(b.wheel("WheelFR", (w * 0.42, wf, front_z), wf * 2, 0.8 * k))
    ch.append(b.wheel("WheelRL", (-w * 0.4, wb, back_z), wb * 2, 0.6 * k))
    ch.append(b.wheel("WheelRR", (w * 0.4, wb, back_z), wb * 2, 0.6 * k))
    return ch, (w, base + mast_h, L), []


def cop_car(b):
    k, t = b.k, b.tier
    wr = 0.65 * k * (1.2 if t == 2 else 1.0)
    w, L = 3.4 * k, 6.9 * k
    base = wr * 1.0
    body_h = 1.0 * k if t < 2 else 1.4 * k
    cabin_h = 1.0 * k
    ch = [
        b.box("Body", (0, base + body_h * 0.5, 0), (w, body_h, L), "Body", bend=True),
        b.box("Doors", (0, base + body_h * 0.5, -0.2 * k), (w * 1.01, body_h * 0.7, L * 0.38),
              "Black" if t < 2 else "Chrome"),
        b.box("Cabin", (0, base + body_h + cabin_h * 0.5, -0.3 * k), (w * 0.84, cabin_h, L * (0.42 if t < 2 else 0.6)),
              "Glass", bend=True),
        b.box("Roof", (0, base + body_h + cabin_h, -0.3 * k), (w * 0.82, 0.1 * k, L * (0.36 if t < 2 else 0.55)),
              "Body"),
        b.box("Badge", (0, base + body_h * 0.5, -0.2 * k), (w * 1.02, 0.45 * k, 0.45 * k), "Badge"),
        b.box("HeadlightL", (-w * 0.36, base + body_h * 0.6, L * 0.5), (0.6 * k, 0.25 * k, 0.06), "Headlight"),
        b.box("HeadlightR", (w * 0.36, base + body_h * 0.6, L * 0.5), (0.6 * k, 0.25 * k, 0.06), "Headlight"),
        b.box("TaillightL", (-w * 0.38, base + body_h * 0.6, -L * 0.5), (0.5 * k, 0.25 * k, 0.06), "Taillight"),
        b.box("TaillightR", (w * 0.38, base + body_h * 0.6, -L * 0.5), (0.5 * k, 0.25 * k, 0.06), "Taillight"),
    ]
    # The light bar: red on the left, blue on the right, on a dark base.
    bar_y = base + body_h + cabin_h + 0.2 * k
    bar_w = w * (0.6 if t == 0 else 0.75)
    ch.append(b.box("LightBarBase", (0, bar_y - 0.08 * k, -0.3 * k), (bar_w, 0.12 * k, 0.6 * k), "Black"))
    ch.append(b.box("SirenRed", (-bar_w * 0.25, bar_y + 0.1 * k, -0.3 * k), (bar_w * 0.46, 0.28 * k, 0.5 * k),
                    "SirenRed"))
    ch.append(b.box("SirenBlue", (bar_w * 0.25, bar_y + 0.1 * k, -0.3 * k), (bar_w * 0.46, 0.28 * k, 0.5 * k),
                    "SirenBlue"))
    if t >= 1:
        ch.append(b.box("PushBar", (0, base + body_h * 0.45, L * 0.5 + 0.3 * k), (w * 0.7, body_h * 0.8, 0.15 * k),
                        "Black"))
        ch.append(b.box("Antenna", (w * 0.3, base + body_h + 0.8 * k, -L * 0.45), (0.05, 1.6 * k, 0.05), "Black"))
    if t >= 2:
        for sx in (-1, 1):
            ch.append(b.box("GrilleLight", (sx * 0.4 * k, base + body_h * 0.35, L * 0.5 + 0.02),
                            (0.35 * k, 0.2 * k, 0.05), "SirenRed" if sx < 0 else "SirenBlue"))
            ch.append(b.box("Step", (sx * w * 0.53, base + 0.1 * k, 0), (0.3 * k, 0.12 * k, L * 0.5), "Black"))
    for name, x, z in (("WheelFL", -1, 1), ("WheelFR", 1, 1), ("WheelRL", -1, -1), ("WheelRR", 1, -1)):
        ch.append(b.wheel(name, (x * (w * 0.5 - 0.12 * k), wr, z * L * 0.32), wr * 2, 0.75 * k))
    return ch, (w, bar_y + 0.3 * k, L), []


def dirt_bike(b):
    k, t = b.k * 1.05, b.tier
    wr = 1.05 * k
    L = 6.0 * k
    w = 1.1 * k
    axle = L * 0.36
    seat_y = wr * 2.0
    ch = [
        b.box("Frame", (0, wr * 1.35, 0), (0.45 * k, 0.6 * k, L * 0.55), "Dark", rot=(-8, 0, 0), bend=True),
        b.box("Tank", (0, seat_y, 0.7 * k), (w * 0.95, 0.7 * k, 1.6 * k), "Body", bend=True),
        b.box("Seat", (0, seat_y + 0.05 * k, -0.9 * k), (w * 0.8, 0.35 * k, 2.0 * k), "Seat", rot=(4, 0, 0)),
        b.box("Engine", (0, wr * 1.0, 0.1 * k), (w * 0.9, 0.9 * k, 1.2 * k), "Chrome"),
        b.box("FrontFender", (0, wr * 2.15, axle), (0.6 * k, 0.12 * k, 1.5 * k), "Body", rot=(-10, 0, 0)),
        b.box("RearFender", (0, seat_y + 0.15 * k, -L * 0.42), (0.6 * k, 0.12 * k, 1.6 * k), "Body", rot=(12, 0, 0)),
        b.box("Fork", (0, wr * 1.6, axle - 0.35 * k), (0.3 * k, wr * 1.4, 0.22 * k), "Chrome", rot=(-22, 0, 0)),
        b.box("Handlebar", (0, seat_y + 0.75 * k, axle - 0.8 * k), (w * 1.9, 0.14 * k, 0.14 * k), "Dark"),
        b.box("NumberPlate", (0, seat_y + 0.35 * k, axle - 0.55 * k), (0.9 * k, 0.7 * k, 0.06), "Helmet",
              rot=(-22, 0, 0)),
        b.box("Swingarm", (0, wr * 1.05, -L * 0.2), (0.35 * k, 0.25 * k, L * 0.36), "Dark", rot=(6, 0, 0)),
        b.part("Exhaust", "cylinder", (w * 0.5, seat_y - 0.3 * k, -L * 0.3), (0.3 * k, 0.9 * k, 0.3 * k), "Chrome",
               rot=(70, 0, 0)),
    ]
    if t >= 1:
        # A rider leaning over the bars.
        ch.append(b.box("RiderBody", (0, seat_y + 1.1 * k, -0.4 * k), (1.1 * k, 1.6 * k, 0.8 * k), "Rider",
                        rot=(25, 0, 0)))
        ch.append(b.part("Helmet", "sphere", (0, seat_y + 2.1 * k, 0.15 * k), (0.95 * k,) * 3, "Helmet"))
        ch.append(b.box("Visor", (0, seat_y + 2.1 * k, 0.6 * k), (0.7 * k, 0.3 * k, 0.1), "Glass"))
        for sx in (-1, 1):
            ch.append(b.box("RiderArm", (sx * 0.55 * k, seat_y + 1.2 * k, 0.35 * k), (0.3 * k, 0.3 * k, 1.4 * k),
                            "Rider", rot=(20, 0, 0)))
            ch.append(b.box("RiderLeg", (sx * 0.55 * k, seat_y - 0.1 * k, -0.4 * k), (0.35 * k, 0.35 * k, 1.4 * k),
                            "Seat", rot=(-30, 0, 0)))
    if t >= 2:
        ch.append(b.box("Headlight", (0, seat_y + 0.4 * k, axle - 0.5 * k), (0.5 * k, 0.35 * k, 0.08), "Headlight",
                        rot=(-22, 0, 0)))
        ch.append(b.box("Wing", (0, seat_y + 0.5 * k, -L * 0.5), (w * 1.8, 0.1 * k, 0.5 * k), "Body"))
    ch.append(b.wheel("WheelFront", (0, wr, axle), wr * 2, 0.5 * k))
    ch.append(b.wheel("WheelRear", (0, wr, -axle), wr * 2, 0.6 * k))
    ch.append(trail(b, "Trail", (w * 0.5, seat_y - 0.3 * k, -L * 0.5), 0.6 * k, [1.0, 0.85, 0.5, 0.8]))
    height = seat_y + (2.6 * k if t >= 1 else 1.0 * k)
    return ch, (w * 1.6, height, L), []


def plane(b):
    k, t = b.k, b.tier
    L = 8.0 * k
    fus_w, fus_h = 1.6 * k, 1.7 * k
    y = 1.9 * k
    span = 8.5 * k * (1.05 if t == 2 else 1.0)
    ch = [
        b.box("Fuselage", (0, y, 0), (fus_w, fus_h, L * 0.8), "Body", bend=True),
        b.box("Nose", (0, y, L * 0.42), (fus_w * 0.8, fus_h * 0.8, L * 0.1), "Body"),
        b.box("Tail", (0, y + 0.15 * k, -L * 0.45), (fus_w * 0.5, fus_h * 0.6, L * 0.12), "Body"),
        b.box("Canopy", (0, y + fus_h * 0.6, L * 0.08), (fus_w * 0.7, 0.7 * k, L * 0.2), "Glass"),
        b.box("Wing", (0, y - 0.2 * k, L * 0.1), (span, 0.2 * k, 2.2 * k), "Wing", bend=True),
        b.box("Stabiliser", (0, y + 0.2 * k, -L * 0.45), (span * 0.4, 0.15 * k, 1.1 * k), "Wing"),
        b.box("Fin", (0, y + 1.1 * k, -L * 0.46), (0.15 * k, 1.8 * k, 1.2 * k), "Wing"),
        b.box("Stripe", (0, y, 0), (fus_w * 1.02, 0.25 * k, L * 0.7), "Stripe"),
        b.box("Strut", (0, y * 0.5, L * 0.22), (1.8 * k, 0.12 * k, 0.2 * k), "Dark"),
    ]
    if t >= 1:
        # A second wing above: a biplane.
        ch.append(b.box("UpperWing", (0, y + 1.6 * k, L * 0.12), (span * 0.95, 0.18 * k, 2.0 * k), "Wing"))
        for sx in (-1, 1):
            ch.append(b.box("WingStrut", (sx * span * 0.35, y + 0.7 * k, L * 0.12), (0.12 * k, 1.7 * k, 0.12 * k),
                            "Dark"))
    if t >= 2:
        for sx in (-1, 1):
            ch.append(b.part("Pod", "capsule", (sx * span * 0.25, y - 0.55 * k, L * 0.12), (0.6 * k, 0.8 * k, 0.6 * k),
                             "Body", rot=(90, 0, 0)))
            ch.append(b.box("Winglet", (sx * span * 0.5, y + 0.2 * k, L * 0.1), (0.15 * k, 0.7 * k, 1.8 * k), "Wing"))
    # The propeller turns with the wheels, about the plane's length.
    blade = 3.6 * k * (1.15 if t == 2 else 1.0)
    prop = [b.box("BladeA", (0, 0, 0), (0.15 * k, blade, 0.35 * k), "Prop"),
            b.box("Spinner", (0.2 * k, 0, 0), (0.5 * k, 0.5 * k, 0.5 * k), "Chrome")]
    if t >= 1:
        prop.append(b.box("BladeB", (0, 0, 0), (0.15 * k, 0.35 * k, blade), "Prop"))
    ch.append(b.spinner("Propeller", (0, y, L * 0.48), prop))
    ch.append(b.wheel("WheelL", (-0.9 * k, 0.45 * k, L * 0.22), 0.9 * k, 0.35 * k))
    ch.append(b.wheel("WheelR", (0.9 * k, 0.45 * k, L * 0.22), 0.9 * k, 0.35 * k))
    for sx, side in ((-1, "L"), (1, "R")):
        ch.append(trail(b, "WingTrail" + side, (sx * span * 0.5, y - 0.2 * k, L * 0.05), 0.4 * k,
                        [1.0, 1.0, 1.0, 0.7]))
    height = y + (2.0 * k if t >= 1 else 1.9 * k)
    # The box covers the fuselage and the inner wing: the wing tips stay out of the way.
    return ch, (min(span, fus_w * 4.0), height, L), []


BUILDERS = {"MAN": man, "UTE": ute, "TRUCK": truck, "CAR": car, "FORKLIFT": forklift, "COP_CAR": cop_car,
            "DIRT_BIKE": dirt_bike, "PLANE": plane}


def build(vtype, tier):
    b = Builder(vtype, tier)
    children, (w, h, L), extra = BUILDERS[vtype](b)
    pfx_y = min(h * 0.35, 2.0 * b.k)
    pfx, pfx_refs = ramp_pfxs(b, -L * 0.5 - 0.3, pfx_y, w * 0.25)
    vehicle = {"type": "Vehicle", "_scale": SCALE_RANGE, "_wheels": b.wheels, "_rampPfxs": pfx_refs,
               "_minSpeedForRampPfxs": MIN_SPEED_FOR_RAMP_PFXS}
    root = {
        "name": "%s_%d" % (vtype, tier),
        "components": [vehicle, {"type": "BoxCollider", "_size": r3((w, h, L)), "_center": r3((0, h * 0.5, 0))}]
        + extra,
        "children": [{"name": "Visual", "children": children}] + pfx,
    }
    return {"root": root}, h, b.used_materials


def material(shader, color, emission, slice_height):
    m = {"type": "Material", "_shader": shader, "_color": color,
         "_values": {"_SliceBottom": -0.5, "_SliceHeight": round(slice_height, 3)}}
    if emission:
        m["_values"]["_EmissionColor"] = [emission[0], emission[1], emission[2], 1]
    return m


def man_animation():
    """Two states: standing and running. "Speed_f" picks the state and sets the run's pace."""
    def limb_curves(swing_leg, swing_arm, length):
        curves = []
        keys = lambda a: {"keys": [[0, a], [length * 0.5, -a], [length, a]]}
        for name, a in (("LegL", swing_leg), ("LegR", -swing_leg), ("ArmL", -swing_arm), ("ArmR", swing_arm)):
            curves.append({"path": name, "type": "Transform", "property": "localEulerAngles.x", "curve": keys(a)})
        return curves

    run = {"type": "AnimationClip", "length": 0.6, "wrapMode": "Loop", "curves": limb_curves(40, 35, 0.6)}
    run["curves"].append({"path": "", "type": "Transform", "property": "localPosition.y",
                          "curve": {"keys": [[0, 0], [0.15, 0.25], [0.3, 0], [0.45, 0.25], [0.6, 0]]}})
    idle = {"type": "AnimationClip", "length": 1.0, "wrapMode": "Loop", "curves": limb_curves(0, 0, 1.0)}
    idle["curves"].append({"path": "", "type": "Transform", "property": "localPosition.y",
                           "curve": {"keys": [[0, 0], [1.0, 0]]}})
    controller = {
        "type": "AnimatorControllerAsset",
        "parameters": [{"name": "Speed_f", "type": "Float", "default": 1}],
        "defaultState": "Run",
        "states": [
            {"name": "Idle", "clip": {"asset": "animations/vehicles/ManIdle.json"}},
            {"name": "Run", "clip": {"asset": "animations/vehicles/ManRun.json"}, "speedParameter": "Speed_f"},
        ],
        "transitions": [
            {"from": "Run", "to": "Idle", "duration": 0.15,
             "conditions": [{"parameter": "Speed_f", "mode": "Less", "threshold": 0.1}]},
            {"from": "Idle", "to": "Run", "duration": 0.15,
             "conditions": [{"parameter": "Speed_f", "mode": "Greater", "threshold": 0.1}]},
        ],
    }
    return {"ManRun.json": run, "ManIdle.json": idle, "Man.json": controller}


PENDING = {}


def write(path, doc):
    PENDING[path] = json.dumps(doc, indent=1) + "\n"


def main():
    for vtype in TYPES:
        bodies, extra = PALETTES[vtype]
        for tier in range(3):
            doc, h, used = build(vtype, tier)
            write(os.path.join(TEMPLATES, "%s_%d.json" % (vtype, tier)), doc)
            roles = dict(COMMON_ROLES)
            roles.update(extra)
            roles["Body"] = (bodies[tier], None)
            # The dissolve sweeps the vehicle at its middle growth: a little is left over at
            # the top of the sweep when it is fully grown.
            slice_height = h * (SCALE_RANGE[0] + SCALE_RANGE[1]) * 0.5 + 0.5
            for role in sorted(used):
                if role not in roles:
                    raise SystemExit("%s: no colour for the material role '%s'" % (vtype, role))
                color, emission = roles[role]
                write(os.path.join(MATERIALS, "%s_%d" % (vtype, tier), "%s.json" % role),
                      material("Vehicle", color, emission, slice_height))
    for name, doc in man_animation().items():
        write(os.path.join(ANIMATIONS, name), doc)
    return run(PENDING, ROOT, sys.argv[1:], owned=(TEMPLATES, MATERIALS),
               summary="wrote %d vehicle templates to %s" % (len(TYPES) * 3, os.path.relpath(TEMPLATES, ROOT)))


if __name__ == "__main__":
    sys.exit(main())
