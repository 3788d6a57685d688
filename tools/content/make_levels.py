#!/usr/bin/env python3
"""Builds the "Game" scene with its eight levels, the game's data asset and the level materials.

    tools/content/make_levels.py [--check]

Writes, under assets/ beside this tools folder:
    scenes/Game.json         the game scene: controller, player, lighting, camera rig, the wall
                             fracture service, eight levels
    data/GameData.json       evolve thresholds, ramp power, the vehicle templates of each type
    materials/levels/*.json  one palette per level
and lists the scenes in project.json (make_main.py sets "mainScene"). With --check nothing is written; the run fails when the
files on disk differ from what would be written.

Each level is a track authored as a handful of turtle moves (straights, turns, slopes and a
jump). The moves become the anchors of an auto-smoothed Bezier path; everything placed along
the track (road pieces, pickups, gates, walls, hazards, supports, scenery) is positioned with
the same Bezier maths the engine samples the path with, so it sits on the road. The road is
split at the jump: each piece carries an exact sub-curve of the track (de Casteljau split) as
its own path, so the gap lines up with the vehicle's flight along the track.

The output depends only on this file and on the files it reads when they exist (the camera
rig, the track templates: the points block's shape, the gates, the fracture service): fixed
seeds, sorted keys, rounded numbers. Run it again after any of them changes.
"""

import json
import math
import os
import random
import sys
from content_json import dump, run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
CAMERA_RIG = os.path.join(HERE, "camera_rig.json")

# ---- tuning shared by every level ----------------------------------------------------------------

ROAD_WIDTH = 36.0
ROAD_THICKNESS = 2.0
PATH_SPACING = 2.0
MAX_LEFT_RIGHT = 12.0
PLAYER_SPEED = 70.0
FAST_GATE_SPEED = 92.0
SLOW_GATE_SPEED = 55.0

# Ramp: a flat run-in, a curve up to RAMP_ANGLE, then a straight to the lip.
RAMP_ANGLE = 24.0
RAMP_RADIUS = 70.0
RAMP_STRAIGHT = 70.0
RAMP_RUN_IN = 10.0
# End zone: the landing plateau and the blocks lie this far below the end of the track.
END_ZONE_DROP = 20.0
LANDING_WIDTH = 40.0
BLOCK_WIDTH = 40.0
BLOCK_DEPTH = 100.0
BLOCK_COUNT = 10
FIRST_BLOCK_Z = 400.0    # EndZone.POINTS_START_Z
BLOCK_STEP_Z = 100.0     # EndZone.POINTS_OFFSET_Z

GAME_DATA = {
    "_baseRampPower": 110.0,
    "_tapMultiplier": 2.5,
    "_numTapsForGaugeMax": 12,
    "_evolvePoints": [0, 10, 25],
}
GRAVITY = -40.0
PLAYER_MASS = 80.0

TYPES = ["MAN", "UTE", "TRUCK", "CAR", "FORKLIFT", "COP_CAR", "DIRT_BIKE", "PLANE"]
BLOCK_SCORES = [10, 20, 30, 40, 50, 60, 80, 100, 150, 200]


def r(x, digits=3):
    v = round(float(x), digits)
    return 0.0 if v == 0 else v


def rv(v, digits=3):
    return [r(c, digits) for c in v]


# ---- vectors ---------------------------------------------------------------------------------------

def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def length(a): return math.sqrt(dot(a, a))
def lerp(a, b, t): return add(a, mul(sub(b, a), t))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    n = length(a)
    return (0.0, 0.0, 0.0) if n < 1e-12 else mul(a, 1.0 / n)


# ---- Bezier paths (the engine's rules) ---------------------------------------------------------------

def smooth_segments(points):
    """Control points of an auto-smoothed path through `points`: each anchor's handles lie along
    the line from its previous to its next anchor, a third of the segment's chord long."""
    n = len(points)

    def through(k):
        prev = points[k - 1 if k > 0 else k]
        nxt = points[k + 1 if k + 1 < n else k]
        return norm(sub(nxt, prev))

    segs = []
    for i in range(n - 1):
        a, b = points[i], points[i + 1]
        chord = length(sub(b, a))
        segs.append((a, add(a, mul(through(i), chord / 3)), sub(b, mul(through(i + 1), chord / 3)), b))
    return segs


def bez(seg, t):
    p0, c0, c1, p1 = seg
    u = 1 - t
    return add(add(mul(p0, u * u * u), mul(c0, 3 * u * u * t)), add(mul(c1, 3 * u * t * t), mul(p1, t * t * t)))


def bez_d(seg, t):
    p0, c0, c1, p1 = seg
    u = 1 - t
    return add(add(mul(sub(c0, p0), 3 * u * u), mul(sub(c1, c0), 6 * u * t)), mul(sub(p1, c1), 3 * t * t))


def split(seg, t):
    """de Casteljau: the two halves of a cubic at t."""
    p0, c0, c1, p1 = seg
    a, b, c = lerp(p0, c0, t), lerp(c0, c1, t), lerp(c1, p1, t)
    d, e = lerp(a, b, t), lerp(b, c, t)
    f = lerp(d, e, t)
    return (p0, a, d, f), (f, e, c, p1)


class Path:
    """A path sampled finely by arc length: point, tangent and frame at a distance."""

    def __init__(self, segments, fine=4.0):
        self.segs = segments
        self.table = [(0.0, 0, 0.0)]  # (distance, segment, t)
        total = 0.0
        for s, seg in enumerate(segments):
            net = length(sub(seg[1], seg[0])) + length(sub(seg[2], seg[1])) + length(sub(seg[3], seg[2]))
            n = max(16, int(math.ceil(net * fine)))
            prev = seg[0]
            for k in range(1, n + 1):
                t = k / n
                p = bez(seg, t)
                total += length(sub(p, prev))
                prev = p
                self.table.append((total, s, t))
        self.length = total

    def locate(self, d):
        d = min(max(d, 0.0), self.length)
        lo, hi = 0, len(self.table) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.table[mid][0] < d:
                lo = mid
            else:
                hi = mid
        d0, s0, t0 = self.table[lo]
        d1, s1, t1 = self.table[hi]
        if s0 != s1:
            t0 = 0.0
        f = 0.0 if d1 <= d0 else (d - d0) / (d1 - d0)
        return s1, t0 + (t1 - t0) * f

    def point(self, d):
        s, t = self.locate(d)
        return bez(self.segs[s], t)

    def tangent(self, d):
        s, t = self.locate(d)
        return norm(bez_d(self.segs[s], t))

    def frame(self, d):
        """(point, tangent, right, up) with the up made from world up (no banking)."""
        p, t = self.point(d), self.tangent(d)
        up = norm(sub((0.0, 1.0, 0.0), mul(t, t[1])))
        right = norm(cross(up, t))
        return p, t, right, up

    def euler(self, d):
        t = self.tangent(d)
        return (-math.degrees(math.asin(max(-1.0, min(1.0, t[1])))), math.degrees(math.atan2(t[0], t[2])), 0.0)

    def place(self, d, x=0.0, y=0.0):
        p, t, right, up = self.frame(d)
        return add(add(p, mul(right, x)), mul(up, y))

    def piece(self, d0, d1):
        """Explicit anchors (position, in, out) of the exact sub-curve between two distances."""
        s0, t0 = self.locate(d0)
        s1, t1 = self.locate(d1)
        curves = []
        for s in range(s0, s1 + 1):
            seg = self.segs[s]
            a = t0 if s == s0 else 0.0
            b = t1 if s == s1 else 1.0
            if s == s0 and a > 0:
                seg = split(seg, a)[1]
                b = (b - a) / (1 - a) if a < 1 else 1.0
            if b < 1:
                seg = split(seg, b)[0]
            curves.append(seg)
        anchors = []
        for i, c in enumerate(curves):
            if i == 0:
                anchors.append({"position": c[0], "out": sub(c[1], c[0])})
            else:
                anchors[-1]["out"] = sub(c[1], c[0])
            anchors.append({"position": c[3], "in": sub(c[2], c[3])})
        return anchors


def anchors_json(anchors):
    out = []
    for a in anchors:
        j = {"position": rv(a["position"])}
        if "in" in a:
            j["in"] = rv(a["in"])
        if "out" in a:
            j["out"] = rv(a["out"])
        out.append(j)
    return out


# ---- templates of the other content tools (read when they exist) ----------------------------------

def load_template(rel):
    full = os.path.join(ASSETS, rel)
    if not os.path.exists(full):
        return None
    with open(full) as f:
        return json.load(f).get("root")


def root_has(rel, component):
    root = load_template(rel)
    return root is None or any(c.get("type") == component for c in root.get("components", []))


def solid_box_extent(root):
    """(centre, size) of the first solid BoxCollider of a template, in the template root's frame
    (the root's own placement left out, as the blocks are placed by it under the holder)."""
    def visit(o, offset, scale, top):
        pos = o.get("position", [0, 0, 0])
        sc = o.get("scale", [1, 1, 1])
        if not top:
            offset = tuple(offset[i] + pos[i] * scale[i] for i in range(3))
            scale = tuple(scale[i] * sc[i] for i in range(3))
        else:
            scale = tuple(sc)
        for c in o.get("components", []):
            if c.get("type") == "BoxCollider" and not c.get("_isTrigger", False):
                centre = c.get("_center", [0, 0, 0])
                size = c.get("_size", [1, 1, 1])
                return (tuple(offset[i] + centre[i] * scale[i] for i in range(3)),
                        tuple(size[i] * scale[i] for i in range(3)))
        for child in o.get("children", []):
            found = visit(child, offset, scale, False)
            if found:
                return found
        return None
    return visit(root, (0.0, 0.0, 0.0), (1.0, 1.0, 1.0), True) if root else None


# ---- level recipes ---------------------------------------------------------------------------------
# Moves: ("S", length, rise) a straight; ("T", yaw degrees, length, rise) a steady turn (positive
# turns right); ("J", length, height) a jump: a kicker, a gap flown along the track, a landing.
# Every track ends heading along world +z, on a flat straight before the ramp.

LEVELS = [
    {"type": "MAN", "name": "Meadow", "seed": 11, "difficulty": 0.0,
     "moves": [("S", 200, 0), ("T", 35, 220, 12), ("S", 120, 0), ("T", -35, 220, -6), ("J", 150, 14),
               ("S", 130, 10), ("T", -30, 200, 0), ("T", 30, 200, -12), ("T", 25, 200, 0), ("T", -25, 200, 0),
               ("S", 180, 0)],
     "palette": {"road": "#5B6378", "edge": "#FFFFFF", "dash": "#FFD23F", "ground": "#7BC96F",
                 "ramp": "#FF8C42", "support": "#C9B79C", "decorA": "#3E8E41", "decorB": "#8D6E63",
                 "skyTop": "#5AB8F5", "skyBottom": "#DDF3FF", "fog": "#CFEAFF", "ambient": [0.56, 0.6, 0.68, 1]},
     "decor": "trees"},
    {"type": "UTE", "name": "Desert", "seed": 23, "difficulty": 0.15,
     "moves": [("S", 120, 0), ("T", -40, 240, 0), ("S", 100, 16), ("T", 60, 260, 0), ("J", 160, 16),
               ("S", 100, -16), ("T", -20, 180, 8), ("S", 120, 0), ("T", -30, 200, -8), ("T", 30, 160, 0),
               ("S", 160, 0)],
     "palette": {"road": "#6E5A4A", "edge": "#FFF3D6", "dash": "#FFFFFF", "ground": "#E8C07D",
                 "ramp": "#E4572E", "support": "#B08968", "decorA": "#5C9E4B", "decorB": "#C97B4A",
                 "skyTop": "#F7A95C", "skyBottom": "#FFF0D2", "fog": "#FBE3C0", "ambient": [0.66, 0.6, 0.55, 1]},
     "decor": "cacti"},
    {"type": "TRUCK", "name": "Autumn Hills", "seed": 37, "difficulty": 0.3,
     "moves": [("S", 120, 0), ("T", 45, 220, 18), ("T", -45, 220, 0), ("S", 100, -18), ("J", 160, 16),
               ("T", -50, 260, 10), ("S", 120, 0), ("T", 50, 260, -10), ("S", 100, 12), ("T", 20, 140, 0),
               ("T", -20, 140, -12), ("S", 160, 0)],
     "palette": {"road": "#4A4E5A", "edge": "#FFE8A3", "dash": "#FFFFFF", "ground": "#D98E4A",
                 "ramp": "#3D5A80", "support": "#9C6644", "decorA": "#E76F51", "decorB": "#F4A261",
                 "skyTop": "#6CA6D9", "skyBottom": "#F6E7D8", "fog": "#EEDCC8", "ambient": [0.6, 0.56, 0.52, 1]},
     "decor": "trees"},
    {"type": "CAR", "name": "Neon City", "seed": 41, "difficulty": 0.45,
     "moves": [("S", 100, 0), ("T", -60, 200, 0), ("S", 100, 14), ("T", 60, 200, 0), ("J", 170, 18),
               ("S", 80, -14), ("T", 40, 160, 0), ("T", -40, 160, 10), ("T", -30, 150, -10),
               ("T", 30, 140, 0), ("S", 120, 0)],
     "palette": {"road": "#2B2D42", "edge": "#00F5D4", "dash": "#F15BB5", "ground": "#3A3D5C",
                 "ramp": "#F15BB5", "support": "#5A5F86", "decorA": "#9B5DE5", "decorB": "#00BBF9",
                 "skyTop": "#2E2A6E", "skyBottom": "#C38FE0", "fog": "#8C72C7", "ambient": [0.5, 0.48, 0.62, 1]},
     "decor": "towers"},
    {"type": "FORKLIFT", "name": "Dockyard", "seed": 53, "difficulty": 0.55,
     "moves": [("S", 120, 0), ("T", 50, 220, 0), ("T", -50, 220, 16), ("S", 120, 0), ("J", 170, 18),
               ("S", 100, -16), ("T", -45, 220, 0), ("S", 100, 10), ("T", 45, 220, 0), ("T", 30, 180, -10),
               ("T", -30, 180, 0), ("S", 170, 0)],
     "palette": {"road": "#4F5D75", "edge": "#FFC300", "dash": "#FFFFFF", "ground": "#8FA3B8",
                 "ramp": "#FFC300", "support": "#6C757D", "decorA": "#E63946", "decorB": "#457B9D",
                 "skyTop": "#7FB3E6", "skyBottom": "#E6EEF7", "fog": "#D4E0EC", "ambient": [0.58, 0.6, 0.64, 1]},
     "decor": "crates"},
    {"type": "COP_CAR", "name": "Sunset Boulevard", "seed": 67, "difficulty": 0.7,
     "moves": [("S", 90, 0), ("T", -45, 160, 12), ("T", 45, 160, 0), ("S", 90, -12), ("J", 170, 18),
               ("T", 60, 170, 0), ("S", 70, 14), ("T", -60, 170, 0), ("J", 150, 14), ("S", 70, -14),
               ("T", 25, 80, 0), ("T", -25, 80, 0), ("S", 70, 0)],
     "palette": {"road": "#3D3B4F", "edge": "#FFD6A5", "dash": "#FFFFFF", "ground": "#7B5EA7",
                 "ramp": "#1D3557", "support": "#574B90", "decorA": "#FF6F91", "decorB": "#FFC75F",
                 "skyTop": "#FF6F91", "skyBottom": "#FFD6A5", "fog": "#F7B7A3", "ambient": [0.66, 0.54, 0.6, 1]},
     "decor": "towers"},
    {"type": "DIRT_BIKE", "name": "Red Canyon", "seed": 79, "difficulty": 0.85,
     "moves": [("S", 90, 0), ("T", 55, 180, 16), ("J", 160, 18), ("T", -70, 210, 0), ("S", 100, -16),
               ("T", 45, 160, 10), ("J", 150, 16), ("T", -30, 140, 0), ("S", 100, -10), ("T", 40, 160, 0),
               ("T", -40, 160, 12), ("S", 70, -12), ("S", 130, 0)],
     "palette": {"road": "#6B4226", "edge": "#FFE5B4", "dash": "#FFFFFF", "ground": "#B5542D",
                 "ramp": "#2A9D8F", "support": "#8C4A2F", "decorA": "#D9774B", "decorB": "#7F3B1D",
                 "skyTop": "#E9804F", "skyBottom": "#FFE3C9", "fog": "#F2C4A0", "ambient": [0.64, 0.54, 0.5, 1]},
     "decor": "rocks"},
    {"type": "PLANE", "name": "Sky Peaks", "seed": 97, "difficulty": 1.0,
     "moves": [("S", 90, 0), ("T", -50, 200, 20), ("J", 170, 20), ("T", 70, 190, 0), ("S", 90, -20),
               ("T", -40, 170, 14), ("J", 160, 18), ("T", 40, 170, 0), ("S", 80, -14), ("T", -20, 200, 0),
               ("S", 130, 0)],
     "palette": {"road": "#34495E", "edge": "#FFFFFF", "dash": "#7FDBFF", "ground": "#E3F2FD",
                 "ramp": "#FF4136", "support": "#90A4AE", "decorA": "#FFFFFF", "decorB": "#78909C",
                 "skyTop": "#1E6FD9", "skyBottom": "#BFE6FF", "fog": "#D6EEFF", "ambient": [0.6, 0.64, 0.72, 1]},
     "decor": "peaks"},
]


def smoothstep(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


def turtle(moves):
    """Anchor points of a track, and the distance ranges (by anchor) of its jumps."""
    pos = (0.0, 0.0, 0.0)
    yaw = 0.0
    pts = [pos]
    jumps = []
    for move in moves:
        kind = move[0]
        if kind == "S" or kind == "T":
            if kind == "S":
                _, dist, rise = move
                turn = 0.0
            else:
                _, turn, dist, rise = move
            steps = max(2, int(math.ceil(dist / (35.0 if turn else 60.0))))
            y0 = pos[1]
            for k in range(1, steps + 1):
                heading = math.radians(yaw + turn * (k - 0.5) / steps)
                step = dist / steps
                x = pos[0] + math.sin(heading) * step
                z = pos[2] + math.cos(heading) * step
                y = y0 + rise * smoothstep(k / steps)
                pos = (x, y, z)
                pts.append(pos)
            yaw += turn
        elif kind == "J":
            _, dist, height = move
            heading = math.radians(yaw)
            fwd = (math.sin(heading), 0.0, math.cos(heading))
            y0 = pos[1]
            # Kicker lip at a quarter, apex at the middle, touch-down at three quarters.
            profile = [(0.25, 0.45), (0.5, 1.0), (0.75, 0.45), (1.0, 0.0)]
            start = len(pts) - 1
            base = pos
            for f, h in profile:
                p = add(base, mul(fwd, dist * f))
                pos = (p[0], y0 + height * h, p[2])
                pts.append(pos)
            jumps.append((start + 1, start + 3))  # the gap runs from the lip to the touch-down
        else:
            raise ValueError("unknown move " + repr(move))
    if abs(yaw) > 1e-6:
        raise ValueError("a track must end heading along +z (it ends at yaw %.1f)" % yaw)
    return pts, jumps


# ---- scene pieces ------------------------------------------------------------------------------------

def material(name, color, shader="Lit"):
    return {"type": "Material", "_shader": shader, "_color": color}


def mat_ref(level_no, name):
    return {"asset": "materials/levels/L%d_%s.json" % (level_no, name)}


def box(name, pos, scale, mat, rot=(0, 0, 0), primitive="box"):
    o = {"name": name, "position": rv(pos), "scale": rv(scale),
         "components": [{"type": "MeshRenderer", "_primitive": primitive, "_materials": [mat]}]}
    if any(rot):
        o["rotation"] = rv(rot)
    return o


def solid_box(name, pos, scale, mat):
    o = box(name, pos, scale, mat)
    o["layer"] = 12
    o["components"].append({"type": "BoxCollider"})
    return o


def road_object(name, oid, anchors, width, thickness, mats, edge=1.2, dash=(6.0, 10.0)):
    return {
        "name": name,
        "id": oid,
        "components": [
            {"type": "TrackPath", "_spacing": PATH_SPACING, "_autoSmooth": False, "_normals": "WorldUp",
             "_anchors": anchors_json(anchors)},
            {"type": "RoadMesh", "_width": width, "_thickness": thickness, "_edgeWidth": edge,
             "_dashLength": dash[0], "_dashGap": dash[1]},
            {"type": "MeshFilter", "id": oid + "_mf"},
            {"type": "MeshRenderer", "_materials": mats},
            {"type": "RoadCollider", "_meshFilter": {"ref": oid + "_mf"}},
        ],
    }


def straight_anchors(a, b):
    d = sub(b, a)
    return [{"position": a, "out": mul(d, 1 / 3)}, {"position": b, "in": mul(d, -1 / 3)}]


def template(name, path, pos, rot, override=None):
    o = {"name": name, "template": path, "position": rv(pos)}
    if any(abs(c) > 1e-9 for c in rot):
        o["rotation"] = rv(rot, 2)
    if override:
        o["override"] = override
    return o


class Layout:
    """Track objects along a level: patterns of pickups, gates, walls and hazards."""

    def __init__(self, path, level_no, seed, difficulty, no_go):
        self.path = path
        self.n = level_no
        self.rng = random.Random(seed)
        self.difficulty = difficulty
        self.no_go = no_go  # distance ranges where nothing solid may stand (jump gaps)
        self.objects = []
        self.counts = {"EVOLVE": 0, "DEVOLVE": 0, "gate": 0, "wall": 0, "hazard": 0, "pit": 0}

    def in_gap(self, d):
        return any(a - 10 <= d <= b + 10 for a, b in self.no_go)

    def add(self, kind, d, x=0.0, y=0.0, override=None):
        tpl = {"EVOLVE": "PickupEvolve", "DEVOLVE": "PickupDevolve", "fast": "SpeedGateFast",
               "slow": "SpeedGateSlow", "wall": "Wall", "hazard": "Hazard", "pit": "KillZone"}[kind]
        key = {"fast": "gate", "slow": "gate"}.get(kind, kind)
        self.counts[key] += 1
        name = "%s %d" % (tpl, self.counts[key])
        self.objects.append(template(name, "templates/track/%s.json" % tpl, self.path.place(d, x, y),
                                     self.path.euler(d), override))

    def pickup(self, good, d, x):
        # Pickups flown through over a jump stay on the track's line, in the air.
        self.add("EVOLVE" if good else "DEVOLVE", d, x)

    # Each pattern takes the distance where it starts and returns where it ends.
    def row(self, d):
        x = self.rng.choice([-8.0, -4.0, 0.0, 4.0, 8.0])
        n = self.rng.randint(4, 6)
        for i in range(n):
            self.pickup(True, d + i * 11, x)
        return d + n * 11

    def slalom(self, d):
        n = 7
        phase = self.rng.choice([0.0, math.pi])
        for i in range(n):
            self.pickup(True, d + i * 12, 8.0 * math.sin(phase + i * math.pi / 3))
        return d + n * 12

    def choice(self, d):
        side = self.rng.choice([-1.0, 1.0])
        n = 4
        for i in range(n):
            self.pickup(True, d + i * 12, side * 7.5)
            self.pickup(False, d + i * 12, -side * 7.5)
        return d + n * 12

    def gauntlet(self, d):
        lanes = [-9.0, 0.0, 9.0]
        for k in range(2):
            free = self.rng.randrange(3)
            for i, x in enumerate(lanes):
                self.pickup(i == free, d + k * 24, x)
        return d + 36

    def wall(self, d):
        if self.in_gap(d):
            return d
        self.add("wall", d)
        for i in range(3):
            self.pickup(True, d + 16 + i * 10, 0.0)
        return d + 46

    def gate(self, d):
        if self.in_gap(d):
            return d
        fast = self.rng.random() < 0.6
        tpl = "templates/track/SpeedGate%s.json" % ("Fast" if fast else "Slow")
        override = None
        if root_has(tpl, "SpeedGate"):
            override = {"SpeedGate": {"_speed": FAST_GATE_SPEED if fast else SLOW_GATE_SPEED}}
        self.add("fast" if fast else "slow", d, override=override)
        return d + 20

    # A row of pickups shows the safe line; the kill zone comes a little after its last one,
    # once the scale punch of the pickups has died down (a punched vehicle is half as big
    # again for a moment).
    def hazard(self, d):
        if self.in_gap(d) or self.in_gap(d + 70):
            return d
        side = self.rng.choice([-1.0, 1.0])
        for i in range(3):
            self.pickup(True, d + i * 12, -side * 7.0)
        # Harder levels reach further into the road: on the first ones a vehicle that runs
        # down the middle passes, on the last ones it has to be steered round.
        self.add("hazard", d + 60, side * (9.5 - 3.5 * self.difficulty))
        return d + 70

    def pit(self, d):
        if self.in_gap(d) or self.in_gap(d + 90):
            return d
        side = self.rng.choice([-1.0, 1.0])
        for i in range(4):
            self.pickup(True, d + i * 12, -side * 6.0)
        self.add("pit", d + 76, side * (10.5 - 2.5 * self.difficulty))
        return d + 90

    def jump_row(self, a, b):
        mid = (a + b) / 2
        for i in range(-2, 3):
            self.pickup(True, mid + i * 14, 0.0)

    # Pickups and length of each pattern (for planning; the patterns place their own).
    SIZES = {"row": (5, 55), "slalom": (7, 84), "choice": (8, 48), "gauntlet": (6, 36), "wall": (3, 46),
             "gate": (0, 20), "hazard": (3, 70), "pit": (4, 90)}

    def build(self, start, end):
        """A fixed mix of patterns for the level's difficulty, shuffled and spread evenly."""
        t = self.difficulty
        plan = (["gate"] * (1 + int(t * 2 + 0.5)) + ["wall"] * (1 + int(t * 3 + 0.5)) +
                ["hazard"] * int(t * 4 + 0.5) + ["pit"] * int(1 + t * 1.5) + ["gauntlet"] * int(t * 2 + 0.5) +
                ["choice"] * (1 + int(t * 1.5)) + ["slalom"] * (2 if t < 0.5 else 1))
        target = 50 + int(22 * t)
        pickups = sum(self.SIZES[p][0] for p in plan) + 5 * len(self.no_go)
        while pickups + self.SIZES["row"][0] <= target:
            plan.append("row")
            pickups += self.SIZES["row"][0]
        self.rng.shuffle(plan)
        # Hazards never open a level: the first pattern is always friendly.
        for i, name in enumerate(plan):
            if name in ("row", "slalom"):
                plan.insert(0, plan.pop(i))
                break
        for a, b in self.no_go:
            self.jump_row(a, b)
        room = (end - start) - sum(self.SIZES[p][1] for p in plan) - 20 * len(self.no_go)
        gap = max(18.0, room / max(1, len(plan)))
        d = start
        for name in plan:
            while self.in_gap(d) or self.in_gap(d + self.SIZES[name][1]):
                d += 10
            if d + self.SIZES[name][1] > end:
                break
            ends = getattr(self, name)(d)
            d = max(ends, d + 10) + gap * self.rng.uniform(0.8, 1.2)


def lighting(p):
    return {"type": "SceneLighting", "_ambient": p["ambient"], "_fog": True, "_fogColor": p["fog"],
            "_fogStart": 350, "_fogEnd": 2400, "_skyTop": p["skyTop"], "_skyBottom": p["skyBottom"]}


def scenery(kind, n, rng, where, ground_y, level_no):
    """A few primitives standing on the ground beside the track."""
    a, b = mat_ref(level_no, "DecorA"), mat_ref(level_no, "DecorB")
    x, z = where
    out = []
    if kind == "trees":
        h = rng.uniform(14, 26)
        out.append(box("Trunk", (x, ground_y + h * 0.3, z), (2.5, h * 0.3, 2.5), b, primitive="cylinder"))
        s = rng.uniform(12, 20)
        out.append(box("Crown", (x, ground_y + h * 0.6 + s * 0.4, z), (s, s * 1.1, s), a, primitive="sphere"))
    elif kind == "cacti":
        h = rng.uniform(14, 24)
        out.append(box("Cactus", (x, ground_y + h / 2, z), (4, h / 2, 4), a, primitive="capsule"))
        out.append(box("Arm", (x + 4, ground_y + h * 0.6, z), (2.5, 3.5, 2.5), a, primitive="capsule"))
        out.append(box("Rock", (x - 8, ground_y + 1.5, z + 5), (7, 4, 6), b, primitive="sphere"))
    elif kind == "towers":
        h = rng.uniform(40, 120)
        w = rng.uniform(16, 30)
        out.append(box("Tower", (x, ground_y + h / 2, z), (w, h, w), a if rng.random() < 0.5 else b))
        out.append(box("Roof", (x, ground_y + h + 2, z), (w * 0.6, 4, w * 0.6), b))
    elif kind == "crates":
        for i in range(rng.randint(1, 3)):
            s = rng.uniform(8, 14)
            out.append(box("Crate", (x + i * 3, ground_y + s / 2 + i * s, z + i * 2), (s * 1.6, s, s),
                           a if (i + int(z)) % 2 else b, rot=(0, rng.uniform(-20, 20), 0)))
    elif kind == "rocks":
        h = rng.uniform(30, 80)
        out.append(box("Mesa", (x, ground_y + h / 2, z), (rng.uniform(20, 36), h, rng.uniform(20, 36)), a,
                       rot=(0, rng.uniform(0, 90), 0)))
        out.append(box("Boulder", (x + 14, ground_y + 4, z + 8), (10, 8, 9), b, primitive="sphere"))
    elif kind == "peaks":
        h = rng.uniform(60, 140)
        out.append(box("Peak", (x, ground_y + h / 2, z), (h * 0.5, h, h * 0.5), b, rot=(0, 45, 0),
                       primitive="cylinder"))
        out.append(box("Snow", (x, ground_y + h * 1.55, z), (h * 0.3, h * 0.22, h * 0.3), a, primitive="sphere"))
    return out


def block_shape():
    """Centre and size of a points block's solid box (a 40 x 10 x 100 box under its origin
    until the template exists)."""
    found = solid_box_extent(load_template("templates/track/PointsBlock.json"))
    return found or ((0.0, -5.0, 0.0), (BLOCK_WIDTH, 10.0, BLOCK_DEPTH))


def holder_offset():
    """Where the holder sits under the end zone so that block i is centred 400 + 100 i ahead of
    the track's end with its top END_ZONE_DROP below it."""
    (cx, cy, cz), (sx, sy, sz) = block_shape()
    return (-cx, -END_ZONE_DROP - (cy + sy / 2), -cz)


def build_level(index, recipe):
    n = index + 1
    pts, jumps = turtle(recipe["moves"])
    segs = smooth_segments(pts)
    path = Path(segs)
    # Distances of the anchors, for the gaps.
    anchor_d = [0.0]
    for s in range(len(segs)):
        # The end of segment s is where the table first reaches (s, 1).
        for dist, seg, t in path.table:
            if seg == s and t >= 1.0:
                anchor_d.append(dist)
                break
    gaps = [(anchor_d[a], anchor_d[b]) for a, b in jumps]
    end = pts[-1]
    p = recipe["palette"]
    road_mats = [mat_ref(n, "Road"), mat_ref(n, "Edge"), mat_ref(n, "Dash")]

    lid = "L%d" % n
    children = []
    children.append({"name": "Track", "id": lid + "_track",
                     "components": [{"type": "TrackPath", "_spacing": PATH_SPACING, "_autoSmooth": True,
                                     "_normals": "WorldUp", "_anchors": [rv(q) for q in pts]}]})

    # Road pieces between the gaps.
    cuts = [0.0]
    for a, b in gaps:
        cuts += [a, b]
    cuts.append(path.length)
    roads = []
    for i in range(0, len(cuts), 2):
        roads.append(road_object("Road %d" % (i // 2 + 1), "%s_road%d" % (lid, i // 2 + 1),
                                 path.piece(cuts[i], cuts[i + 1]), ROAD_WIDTH, ROAD_THICKNESS, road_mats))
    children.append({"name": "Road", "children": roads})

    # The ramp: from just under the road's end (so the first ray finds it), flat, then curving up.
    th = math.radians(RAMP_ANGLE)
    up_dir = (0.0, math.sin(th), math.cos(th))
    a0 = add(end, (0.0, -0.02, -4.0))
    a1 = add(end, (0.0, -0.02, RAMP_RUN_IN))
    a2 = add(a1, (0.0, RAMP_RADIUS * (1 - math.cos(th)), RAMP_RADIUS * math.sin(th)))
    a3 = add(a2, mul(up_dir, RAMP_STRAIGHT))
    k = 4.0 / 3.0 * math.tan(th / 4) * RAMP_RADIUS
    ramp_anchors = [
        {"position": a0, "out": (0.0, 0.0, (a1[2] - a0[2]) / 3)},
        {"position": a1, "in": (0.0, 0.0, -(a1[2] - a0[2]) / 3), "out": (0.0, 0.0, k)},
        {"position": a2, "in": mul(up_dir, -k), "out": mul(up_dir, RAMP_STRAIGHT / 3)},
        {"position": a3, "in": mul(up_dir, -RAMP_STRAIGHT / 3)},
    ]
    ramp_mats = [mat_ref(n, "Ramp"), mat_ref(n, "Edge"), mat_ref(n, "Edge")]
    ramp = road_object("Ramp", lid + "_ramp", ramp_anchors, ROAD_WIDTH, 1.0, ramp_mats, edge=1.6, dash=(3.0, 3.0))
    children.append(ramp)
    lip = a3
    # Legs under the ramp's rising part (scenery only: nothing the launch ray could find).
    plateau_y = end[1] - END_ZONE_DROP
    legs = []
    for f in (0.35, 0.7, 1.0):
        q = lerp(a1, a3, f) if f < 1 else add(a3, mul(up_dir, -3.0))
        h = q[1] - 1.5 - plateau_y
        for side in (-1, 1):
            legs.append(box("Leg", (end[0] + side * (ROAD_WIDTH / 2 - 2), plateau_y + h / 2, q[2]), (2.5, h, 2.5),
                            mat_ref(n, "Support")))
    children.append({"name": "Ramp Legs", "children": legs})

    # The landing plateau from under the ramp to the first block, level with the blocks' tops.
    land_from = add((end[0], plateau_y, end[2]), (0.0, 0.0, 30.0))
    land_to = (end[0], plateau_y, end[2] + FIRST_BLOCK_Z - BLOCK_DEPTH / 2)
    children.append(road_object("Landing", lid + "_landing", straight_anchors(land_from, land_to), LANDING_WIDTH, 6.0,
                                [mat_ref(n, "Landing"), mat_ref(n, "Edge"), mat_ref(n, "Dash")], edge=2.0,
                                dash=(8.0, 8.0)))

    # A floor just under the blocks' tops, wider than the blocks, up to the backstop.
    floor_from = (end[0], plateau_y - 0.5, land_to[2])
    floor_to = (end[0], plateau_y - 0.5, end[2] + FIRST_BLOCK_Z + (BLOCK_COUNT - 0.5) * BLOCK_STEP_Z)
    children.append(road_object("Floor", lid + "_floor", straight_anchors(floor_from, floor_to), LANDING_WIDTH, 6.0,
                                [mat_ref(n, "Landing")], edge=0.0, dash=(0.0, 0.0)))

    # The end zone: EndZone.Setup moves it to the track's last vertex and puts the blocks
    # 400, 500, ... ahead along world forward, under the holder.
    colours = [(0.18, 0.8, 0.44), (0.2, 0.75, 0.75), (0.2, 0.6, 0.86), (0.36, 0.42, 0.9), (0.6, 0.35, 0.86),
               (0.86, 0.3, 0.7), (0.95, 0.3, 0.4), (0.98, 0.5, 0.2), (1.0, 0.72, 0.1), (1.0, 0.88, 0.2)]
    points = [{"_points": s, "_colour": [c[0], c[1], c[2], 1.0]} for s, c in zip(BLOCK_SCORES, colours)]
    children.append({"name": "EndZone", "position": rv(end),
                     "components": [{"type": "EndZone",
                                     "_pointsBlockPrefab": {"asset": "templates/track/PointsBlock.json"},
                                     "_pointsHolder": {"ref": lid + "_holder"}, "_points": points}],
                     "children": [{"name": "PointsHolder", "id": lid + "_holder",
                                   "position": rv(holder_offset())}]})

    # Rails either side of the blocks and a backstop past the last one keep a tumbling or
    # over-launched vehicle on the scored blocks.
    walls = []
    z0 = end[2] + 30.0
    z1 = end[2] + FIRST_BLOCK_Z + (BLOCK_COUNT - 0.5) * BLOCK_STEP_Z
    block_width = max(block_shape()[1][0], LANDING_WIDTH)
    for side in (-1, 1):
        walls.append(solid_box("Rail", (end[0] + side * (block_width / 2 + 1.5), plateau_y + 13.0, (z0 + z1) / 2),
                               (3.0, 34.0, z1 - z0), mat_ref(n, "Edge")))
    walls.append(solid_box("Backstop", (end[0], plateau_y + 25.0, z1 + 6.0), (block_width + 6.0, 70.0, 10.0),
                           mat_ref(n, "Ramp")))
    children.append({"name": "End Walls", "children": walls})

    # Track objects.
    layout = Layout(path, n, recipe["seed"], recipe["difficulty"], gaps)
    layout.build(70.0, path.length - 90.0)
    children.append({"name": "TrackObjects", "children": layout.objects})

    # Ground far below, which also catches a vehicle that tumbles off the blocks.
    ys = [q[1] for q in pts]
    ground_y = min(min(ys) - 45.0, plateau_y - 40.0)
    xs = [q[0] for q in pts]
    zs = [q[2] for q in pts] + [end[2] + FIRST_BLOCK_Z + BLOCK_COUNT * BLOCK_STEP_Z]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    size = max(max(xs) - min(xs), max(zs) - min(zs)) + 3000.0
    children.append({"name": "Ground", "id": lid + "_ground", "position": rv((cx, ground_y, cz)),
                     "scale": rv((size / 10, 1, size / 10)),
                     "components": [{"type": "MeshFilter", "id": lid + "_ground_mf", "_primitive": "plane"},
                                    {"type": "MeshRenderer", "_materials": [mat_ref(n, "Ground")]},
                                    {"type": "RoadCollider", "_meshFilter": {"ref": lid + "_ground_mf"}}]})

    # The road, the ramp, the end zone's floors and the ground never move: they are drawn as
    # one combined mesh (their colliders stay on the pieces).
    static = [r["id"] for r in roads] + [lid + "_ramp", lid + "_landing", lid + "_floor", lid + "_ground"]
    children.append({"name": "Static Road", "components": [
        {"type": "StaticMeshCombiner", "_sources": [{"ref": i} for i in static]}]})

    # Columns under the road, and scenery either side.
    rng = random.Random(recipe["seed"] * 7 + 3)
    supports = []
    d = 40.0
    while d < path.length - 20:
        if not any(a - 5 < d < b + 5 for a, b in gaps):
            q = path.point(d)
            h = q[1] - ROAD_THICKNESS - ground_y
            supports.append(box("Column", (q[0], ground_y + h / 2, q[2]), (7, h, 7), mat_ref(n, "Support"),
                                primitive="box"))
        d += 90.0
    children.append({"name": "Supports", "children": supports})
    decor = []
    d = 30.0
    while d < path.length + 300:
        for side in (-1, 1):
            if rng.random() < 0.35:
                continue
            off = side * rng.uniform(60, 150)
            q = path.place(min(d, path.length), off) if d <= path.length else add(end, (off, 0, d - path.length))
            if d > path.length - 50 and abs(q[0] - end[0]) < 90:
                continue
            # Keep clear of every part of the road.
            near = min(length(sub((q[0], 0, q[2]), (s[0], 0, s[2])))
                       for s in (path.point(t) for t in range(0, int(path.length), 20)))
            if near < 45:
                continue
            decor += scenery(recipe["decor"], n, rng, (q[0], q[2]), ground_y, n)
        d += rng.uniform(50, 80)
    children.append({"name": "Scenery", "children": decor})

    level = {"name": "Level %d" % n, "id": lid, "active": False,
             "components": [{"type": "Level", "_evolutionType": recipe["type"], "_trackPath": {"ref": lid + "_track"}},
                            lighting(p),
                            # Low-fidelity devices draw the level with the unlit stand-ins of
                            # resources/LowFidelityMaterialLookUp.json.
                            {"type": "LowFidelityMaterialSwap", "_affectChildren": True}],
             "children": children}
    info = {"n": n, "type": recipe["type"], "length": path.length, "end": end, "lip": lip, "plateau": plateau_y,
            "counts": layout.counts}
    return level, info


def level_materials(n, p):
    def c(key):
        return p[key]
    return {
        "L%d_Road" % n: material("Road", c("road")),
        "L%d_Edge" % n: material("Edge", c("edge")),
        "L%d_Dash" % n: material("Dash", c("dash")),
        "L%d_Ground" % n: material("Ground", c("ground")),
        "L%d_Ramp" % n: material("Ramp", c("ramp")),
        "L%d_Landing" % n: material("Landing", c("support")),
        "L%d_Support" % n: material("Support", c("support")),
        "L%d_DecorA" % n: material("DecorA", c("decorA")),
        "L%d_DecorB" % n: material("DecorB", c("decorB")),
    }


# The level materials that low-fidelity devices draw unlit; DecorB shares DecorA's stand-in and
# Landing (the same colour) Support's, so that more of the level goes out in one instanced run.
LOFI_MATERIALS = ["Road", "Edge", "Dash", "Ground", "Ramp", "Support", "DecorA"]
LOFI_SHARED = {"DecorB": "DecorA", "Landing": "Support"}
SUN_ON_UP_FACES = 0.78  # the sun's light on a face turned up: intensity x sin(elevation)


def lofi_materials(n, p):
    """Unlit copies of a level's materials, brightened as the sun and ambient light lift an up-turned
    face, so that the cheap look keeps the level's colours."""
    out = {}
    for name, m in level_materials(n, p).items():
        kind = name.split("_", 1)[1]
        if kind not in LOFI_MATERIALS:
            continue
        rgb = [int(m["_color"][i:i + 2], 16) / 255.0 for i in (1, 3, 5)]
        lit = [min(1.0, c * (a + SUN_ON_UP_FACES)) for c, a in zip(rgb, p["ambient"])]
        out[name + "_LoFi"] = material(kind + "LoFi", "#%02X%02X%02X" % tuple(int(round(c * 255)) for c in lit),
                                       shader="Unlit")
    return out


def lofi_look_up(count):
    rows = []
    for n in range(1, count + 1):
        for kind in LOFI_MATERIALS + sorted(LOFI_SHARED):
            lofi = LOFI_SHARED.get(kind, kind)
            rows.append({"_normalMaterial": mat_ref(n, kind),
                         "_loFiMaterial": {"asset": "materials/levels/L%d_%s_LoFi.json" % (n, lofi)}})
    return {"type": "LowFidelityMaterialLookUp", "_rows": rows}


def particle(name, oid, colour, count, speed, size, life, gravity=0.0, radius=2.0, pos=(0, 3, 0)):
    return {"name": name, "id": oid, "position": list(pos),
            "components": [{"type": "ParticleSystem",
                            "_main": {"_duration": life, "_looping": False, "_playOnAwake": False,
                                      "_startLifetime": life, "_startSpeed": speed, "_startSize": size,
                                      "_startColor": colour, "_gravityModifier": gravity,
                                      "_simulationSpace": "World", "_maxParticles": count},
                            "_emission": {"_rateOverTime": 0, "_bursts": [{"_time": 0, "_count": count}]},
                            "_shape": {"_shape": "Sphere", "_radius": radius},
                            "_sizeOverLifetime": {"_enabled": True, "_start": 1, "_end": 0},
                            "_colorOverLifetime": {"_enabled": True, "_start": colour,
                                                   "_end": [colour[0], colour[1], colour[2], 0]}}]}


def player_object():
    return {
        "name": "Player", "id": "Player", "layer": 11, "position": [0, 0, 0],
        "components": [
            {"type": "Rigidbody", "id": "PlayerBody", "_mass": PLAYER_MASS, "_drag": 0.0, "_angularDrag": 0.5,
             "_isKinematic": True, "_useGravity": False},
            {"type": "Player", "_body": {"ref": "PlayerBody"}, "_visualHolder": {"ref": "PlayerVisual"},
             "_speed": PLAYER_SPEED, "_sidewaysSpeed": 12.0, "_rotateSpeed": 8.0, "_cameraMovementCoef": 60.0,
             "_maxLeftRight": MAX_LEFT_RIGHT,
             "_evolvePfx": {"ref": "EvolvePfx"}, "_startPfx": {"ref": "StartPfx"}, "_deathPfx": {"ref": "DeathPfx"},
             "_pickupAudioSource": {"ref": "PickupAudio"}},
            {"type": "AudioSource", "id": "PickupAudio", "_clip": {"asset": "sounds/pickup.wav"}, "_volume": 0.8,
             "_playOnAwake": False, "_outputMixer": {"asset": "data/AudioMixer.json"}, "_outputGroup": "SFXGame"},
        ],
        "children": [
            {"name": "PlayerVisual", "id": "PlayerVisual", "layer": 11,
             "children": [
                 particle("EvolvePfx", "EvolvePfx", [0.55, 1.0, 0.95, 1], 80, 26, 2.2, 0.9, radius=4, pos=(0, 5, 0)),
                 particle("StartPfx", "StartPfx", [1.0, 0.95, 0.7, 1], 40, 14, 2.5, 0.8, radius=3, pos=(0, 1, -2)),
                 particle("DeathPfx", "DeathPfx", [1.0, 0.45, 0.12, 1], 120, 34, 3.5, 1.2, gravity=1.5, radius=3,
                          pos=(0, 3, 0)),
             ]},
            emoji_object(),
        ],
    }


def emoji_object():
    """The speech bubble over the vehicle on the front end, facing the camera; gone once the run starts."""
    faces = {"_%s" % k: {"asset": "sprites/emoji_%s.png" % k} for k in ("shocked", "smiley", "cool", "bored")}
    emoji = {"type": "Emoji", "_iconRenderer": {"ref": "EmojiIcon"}, "_bubble": {"ref": "EmojiBubble"}}
    emoji.update(faces)
    return {"name": "Emoji", "position": [3.2, 8.5, 0], "components": [emoji, {"type": "UILookAtCamera"}],
            "children": [
                {"name": "Bubble", "id": "EmojiBubble",
                 "components": [{"type": "SpriteRenderer", "_sprite": {"asset": "sprites/bubble.png"},
                                 "_pixelsPerUnit": 64}],
                 "children": [{"name": "Icon", "position": [0, 0.38, -0.05],
                               "components": [{"type": "SpriteRenderer", "id": "EmojiIcon",
                                               "_pixelsPerUnit": 60}]}]}]}


def camera_objects():
    """The camera rig's objects when its file exists; a plain main camera until then."""
    if os.path.exists(CAMERA_RIG):
        with open(CAMERA_RIG) as f:
            rig = json.load(f)
        if isinstance(rig, dict) and "objects" in rig:
            rig = rig["objects"]
        if not isinstance(rig, list):
            raise ValueError("camera_rig.json must be a list of scene objects")
        return rig
    return [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 28, -45], "rotation": [18, 0, 0],
             "components": [{"type": "Camera", "_fieldOfView": 60, "_near": 0.5, "_far": 3000}]}]


def game_data():
    groups = [{"_type": t, "_vehicles": [{"asset": "templates/vehicles/%s_%d.json" % (t, i)} for i in range(3)]}
              for t in TYPES]
    d = {"type": "GameData"}
    d.update(GAME_DATA)
    d["_evolutionGroups"] = groups
    return d


def build():
    files = {}
    levels, infos = [], []
    for i, recipe in enumerate(LEVELS):
        level, info = build_level(i, recipe)
        levels.append(level)
        infos.append(info)
        for name, m in level_materials(i + 1, recipe["palette"]).items():
            files["materials/levels/%s.json" % name] = m
        for name, m in lofi_materials(i + 1, recipe["palette"]).items():
            files["materials/levels/%s.json" % name] = m
    files["resources/LowFidelityMaterialLookUp.json"] = lofi_look_up(len(LEVELS))
    objects = [
        {"name": "Lighting", "components": [lighting(LEVELS[0]["palette"])]},
        {"name": "Sun", "rotation": [48, -35, 0], "components": [{"type": "Light", "_color": [1, 0.97, 0.9, 1],
                                                                     "_intensity": 1.05}]},
        {"name": "GameController", "id": "GameController",
         "components": [{"type": "GameController", "_gameData": {"asset": "data/GameData.json"},
                         "_endZoneConfettiPool": {"ref": "ConfettiPool"},
                         "_levels": [{"ref": "L%d" % (i + 1)} for i in range(len(LEVELS))],
                         "_useTestLevel": False, "_testLevel": None}]},
        # The win's confetti, made while the scene loads rather than in the winning frame. One
        # burst plays at a time; a second win in the same scene takes it over.
        {"name": "ConfettiPool",
         "components": [{"type": "PrefabPool", "id": "ConfettiPool", "_initType": "AWAKE",
                         "_prefabs": [{"_prefab": {"asset": "templates/track/Confetti.json"}, "_count": 1}],
                         "_onInstantiateFailed": "USE_OLDEST"}]},
        player_object(),
        # The music groups are the sound facade's (templates/services/SoundFacade.json).
        {"name": "GameMusic", "components": [{"type": "GameMusic", "_frontEndMusic": "FRONT_END",
                                              "_runMusic": "RUN", "_crossFadeTime": 2.0}]},
    ]
    objects += camera_objects()
    # The scene-wide service that breaks the walls into fragments.
    if load_template("templates/track/Fracture.json") is not None:
        objects.append({"name": "Fracture", "template": "templates/track/Fracture.json"})
    objects.append({"name": "Levels", "children": levels})
    files["scenes/Game.json"] = {"objects": objects}
    files["data/GameData.json"] = game_data()

    with open(os.path.join(ASSETS, "project.json")) as f:
        project = json.load(f)
    scenes = project.get("scenes", [])
    for s in ("Main", "Game"):
        if s not in scenes:
            scenes.append(s)
    project["scenes"] = scenes
    physics = project.setdefault("physics", {})
    physics["gravity"] = [0, GRAVITY, 0]
    physics.setdefault("fixedTimestep", 0.02)
    # Vehicles (11) hit the road (12) and the track objects. Wall fragments (13) meet only the
    # floor the fracture service puts under them: a smashed wall neither knocks the vehicle
    # about nor keeps sounding its impact, and its bricks cost a box each to land rather than
    # the road's triangles. Bricks bursting apart hardly ever meet in the air, and keeping them
    # from meeting halves what a wall's flight costs the physics step.
    physics["ignoreCollisions"] = [[layer, 13] for layer in range(32)]
    files["project.json"] = project
    return files, infos


def main(argv):
    files, infos = build()
    for info in infos:
        c = info["counts"]
        print("level %d %-9s length %6.0f  run %4.1f s  pickups %2d (%2d evolve, %2d devolve)  gates %d walls %d "
              "hazards %d pits %d" % (info["n"], info["type"], info["length"], info["length"] / PLAYER_SPEED,
                                      c["EVOLVE"] + c["DEVOLVE"], c["EVOLVE"], c["DEVOLVE"], c["gate"], c["wall"],
                                      c["hazard"], c["pit"]))
    return run({os.path.join(ASSETS, rel): dump(obj) for rel, obj in files.items()}, ASSETS, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
