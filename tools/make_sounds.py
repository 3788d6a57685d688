#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loops as 16-bit mono WAV files.

    tools/make_sounds.py [output-folder]      (default: assets/sounds beside this tools folder)

Everything is made from oscillators, noise and simple filters with a fixed random seed, so the
output is the same on every run and needs nothing beyond the Python standard library. Effects start
and end with a short fade so that they never click; the music loops are rendered with their note tails
wrapped round to the start, so that they repeat without a seam.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2.0 * math.pi


# ---- building blocks ----------------------------------------------------------------------------

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(dest, src, start_seconds=0.0, gain=1.0):
    offset = int(start_seconds * RATE)
    if offset + len(src) > len(dest):
        dest.extend([0.0] * (offset + len(src) - len(dest)))
    for i, s in enumerate(src):
        dest[offset + i] += s * gain
    return dest


def envelope(n, attack, decay, sustain, release):
    """ADSR over n samples; times in seconds, the release taking the last part of the sound."""
    a, d, r = int(attack * RATE), int(decay * RATE), int(release * RATE)
    out = []
    for i in range(n):
        if i < a:
            level = i / max(a, 1)
        elif i < a + d:
            level = 1.0 - (1.0 - sustain) * (i - a) / max(d, 1)
        else:
            level = sustain
        if i > n - r:
            level *= max(0.0, (n - i) / max(r, 1))
        out.append(level)
    return out


def exp_decay(n, seconds):
    k = 1.0 / max(seconds * RATE, 1.0)
    return [math.exp(-i * k) for i in range(n)]


def tone(freq, seconds, harmonics=((1, 1.0),), attack=0.005, decay=0.05, sustain=0.7, release=0.05,
         vibrato=0.0, vibrato_rate=5.0, glide_to=None):
    """A note made of a few harmonics (kept below Nyquist), with an ADSR and optional glide/vibrato."""
    n = int(seconds * RATE)
    env = envelope(n, attack, decay, sustain, release)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        f = freq if glide_to is None else freq * (glide_to / freq) ** (i / max(n - 1, 1))
        if vibrato:
            f *= 1.0 + vibrato * math.sin(TAU * vibrato_rate * i / RATE)
        phase += f / RATE
        s = 0.0
        for h, amp in harmonics:
            if f * h < RATE * 0.45:
                s += amp * math.sin(TAU * h * phase)
        out[i] = s * env[i]
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(int(seconds * RATE))]


def lowpass(signal, cutoff):
    """One-pole low-pass; `cutoff` is a number or a per-sample list of Hz."""
    out, y = [], 0.0
    for i, x in enumerate(signal):
        c = cutoff[i] if isinstance(cutoff, list) else cutoff
        a = 1.0 - math.exp(-TAU * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(signal, cutoff):
    low = lowpass(signal, cutoff)
    return [x - l for x, l in zip(signal, low)]


def bandpass(signal, centre, q=4.0):
    """State-variable band-pass; `centre` is a number or a per-sample list of Hz."""
    out, low, band = [], 0.0, 0.0
    damp = 1.0 / q
    for i, x in enumerate(signal):
        c = centre[i] if isinstance(centre, list) else centre
        f = 2.0 * math.sin(math.pi * min(c, RATE * 0.2) / RATE)
        high = x - low - damp * band
        band += f * high
        low += f * band
        out.append(band)
    return out


def times(a, b):
    return [x * y for x, y in zip(a, b)]


def sweep(n, start, end, curve=1.0):
    return [start + (end - start) * (i / max(n - 1, 1)) ** curve for i in range(n)]


def finish(signal, peak=0.89, fade=0.01, fade_in=0.002):
    """Normalises to `peak`, with a very short fade-in (attacks stay sharp) and a `fade`-second fade-out."""
    top = max((abs(s) for s in signal), default=0.0) or 1.0
    out = [s * peak / top for s in signal]
    f_in = min(int(fade_in * RATE), len(out) // 2)
    f_out = min(int(fade * RATE), len(out) // 2)
    for i in range(f_in):
        out[i] *= i / f_in
    for i in range(f_out):
        out[-1 - i] *= i / f_out
    return out


def repitch(signal, factor):
    """The signal played `factor` times faster (higher and shorter), by linear interpolation."""
    n = int(len(signal) / factor)
    out = []
    for i in range(n):
        x = i * factor
        j = int(x)
        f = x - j
        a = signal[j]
        b = signal[j + 1] if j + 1 < len(signal) else 0.0
        out.append(a + (b - a) * f)
    return out


def write_wav(path, signal):
    frames = bytearray()
    for s in signal:
        frames += struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767.0))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def midi(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


SOFT_SQUARE = ((1, 1.0), (3, 0.30), (5, 0.12), (7, 0.05))
BELL = ((1, 1.0), (2.76, 0.45), (5.4, 0.2), (8.9, 0.08))
WARM = ((1, 1.0), (2, 0.35), (3, 0.15), (4, 0.06))
PLUCK = ((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12), (5, 0.06))


# ---- effects --------------------------------------------------------------------------------------

def power_up(rng):
    out = silence(0.75)
    for k, note in enumerate((60, 64, 67, 72, 76, 79)):
        mix_into(out, tone(midi(note), 0.22, SOFT_SQUARE, attack=0.004, decay=0.06, sustain=0.5,
                           release=0.1, vibrato=0.01, vibrato_rate=7), k * 0.075, 0.6)
    mix_into(out, tone(300, 0.7, WARM, attack=0.02, decay=0.2, sustain=0.4, release=0.3, glide_to=1200), 0.0, 0.35)
    return finish(out)


def launch(rng):
    n = int(0.9 * RATE)
    whoosh = bandpass(noise(0.9, rng), sweep(n, 300, 3500, 0.7), q=2.5)
    whoosh = times(whoosh, envelope(n, 0.25, 0.2, 0.6, 0.4))
    thump = tone(110, 0.35, ((1, 1.0), (2, 0.2)), attack=0.002, decay=0.1, sustain=0.3, release=0.2, glide_to=45)
    out = mix_into(mix_into(silence(0.9), whoosh, 0.0, 1.0), thump, 0.0, 0.8)
    return finish(out)


def explode(rng):
    n = int(1.4 * RATE)
    body = lowpass(noise(1.4, rng), sweep(n, 3000, 150, 0.5))
    body = times(body, exp_decay(n, 0.35))
    boom = times(tone(90, 1.4, ((1, 1.0), (1.5, 0.3)), attack=0.002, decay=0.3, sustain=0.5, release=0.6,
                      glide_to=30), exp_decay(n, 0.5))
    crackle = silence(1.4)
    for _ in range(40):
        t = rng.uniform(0.02, 0.9)
        burst = times(highpass(noise(0.02, rng), 2000), exp_decay(int(0.02 * RATE), 0.004))
        mix_into(crackle, burst, t, rng.uniform(0.1, 0.35) * (1.0 - t))
    out = mix_into(mix_into(mix_into(silence(1.4), body, 0, 1.2), boom, 0, 1.0), crackle, 0, 1.0)
    return finish(out, fade=0.03)


def crowd_cheer(rng):
    seconds = 2.4
    n = int(seconds * RATE)
    out = silence(seconds)
    # A bed of many voices: band-limited noise, gently pulsing.
    bed = bandpass(noise(seconds, rng), 900, q=1.2)
    pulse = [0.7 + 0.3 * math.sin(TAU * 3.1 * i / RATE) * math.sin(TAU * 0.7 * i / RATE) for i in range(n)]
    mix_into(out, times(times(bed, pulse), envelope(n, 0.3, 0.4, 0.8, 0.9)), 0, 1.0)
    # Individual "woo"s: voiced glides through a vowel-like band.
    for _ in range(18):
        start = rng.uniform(0.0, 1.4)
        length = rng.uniform(0.4, 0.9)
        f0 = rng.uniform(180, 420)
        voice = tone(f0, length, ((1, 1.0), (2, 0.6), (3, 0.4), (4, 0.25), (5, 0.15)), attack=0.06, decay=0.1,
                     sustain=0.8, release=0.25, vibrato=0.02, vibrato_rate=rng.uniform(4, 7),
                     glide_to=f0 * rng.uniform(1.2, 1.6))
        mix_into(out, bandpass(voice, rng.uniform(600, 1100), q=2.0), start, rng.uniform(0.15, 0.3))
    # Hand claps.
    for _ in range(60):
        t = rng.uniform(0.1, 1.9)
        clap = times(bandpass(noise(0.03, rng), 1500, q=1.5), exp_decay(int(0.03 * RATE), 0.006))
        mix_into(out, clap, t, rng.uniform(0.3, 0.7))
    return finish(out, peak=0.8, fade=0.05)


def impact(rng):
    n = int(0.35 * RATE)
    thud = times(tone(140, 0.35, ((1, 1.0), (2.1, 0.25)), attack=0.001, decay=0.08, sustain=0.3, release=0.2,
                      glide_to=50), exp_decay(n, 0.09))
    click = times(lowpass(noise(0.35, rng), 2500), exp_decay(n, 0.012))
    return finish(mix_into(mix_into(silence(0.35), thud, 0, 1.0), click, 0, 0.6))


def evolve(rng):
    out = silence(1.3)
    for k, note in enumerate((67, 71, 74, 79, 83, 86)):
        mix_into(out, times(tone(midi(note), 0.8, BELL, attack=0.003, decay=0.2, sustain=0.4, release=0.4),
                            exp_decay(int(0.8 * RATE), 0.35)), k * 0.07, 0.5)
    shimmer = times(bandpass(noise(1.3, rng), sweep(int(1.3 * RATE), 2000, 6000), q=6.0),
                    envelope(int(1.3 * RATE), 0.3, 0.3, 0.5, 0.6))
    mix_into(out, shimmer, 0, 0.5)
    mix_into(out, tone(midi(55), 1.2, WARM, attack=0.05, decay=0.3, sustain=0.5, release=0.6), 0, 0.35)
    return finish(out, fade=0.03)


def remove_point(rng):
    out = silence(0.32)
    mix_into(out, tone(midi(76), 0.12, SOFT_SQUARE, attack=0.003, decay=0.04, sustain=0.6, release=0.04), 0.0, 0.7)
    mix_into(out, tone(midi(69), 0.18, SOFT_SQUARE, attack=0.003, decay=0.05, sustain=0.5, release=0.08,
                       glide_to=midi(64)), 0.12, 0.7)
    return finish(out)


def wall_break(rng):
    seconds = 0.8
    out = silence(seconds)
    n = int(seconds * RATE)
    crunch = times(bandpass(noise(seconds, rng), sweep(n, 2500, 500), q=1.5), exp_decay(n, 0.18))
    mix_into(out, crunch, 0, 1.0)
    for _ in range(25):  # bricks and debris
        t = rng.uniform(0.0, 0.6)
        length = rng.uniform(0.03, 0.08)
        m = int(length * RATE)
        chip = times(bandpass(noise(length, rng), rng.uniform(800, 3500), q=3.0), exp_decay(m, length / 4))
        mix_into(out, chip, t, rng.uniform(0.3, 0.8) * (1.0 - t))
    thump = times(tone(80, 0.4, ((1, 1.0),), attack=0.001, decay=0.1, sustain=0.3, release=0.2, glide_to=40),
                  exp_decay(int(0.4 * RATE), 0.1))
    mix_into(out, thump, 0, 0.9)
    return finish(out, fade=0.02)


def pickup(rng):
    out = silence(0.2)
    mix_into(out, tone(midi(81), 0.07, BELL, attack=0.002, decay=0.03, sustain=0.6, release=0.03), 0.0, 0.7)
    mix_into(out, tone(midi(88), 0.13, BELL, attack=0.002, decay=0.05, sustain=0.5, release=0.08), 0.06, 0.7)
    return finish(out)


def button_click(rng):
    """A soft, short tick for the screens' buttons: a filtered click on a tiny sine blip."""
    n = int(0.09 * RATE)
    blip = times(tone(midi(84), 0.09, ((1, 1.0), (2, 0.2)), attack=0.001, decay=0.02, sustain=0.3, release=0.04),
                 exp_decay(n, 0.02))
    tick = times(bandpass(noise(0.09, rng), 3000, q=2.0), exp_decay(n, 0.004))
    return finish(mix_into(mix_into(silence(0.09), blip, 0, 1.0), tick, 0, 0.5), fade=0.01)


def variation(make, factor):
    """Another take of an effect: its own random detail (noise, debris), a little higher or lower."""
    def made(rng):
        return finish(repitch(make(rng), factor))
    return made


# ---- music loops ----------------------------------------------------------------------------------

def render_loop(bars, bpm, build):
    """Calls build(out, beat_seconds) to place notes in a buffer of `bars` 4/4 bars, then folds every
    tail that runs past the end back onto the start."""
    beat = 60.0 / bpm
    n = int(round(bars * 4 * beat * RATE))
    out = [0.0] * n
    build(out, beat)
    head = out[n:]
    del out[n:]
    for i, s in enumerate(head):
        out[i % n] += s
    return out


def music1(rng):
    # A bright, bouncy progression: C - G - Am - F at 128 bpm.
    chords = ((48, 60, 64, 67), (43, 59, 62, 67), (45, 60, 64, 69), (41, 60, 65, 69))

    def build(out, beat):
        for bar, chord in enumerate(chords):
            t0 = bar * 4 * beat
            bass, *upper = chord
            for b in range(4):  # bass on every beat, an octave jump on the off-beats
                mix_into(out, tone(midi(bass), beat * 0.45, PLUCK, attack=0.004, decay=0.1, sustain=0.5,
                                   release=0.08), t0 + b * beat, 0.5)
                mix_into(out, tone(midi(bass + 12), beat * 0.3, PLUCK, attack=0.004, decay=0.08, sustain=0.4,
                                   release=0.06), t0 + (b + 0.5) * beat, 0.25)
            for note in upper:  # a soft pad holding the chord
                mix_into(out, tone(midi(note), 4 * beat, WARM, attack=0.15, decay=0.4, sustain=0.6, release=0.5,
                                   vibrato=0.003), t0, 0.12)
            for step in range(8):  # an arpeggio in eighths
                note = upper[(step * 2 + bar) % 3] + 12
                mix_into(out, tone(midi(note), beat * 0.4, BELL, attack=0.003, decay=0.1, sustain=0.3,
                                   release=0.12), t0 + step * beat / 2, 0.16)
            for b in (1, 3):  # a light clap on two and four
                clap = times(bandpass(noise(0.05, rng), 1800, q=1.5), exp_decay(int(0.05 * RATE), 0.01))
                mix_into(out, clap, t0 + b * beat, 0.25)

    return finish(render_loop(4, 128, build), peak=0.7, fade=0.0, fade_in=0.0)


def music2(rng):
    # A calmer, wistful loop: Am - F - C - G at 100 bpm with a simple melody.
    chords = ((45, 57, 60, 64), (41, 57, 60, 65), (48, 55, 60, 64), (43, 55, 59, 62))
    melody = ((0, 76, 1.5), (1.5, 74, 0.5), (2, 72, 2), (4, 72, 1.5), (5.5, 74, 0.5), (6, 76, 2),
              (8, 79, 1.5), (9.5, 76, 0.5), (10, 72, 2), (12, 74, 1), (13, 71, 1), (14, 67, 2))

    def build(out, beat):
        for bar, chord in enumerate(chords):
            t0 = bar * 4 * beat
            bass, *upper = chord
            for b in (0, 2, 2.5):
                mix_into(out, tone(midi(bass), beat * 0.8, WARM, attack=0.01, decay=0.2, sustain=0.5,
                                   release=0.2), t0 + b * beat, 0.45)
            for note in upper:
                mix_into(out, tone(midi(note), 4 * beat, WARM, attack=0.3, decay=0.5, sustain=0.6, release=0.8,
                                   vibrato=0.004, vibrato_rate=4.5), t0, 0.11)
        for start, note, length in melody:
            mix_into(out, tone(midi(note), length * beat, SOFT_SQUARE, attack=0.02, decay=0.15, sustain=0.6,
                               release=0.2, vibrato=0.006, vibrato_rate=5.5), start * beat, 0.22)
        for eighth in range(32):  # soft shaker
            hat = times(highpass(noise(0.04, rng), 5000), exp_decay(int(0.04 * RATE), 0.008))
            mix_into(out, hat, eighth * beat / 2, 0.12 if eighth % 2 else 0.2)

    return finish(render_loop(4, 100, build), peak=0.7, fade=0.0, fade_in=0.0)


SOUNDS = {
    "POWER_UP": power_up,
    "LAUNCH": launch,
    "EXPLODE": explode,
    "CROWD_CHEER": crowd_cheer,
    "IMPACT": impact,
    "EVOLVE": evolve,
    "REMOVE_POINT": remove_point,
    "WALL_BREAK": wall_break,
    "pickup": pickup,
    "music1": music1,
    "music2": music2,
    "BUTTON_CLICK": button_click,
    # Effects heard again and again get other takes, so that repeats do not sound mechanical.
    "IMPACT_2": variation(impact, 0.85),
    "IMPACT_3": variation(impact, 1.15),
    "WALL_BREAK_2": variation(wall_break, 0.9),
    "WALL_BREAK_3": variation(wall_break, 1.1),
    "REMOVE_POINT_2": variation(remove_point, 0.94),
    "EXPLODE_2": variation(explode, 0.9),
    "LAUNCH_2": variation(launch, 1.08),
    "BUTTON_CLICK_2": variation(button_click, 1.12),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(folder, exist_ok=True)
    for index, (name, make) in enumerate(SOUNDS.items()):
        signal = make(random.Random(1000 + index))
        path = os.path.join(folder, name + ".wav")
        write_wav(path, signal)
        print(f"{path}: {len(signal) / RATE:.2f} s")


if __name__ == "__main__":
    main()
