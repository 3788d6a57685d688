#!/usr/bin/env python3
"""Builds the game's screens, their animations and the images they are drawn with.

    tools/content/make_screens.py [--check]

Writes, under assets/ beside this tools folder:
    sprites/*.png                    the interface's images: gem, buttons, bars, gauge, arrow, the
                                     emoji faces and their speech bubble (drawn here, anti-aliased)
    animations/ui/*.json             the screens' fade-and-scale in and out (an animator controller
                                     driven by "SHOW"), the start button's pulse, the gauge's punch
    templates/screens/*.json         the six screens: front end, run HUD, ramp gauge, game over,
                                     win, loading
    templates/ui/GemIcon.json        the gem icon that flies to the counter on a claim
With --check nothing is written; the run fails when the files on disk differ from what would be
written.

Screens are laid out on a 1080x1920 reference (the main canvas's scaler fits the width), with
their content inside the safe area, big bold type over darker shadow copies, and short tweens.
"""

import json
import math
import os
import struct
import sys
import zlib
from content_json import dump, run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

FONT = {"asset": "fonts/DejaVuSans-Bold.ttf"}
SCREEN_CONTROLLER = "animations/ui/Screen.json"

WHITE = [1, 1, 1, 1]
SHADOW = [0.05, 0.08, 0.2, 0.55]


# ---- images -------------------------------------------------------------------------------

def png(width, height, pixels):
    """An RGBA PNG from rows of (r, g, b, a) floats 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((int(round(max(0, min(1, r)) * 255)), int(round(max(0, min(1, g)) * 255)),
                          int(round(max(0, min(1, b)) * 255)), int(round(max(0, min(1, a)) * 255))))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


class Canvas:
    """Layers painted over each other with 3x3 supersampled coverage (y grows downwards)."""
    SS = 3

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * w for _ in range(h)]

    def fill(self, inside, colour, box=None):
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        n = self.SS
        offs = [(i + 0.5) / n for i in range(n)]
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                hits = 0
                for oy in offs:
                    for ox in offs:
                        if inside(x + ox, y + oy):
                            hits += 1
                if not hits:
                    continue
                a = colour[3] * hits / (n * n)
                r, g, b, da = row[x]
                out_a = a + da * (1 - a)
                if out_a <= 0:
                    continue
                mix = lambda s, d: (s * a + d * da * (1 - a)) / out_a
                row[x] = (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out_a)

    def shade(self, func):
        """Multiplies each pixel's colour by func(x, y) -> (r, g, b)."""
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                r, g, b, a = row[x]
                if a > 0:
                    m = func(x + 0.5, y + 0.5)
                    row[x] = (r * m[0], g * m[1], b * m[2], a)

    def bytes(self):
        return png(self.w, self.h, self.px)


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def bbox(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def arc_band(cx, cy, r0, r1, a0, a1):
    """A ring segment between angles a0..a1 (degrees, 0 = right, 90 = down)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r0 <= d <= r1:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return a0 <= a <= a1
    return inside


def button_sprite(w, h):
    c = Canvas(w, h)
    r = h * 0.42
    c.fill(rounded_rect(0, h * 0.06, w, h, r), (0, 0, 0, 0.35))   # the drop below the face
    c.fill(rounded_rect(0, 0, w, h * 0.92, r), WHITE)
    # Lighter top half, a little darker towards the bottom: the button stands out of the screen.
    c.shade(lambda x, y: (1.0, 1.0, 1.0) if y < h * 0.45 else (0.9, 0.9, 0.9))
    return c


def pill_sprite(w, h):
    c = Canvas(w, h)
    c.fill(rounded_rect(0, 0, w, h, h * 0.5), WHITE)
    return c


def disc_sprite(size, ring=0.0):
    c = Canvas(size, size)
    c.fill(disc(size / 2, size / 2, size / 2), WHITE)
    if ring:
        c.fill(disc(size / 2, size / 2, size / 2 - ring), (0.86, 0.9, 1.0, 1))
    return c


def gem_sprite(size):
    c = Canvas(size, size)
    s = size / 128.0
    top, girdle, bottom = 18 * s, 46 * s, 116 * s
    left, right, mid = 8 * s, 120 * s, 64 * s
    crown_l, crown_r = 34 * s, 94 * s
    facets = [
        ([(crown_l, top), (crown_r, top), (mid, girdle)], (0.55, 0.95, 1.0, 1)),
        ([(crown_l, top), (left, girdle), (mid, girdle)], (0.3, 0.8, 1.0, 1)),
        ([(crown_r, top), (right, girdle), (mid, girdle)], (0.2, 0.65, 0.98, 1)),
        ([(left, girdle), (mid, girdle), (mid, bottom)], (0.12, 0.55, 0.95, 1)),
        ([(right, girdle), (mid, girdle), (mid, bottom)], (0.06, 0.38, 0.85, 1)),
    ]
    outline = [(crown_l - 3 * s, top - 3 * s), (crown_r + 3 * s, top - 3 * s), (right + 5 * s, girdle),
               (mid, bottom + 6 * s), (left - 5 * s, girdle)]
    c.fill(polygon(outline), (0.02, 0.12, 0.35, 1), bbox(outline))
    for pts, colour in facets:
        c.fill(polygon(pts), colour, bbox(pts))
    spark = [(44 * s, 24 * s), (52 * s, 24 * s), (40 * s, 40 * s), (33 * s, 40 * s)]
    c.fill(polygon(spark), (1, 1, 1, 0.85), bbox(spark))
    return c


def gauge_sprite(w, h):
    c = Canvas(w, h)
    c.fill(rounded_rect(0, 0, w, h, w * 0.5), (0.05, 0.08, 0.2, 0.85))
    inner = w * 0.16
    c.fill(rounded_rect(inner, inner, w - inner, h - inner, (w - 2 * inner) * 0.5), WHITE)

    def ramp(x, y):
        t = 1 - y / h  # 0 at the bottom, 1 at the top
        stops = [(0.0, (0.25, 0.9, 0.3)), (0.5, (1.0, 0.88, 0.15)), (1.0, (1.0, 0.22, 0.15))]
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t <= t1:
                k = (t - t0) / (t1 - t0)
                return tuple(c0[i] + (c1[i] - c0[i]) * k for i in range(3))
        return stops[-1][1]
    # Only the inner part is coloured: the frame stays dark.
    for y in range(h):
        for x in range(w):
            r, g, b, a = c.px[y][x]
            if r > 0.5 and a > 0:
                m = ramp(x + 0.5, y + 0.5)
                c.px[y][x] = (r * m[0], g * m[1], b * m[2], a)
    return c


def arrow_sprite(size):
    c = Canvas(size, size)
    pts = [(size * 0.04, size * 0.5), (size * 0.96, size * 0.1), (size * 0.96, size * 0.9)]
    c.fill(polygon(pts), WHITE, bbox(pts))
    return c


def bubble_sprite(w, h):
    c = Canvas(w, h)
    body = (w * 0.04, h * 0.04, w * 0.96, h * 0.78)
    tail = [(w * 0.36, h * 0.7), (w * 0.56, h * 0.7), (w * 0.4, h * 0.97)]
    c.fill(rounded_rect(body[0] - 6, body[1] - 6, body[2] + 6, body[3] + 6, h * 0.26), (0.08, 0.1, 0.2, 1))
    c.fill(polygon([(tail[0][0] - 8, tail[0][1]), (tail[1][0] + 8, tail[1][1]), (tail[2][0], tail[2][1] + 6)]),
           (0.08, 0.1, 0.2, 1), (0, h * 0.6, w, h))
    c.fill(rounded_rect(*body, h * 0.23), WHITE)
    c.fill(polygon(tail), WHITE, bbox(tail))
    return c


def face_sprite(kind, size=128):
    c = Canvas(size, size)
    m = size / 2
    dark = (0.22, 0.12, 0.05, 1)
    c.fill(disc(m, m, m - 1), (0.6, 0.35, 0.02, 1))
    c.fill(disc(m, m, m - 6), (1.0, 0.82, 0.2, 1))
    c.shade(lambda x, y: (1, 1, 1) if (x - m * 0.8) ** 2 + (y - m * 0.7) ** 2 < (m * 0.9) ** 2 else (0.92, 0.88, 0.85))
    ex, ey = size * 0.32, size * 0.4
    fx = size - ex
    if kind == "SMILEY":
        for x in (ex, fx):
            c.fill(ellipse(x, ey, size * 0.06, size * 0.09), dark)
        c.fill(arc_band(m, size * 0.52, size * 0.2, size * 0.27, 20, 160), dark)
    elif kind == "SHOCKED":
        for x in (ex, fx):
            c.fill(disc(x, ey, size * 0.11), WHITE)
            c.fill(disc(x, ey, size * 0.055), dark)
        c.fill(ellipse(m, size * 0.72, size * 0.1, size * 0.13), dark)
    elif kind == "COOL":
        glasses = [rounded_rect(size * 0.16, size * 0.32, size * 0.47, size * 0.5, size * 0.06),
                   rounded_rect(size * 0.53, size * 0.32, size * 0.84, size * 0.5, size * 0.06),
                   rounded_rect(size * 0.4, size * 0.34, size * 0.6, size * 0.39, size * 0.02)]
        for g in glasses:
            c.fill(g, (0.08, 0.08, 0.12, 1))
        c.fill(rounded_rect(size * 0.2, size * 0.34, size * 0.3, size * 0.38, size * 0.02), (1, 1, 1, 0.7))
        c.fill(arc_band(size * 0.56, size * 0.5, size * 0.2, size * 0.26, 35, 110), dark)
    elif kind == "BORED":
        for x in (ex, fx):
            c.fill(ellipse(x, ey + size * 0.02, size * 0.1, size * 0.08), WHITE)
            c.fill(disc(x, ey + size * 0.05, size * 0.045), dark)
            c.fill(rounded_rect(x - size * 0.12, ey - size * 0.08, x + size * 0.12, ey + size * 0.02, 2),
                   (0.95, 0.72, 0.15, 1))
        c.fill(rounded_rect(size * 0.36, size * 0.7, size * 0.64, size * 0.75, size * 0.025), dark)
    return c


SPRITES = {
    "sprites/gem.png": lambda: gem_sprite(128),
    "sprites/button.png": lambda: button_sprite(320, 100),
    "sprites/pill.png": lambda: pill_sprite(200, 40),
    "sprites/disc.png": lambda: disc_sprite(96),
    "sprites/gauge.png": lambda: gauge_sprite(60, 280),
    "sprites/arrow.png": lambda: arrow_sprite(64),
    "sprites/bubble.png": lambda: bubble_sprite(220, 200),
    "sprites/emoji_shocked.png": lambda: face_sprite("SHOCKED"),
    "sprites/emoji_smiley.png": lambda: face_sprite("SMILEY"),
    "sprites/emoji_cool.png": lambda: face_sprite("COOL"),
    "sprites/emoji_bored.png": lambda: face_sprite("BORED"),
}


# ---- animations ---------------------------------------------------------------------------

def curve(path, kind, prop, keys):
    return {"path": path, "type": kind, "property": prop, "curve": {"keys": keys}}


def scale_curves(path, keys):
    return [curve(path, "Transform", "localScale." + a, keys) for a in ("x", "y")]


def animations():
    tween_in = 0.25
    tween_out = 0.2
    return {
        # In: fade up and settle from a little larger; its end tells the screen it is in.
        "animations/ui/ScreenIn.json": {
            "type": "AnimationClip", "length": tween_in, "wrapMode": "Once",
            "curves": [curve("", "CanvasGroup", "alpha", [[0, 0], [tween_in * 0.6, 1], [tween_in, 1]])] +
            scale_curves("", [[0, 1.12], [tween_in * 0.6, 0.97], [tween_in, 1]]),
            "events": [{"time": tween_in, "function": "ANIM_EVENT_EndTweenIn"}]},
        "animations/ui/ScreenOut.json": {
            "type": "AnimationClip", "length": tween_out, "wrapMode": "Once",
            "curves": [curve("", "CanvasGroup", "alpha", [[0, 1], [tween_out, 0]])] +
            scale_curves("", [[0, 1], [tween_out, 0.94]])},
        "animations/ui/ScreenShown.json": {
            "type": "AnimationClip", "length": 1, "wrapMode": "Loop",
            "curves": [curve("", "CanvasGroup", "alpha", [[0, 1], [1, 1]])] + scale_curves("", [[0, 1], [1, 1]])},
        "animations/ui/ScreenHidden.json": {
            "type": "AnimationClip", "length": 1, "wrapMode": "Loop",
            "curves": [curve("", "CanvasGroup", "alpha", [[0, 0], [1, 0]])]},
        SCREEN_CONTROLLER: {
            "type": "AnimatorControllerAsset",
            "parameters": [{"name": "SHOW", "type": "Bool"}], "defaultState": "Hidden",
            "states": [{"name": "Hidden", "clip": {"asset": "animations/ui/ScreenHidden.json"}},
                       {"name": "In", "clip": {"asset": "animations/ui/ScreenIn.json"}},
                       {"name": "Shown", "clip": {"asset": "animations/ui/ScreenShown.json"}},
                       {"name": "Out", "clip": {"asset": "animations/ui/ScreenOut.json"},
                        "behaviours": [{"type": "ScreenAnimatorStateBehaviour", "_animationType": "TWEEN_OUT"}]}],
            "transitions": [{"from": "Hidden", "to": "In", "conditions": [{"parameter": "SHOW", "mode": "If"}]},
                            {"from": "In", "to": "Shown", "hasExitTime": True, "exitTime": 1},
                            {"from": "Shown", "to": "Out", "conditions": [{"parameter": "SHOW", "mode": "IfNot"}]},
                            {"from": "In", "to": "Out", "conditions": [{"parameter": "SHOW", "mode": "IfNot"}]},
                            {"from": "Out", "to": "Hidden", "hasExitTime": True, "exitTime": 1}]},
        # A button that invites a tap: it breathes.
        "animations/ui/Pulse.json": {
            "type": "AnimationClip", "length": 1.0, "wrapMode": "Loop",
            "curves": scale_curves("", [[0, 1], [0.5, 1.07], [1, 1]])},
        # Each ramp tap punches the gauge.
        "animations/ui/GaugePunch.json": {
            "type": "AnimationClip", "length": 0.18, "wrapMode": "Once",
            "curves": scale_curves("", [[0, 1], [0.06, 1.14], [0.18, 1]])},
    }


# ---- screens --------------------------------------------------------------------------------

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    return {"type": "RectTransform", "_anchorMin": list(anchor), "_anchorMax": list(anchor_max or anchor),
            "_pivot": list(pivot), "_anchoredPosition": list(pos), "_sizeDelta": list(size)}


STRETCH = {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_pivot": [0.5, 0.5],
           "_anchoredPosition": [0, 0], "_sizeDelta": [0, 0]}


def node(name, transform, components=(), children=(), oid=None, active=True):
    o = {"name": name, "transform": transform}
    if oid:
        o["id"] = oid
    if not active:
        o["active"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def text(value, size, colour=WHITE, align="MiddleCenter", cid=None):
    t = {"type": "Text", "_text": value, "_font": FONT, "_fontSize": size, "_alignment": align, "_wrap": False,
         "_color": colour, "_raycastTarget": False}
    if cid:
        t["id"] = cid
    return t


def image(sprite=None, colour=WHITE, raycast=False, cid=None, **extra):
    i = {"type": "Image", "_color": colour, "_raycastTarget": raycast}
    if sprite:
        i["_sprite"] = {"asset": sprite}
    if cid:
        i["id"] = cid
    i.update(extra)
    return i


def shadowed_label(name, value, size, colour, transform, cid, shadow_cid=None, offset=(6, -9)):
    """A label over its darker copy (the copy first, so it is drawn behind)."""
    shadow_t = dict(STRETCH, _anchoredPosition=list(offset))
    return node(name, transform, [], [
        node(name + "Shadow", shadow_t, [text(value, size, SHADOW, cid=shadow_cid)]),
        node(name + "Text", dict(STRETCH), [text(value, size, colour, cid=cid)]),
    ])


def button(name, label, colour, transform, screen_id, method, label_size=96, pulse=True, oid=None):
    components = [image("sprites/button.png", colour, raycast=True, cid=name + "Image"),
                  {"type": "Button", "_targetGraphic": {"ref": name + "Image"},
                   "_onClick": [{"target": {"ref": screen_id}, "method": method}]}]
    if pulse:
        components.append({"type": "Animation", "_clip": {"asset": "animations/ui/Pulse.json"},
                           "_playAutomatically": True})
    label_t = dict(STRETCH, _anchoredPosition=[0, 6])
    return node(name, transform, components, [
        node(name + "Shadow", dict(label_t, _anchoredPosition=[4, 0]), [text(label, label_size, [0, 0, 0, 0.25])]),
        node(name + "Label", label_t, [text(label, label_size, WHITE)]),
    ], oid=oid)


def gem_counter(screen_id, destination_id=None):
    """The wallet in the top right corner: a dark pill, the gem and the count."""
    icon = node("GemIcon", rect((0, 0.5), (64, 4), (104, 104)), [image("sprites/gem.png")], oid=destination_id)
    count = node("GemCount", rect((0, 0.5), (134, 0), (220, 100), pivot=(0, 0.5)), [
        text("0", 72, WHITE, "MiddleLeft", cid=screen_id + "GemText"),
        {"type": "GemsHud", "_gemAmountText": {"ref": screen_id + "GemText"}}])
    return node("GemCounter", rect((1, 1), (-40, -40), (380, 120), pivot=(1, 1)),
                [image("sprites/pill.png", [0.05, 0.08, 0.2, 0.55])], [icon, count])


def screen(name, depth, components, children, overlay=None):
    sid = name
    content = list(children)
    safe = node("Safe", dict(STRETCH), [], content, oid=name + "Safe")
    kids = ([node("Backdrop", dict(STRETCH), [image(None, overlay)])] if overlay else []) + [safe]
    screen_component = {"type": name, "id": sid, "_canvas": {"ref": name + "Canvas"},
                        "_panel": {"ref": name + "Panel"}, "_uguiScreenDepth": depth,
                        "_screenSafeRect": {"ref": name + "Safe"}}
    screen_component.update(components.pop(0))
    return {"root": {
        "name": name, "active": False, "transform": dict(STRETCH),
        "components": [{"type": "Canvas", "id": name + "Canvas", "_sortingOrder": depth},
                       {"type": "CanvasGroup", "id": name + "Panel", "_alpha": 0},
                       screen_component,
                       {"type": "Animator", "_controller": {"asset": SCREEN_CONTROLLER}, "_updateMode": "UnscaledTime"},
                       {"type": "ScreenAnimator", "_isAutoTweenOutBlocking": False}] + components,
        "children": kids}}


def front_end():
    n = "ScreenFrontEnd"
    level = shadowed_label("Level", "Level 1", 170, WHITE, rect((0.5, 1), (0, -420), (1000, 220)),
                           n + "LevelText", n + "LevelTextBg", offset=(8, -12))
    title = shadowed_label("Title", "EVOLVE", 96, [1.0, 0.86, 0.25, 1], rect((0.5, 1), (0, -250), (1000, 130)),
                           None, offset=(5, -7))
    hint = shadowed_label("Hint", "DRAG TO STEER", 54, [1, 1, 1, 0.95], rect((0.5, 0), (0, 620), (1000, 90)),
                          None, offset=(3, -5))
    start = button("StartButton", "TAP TO PLAY", [0.2, 0.78, 0.3, 1], rect((0.5, 0), (0, 360), (700, 220)), n,
                   "OnBtnStartPressed", 92)
    return screen(n, 10, [{"_levelText": {"ref": n + "LevelText"}, "_levelTextBg": {"ref": n + "LevelTextBg"}}],
                  [gem_counter(n), title, level, hint, start])


def run_hud():
    n = "ScreenGame"
    level = shadowed_label("Level", "Level 1", 84, WHITE, rect((0.5, 1), (0, -110), (800, 110)),
                           n + "LevelText", n + "LevelTextBg", offset=(5, -7))

    def badge(name, x, cid, colour):
        return node(name, rect((0.5, 0.5), (x, 0), (96, 96)), [image("sprites/disc.png", colour)], [
            node(name + "Text", dict(STRETCH, _anchoredPosition=[0, 2]), [text("1", 58, WHITE, cid=cid)])])

    bar = node("ProgressBar", rect((0.5, 1), (0, -235), (600, 60)), [], [
        node("Track", dict(STRETCH), [image("sprites/pill.png", [0.05, 0.08, 0.2, 0.55])]),
        node("Fill", dict(STRETCH, _sizeDelta=[-16, -16]),
             [image("sprites/pill.png", [0.35, 0.95, 0.4, 1], cid=n + "Fill", _type="Filled",
                    _fillMethod="Horizontal", _fillAmount=0)]),
        badge("Current", -330, n + "Current", [0.2, 0.6, 1.0, 1]),
        badge("Next", 330, n + "Next", [1.0, 0.55, 0.15, 1]),
    ], oid=n + "Bar")
    max_label = shadowed_label("Max", "MAX", 96, [1.0, 0.84, 0.2, 1], rect((0.5, 1), (0, -235), (600, 120)),
                               None, offset=(5, -7))
    max_label["id"] = n + "Max"
    max_label["active"] = False
    feedback = node("Feedback", dict(STRETCH), [], [], oid=n + "Feedback")
    extra = {"_levelText": {"ref": n + "LevelText"}, "_levelTextBg": {"ref": n + "LevelTextBg"},
             "_currentEvolveLevelText": {"ref": n + "Current"}, "_nextEvolveLevelText": {"ref": n + "Next"},
             "_pickupFeedbackPool": {"ref": n + "Pool"}, "_feedbackRoot": {"ref": n + "Feedback"},
             "_progressFill": {"ref": n + "Fill"}, "_progressBarHolder": {"ref": n + "Bar"},
             "_max": {"ref": n + "Max"}}
    pool = {"type": "PrefabPool", "id": n + "Pool", "_initType": "MANUAL",
            "_prefabs": [{"_prefab": {"asset": "templates/track/PickupFeedback.json"}, "_count": 12}],
            "_onInstantiateFailed": "USE_OLDEST", "_instanceContainerOverride": {"ref": n + "Feedback"}}
    s = screen(n, 20, [extra, pool], [level, bar, max_label])
    # The labels float over the whole screen, outside the safe area's layout.
    s["root"]["children"].append(feedback)
    return s


def power_up():
    n = "ScreenPowerUp"
    title = shadowed_label("Title", "TAP! TAP! TAP!", 120, [1.0, 0.6, 0.15, 1], rect((0.5, 1), (0, -260), (1040, 160)),
                           None, offset=(6, -9))
    gauge = node("Gauge", rect((1, 0.5), (-150, 120), (120, 560)), [
        image("sprites/gauge.png"),
        {"type": "Animation", "id": n + "Punch", "_clip": {"asset": "animations/ui/GaugePunch.json"},
         "_playAutomatically": False}], [
        # The arrow over its shade (children draw after their parent, so both are children).
        node("Arrow", rect((0.5, 0.5), (-120, -215), (96, 96)), [], [
            node("ArrowShade", dict(STRETCH, _anchoredPosition=[4, -6]),
                 [image("sprites/arrow.png", [0.05, 0.08, 0.2, 0.45])]),
            node("ArrowFace", dict(STRETCH), [image("sprites/arrow.png", [1.0, 1.0, 1.0, 1])])], oid=n + "Arrow"),
        shadowed_label("Power", "POWER", 46, WHITE, rect((0.5, 0), (0, -50), (300, 70)), None, offset=(3, -4)),
    ])
    return screen(n, 30, [{"_arrow": {"ref": n + "Arrow"}, "_animation": {"ref": n + "Punch"}}], [title, gauge])


def game_over():
    n = "ScreenGameOver"
    title = shadowed_label("Title", "GAME OVER", 150, [1.0, 0.35, 0.3, 1], rect((0.5, 0.5), (0, 260), (1060, 200)),
                           None, offset=(8, -12))
    sub = shadowed_label("Sub", "So close! Try again", 64, WHITE, rect((0.5, 0.5), (0, 110), (1000, 100)), None,
                         offset=(3, -5))
    replay = button("ReplayButton", "REPLAY", [1.0, 0.55, 0.15, 1], rect((0.5, 0.5), (0, -240), (640, 210)), n,
                    "OnBtnReplayPressed", 100)
    return screen(n, 40, [{}], [title, sub, replay], overlay=[0.05, 0.02, 0.1, 0.45])


def game_win():
    n = "ScreenGameWin"
    title = shadowed_label("Title", "LEVEL COMPLETE!", 104, [1.0, 0.86, 0.25, 1],
                           rect((0.5, 1), (0, -330), (1060, 150)), None, offset=(6, -9))
    reward = node("Reward", rect((0.5, 0.5), (0, 170), (1000, 420)), [], [
        node("RewardGem", rect((0.5, 0.5), (-300, 0), (240, 240)), [image("sprites/gem.png")]),
        node("Points", rect((0.5, 0.5), (130, 0), (600, 320)), [], [
            node("PointsShadow", dict(STRETCH, _anchoredPosition=[10, -14]), [text("+0", 240, SHADOW)]),
            node("PointsText", dict(STRETCH), [text("+0", 240, WHITE, cid=n + "Points")])]),
    ])
    claim = button("ClaimButton", "CLAIM", [0.2, 0.78, 0.3, 1], rect((0.5, 0.5), (0, -330), (640, 210)), n,
                   "OnBtnReplayPressed", 104, oid=n + "Claim")
    flying = node("FlyingGems", dict(STRETCH), [], [], oid=n + "Flying")
    extra = {"_gemIconPool": {"ref": n + "Pool"}, "_gemDestination": {"ref": n + "GemDestination"},
             "_btnRect": {"ref": n + "Claim"}, "_pointsText": {"ref": n + "Points"}}
    pool = {"type": "PrefabPool", "id": n + "Pool", "_initType": "MANUAL",
            "_prefabs": [{"_prefab": {"asset": "templates/ui/GemIcon.json"}, "_count": 50}],
            "_onInstantiateFailed": "USE_OLDEST", "_instanceContainerOverride": {"ref": n + "Flying"}}
    s = screen(n, 50, [extra, pool], [title, reward, claim, gem_counter(n, n + "GemDestination")],
               overlay=[0.02, 0.05, 0.15, 0.4])
    # The icons fly over everything else on the screen.
    s["root"]["children"].append(flying)
    return s


def loading():
    n = "ScreenLoading"
    spinner = node("Spinner", rect((0.5, 0.5), (0, 60), (200, 200)), [
        image("sprites/gem.png"),
        # Bobbing while it waits: a curve of game time, as the world's pickups bob.
        {"type": "RotateObject", "_UpAndDownPosition": {"keys": [[0, 0], [0.4, 0.04], [0.8, 0]],
                                                         "postWrap": "Loop"}},
        {"type": "Animation", "_clip": {"asset": "animations/ui/Pulse.json"}, "_playAutomatically": True}])
    label = shadowed_label("Label", "LOADING...", 96, WHITE, rect((0.5, 0.5), (0, -140), (1000, 140)), None,
                           offset=(5, -7))
    return screen(n, 100, [{}], [spinner, label], overlay=[0.2, 0.5, 0.9, 1])


def gem_icon():
    return {"root": node("GemIcon", rect((0.5, 0.5), (0, 0), (84, 84)),
                         [image("sprites/gem.png"), {"type": "UIFromToMover"}])}


SCREENS = {
    "templates/screens/ScreenFrontEnd.json": front_end,
    "templates/screens/ScreenGame.json": run_hud,
    "templates/screens/ScreenPowerUp.json": power_up,
    "templates/screens/ScreenGameOver.json": game_over,
    "templates/screens/ScreenGameWin.json": game_win,
    "templates/screens/ScreenLoading.json": loading,
}


def build():
    files = {rel: f() for rel, f in SCREENS.items()}
    files["templates/ui/GemIcon.json"] = gem_icon()
    files.update(animations())
    return files


def main(argv):
    outputs = {os.path.join(ASSETS, rel): dump(obj) for rel, obj in build().items()}
    for rel, make in SPRITES.items():
        outputs[os.path.join(ASSETS, rel)] = make().bytes()
    return run(outputs, ASSETS, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
