#!/usr/bin/env python3
# Writes the game's own art and sounds that used to be drawn and synthesised inside the engine:
#   content/sprites/pedalGas.png, pedalBrake.png, steeringWheel.png (white on clear, 128 x 128,
#   tinted by the widget's colour), and content/audio/engine.wav, horn.wav, skid.wav,
#   sensorBeep.wav, sensorTone.wav (mono, 16-bit, 22050 Hz; engine and skid loop without a click).
# Scenes keep naming them "sprites/<name>" and "generated/<name>".
#
# Command (from the repository root):  python3 tools/game_art.py
#
# Python 3 standard library only. Every sound comes from a fixed seed, so the output is the
# same on every run.

import math

import content_writer as cw

# ---- Sprites ---------------------------------------------------------------------------------
# Shapes are predicates on the square [-1, 1]^2, +y up; coverage is sampled 4 x 4 per pixel.


def in_rounded_box(x, y, hx, hy, r):
    qx, qy = abs(x) - (hx - r), abs(y) - (hy - r)
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return ox * ox + oy * oy <= r * r and max(qx, qy) <= r


def in_pedal(x, y, hx, hy):
    if not in_rounded_box(x, y, hx, hy, 0.18):
        return False
    # Grooves across the pedal, kept clear so the tint shows a ribbed plate.
    if abs(x) < hx - 0.16 and abs(y) < hy - 0.16:
        if math.fmod(y + 10.0, 0.28) < 0.09:
            return False
    return True


def in_steering_wheel(x, y):
    r = math.sqrt(x * x + y * y)
    if 0.78 <= r <= 0.97:
        return True  # rim
    if r <= 0.22:
        return True  # hub
    if r > 0.78:
        return False
    # Three spokes: left, right and down.
    return abs(y) <= 0.09 or (y < 0.0 and abs(x) <= 0.09)


SPRITES = {
    "pedalGas": lambda x, y: in_pedal(x, y, 0.55, 0.95),
    "pedalBrake": lambda x, y: in_pedal(x, y, 0.9, 0.7),
    "steeringWheel": in_steering_wheel,
}


def render_sprite(shape, size=128, sub=4):
    rows = []  # top row first, as PNG stores them
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            hits = 0
            for sy in range(sub):
                for sx in range(sub):
                    u = (x + (sx + 0.5) / sub) / size * 2.0 - 1.0
                    v = (y + (sy + 0.5) / sub) / size * 2.0 - 1.0
                    if shape(u, v):
                        hits += 1
            alpha = int(math.floor(hits / (sub * sub) * 255.0 + 0.5))
            row += bytes((255, 255, 255, alpha) if hits else (0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


# ---- Sounds ----------------------------------------------------------------------------------
RATE = 22050
TWO_PI = 6.283185307179586


class Noise:
    """Small deterministic noise source (xorshift), uniform in [-1, 1]."""

    def __init__(self, seed):
        self.s = seed or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 2147483648.0 - 1.0


def render(seconds, f):
    n = int(round(seconds * RATE))
    return [f(i / RATE) for i in range(n)]


def render_loop(seconds, fade, f):
    """Renders `seconds` plus a tail and folds the tail over the start with a cross-fade."""
    all_ = render(seconds + fade, f)
    n = int(round(seconds * RATE))
    tail = len(all_) - n
    for i in range(tail):
        w = i / tail  # 0 at the loop start
        all_[i] = all_[i] * w + all_[n + i] * (1.0 - w)
    return all_[:n]


def envelope(t, length, attack, release):
    if t < 0 or t > length:
        return 0.0
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (length - t) / release) if release > 0 else 1.0
    return a * r


def saw(phase, harmonics):
    return sum(math.sin(phase * k) / k for k in range(1, harmonics + 1))


def engine():
    # 50 Hz firing at pitch 1 (a small four-cylinder near idle); 1 s holds 50 whole cycles.
    noise, state = Noise(11), [0.0]

    def f(t):
        ph = TWO_PI * 50.0 * t
        tone = saw(ph, 10) * 0.6 + math.sin(ph * 0.5) * 0.5
        pulse = 0.65 + 0.35 * abs(math.sin(TWO_PI * 25.0 * t))
        state[0] += 0.15 * (noise.next() - state[0])
        return tone * pulse + state[0] * 0.8

    return render_loop(1.0, 0.05, f)


def horn():
    # Two horn tones sounding together, as on most cars.
    return render(0.7, lambda t: (saw(TWO_PI * 415.0 * t, 6) + saw(TWO_PI * 523.0 * t, 6)) * envelope(t, 0.7, 0.01, 0.06))


def skid():
    # Tyre squeal: a wavering 900 Hz tone over band-passed noise; 1 s loop.
    noise, y = Noise(37), [0.0, 0.0]
    w, r = TWO_PI * 1100.0 / RATE, 0.97
    a1, a2 = 2 * r * math.cos(w), -r * r

    def f(t):
        v = noise.next() * 0.1 + a1 * y[0] + a2 * y[1]
        y[1], y[0] = y[0], v
        freq = 900.0 + 25.0 * math.sin(TWO_PI * 6.0 * t)
        return math.sin(TWO_PI * freq * t) * 0.5 + v * 0.6

    return render_loop(1.0, 0.05, f)


# The level's win, lose and touch sounds are the level kit's (tools/level_kit.py), the coin's
# chime the coins' (tools/level/gen_level_extras.py).
SOUNDS = {"engine": (engine, 0.8), "horn": (horn, 0.8), "skid": (skid, 0.6)}


def beep():
    # One pulse of the parking sensors: 70 ms at 1.8 kHz with soft edges.
    return render(0.07, lambda t: math.sin(TWO_PI * 1800.0 * t) * envelope(t, 0.07, 0.005, 0.015))


def beep_tone():
    # The sensors' steady tone when the car is nearly touching: 126 whole cycles in 70 ms, so
    # it loops without a click.
    return render(0.07, lambda t: math.sin(TWO_PI * 1800.0 * t))


SOUNDS["sensorBeep"] = (beep, 0.5)
SOUNDS["sensorTone"] = (beep_tone, 0.45)


def main(argv=None):
    cw.setup(__file__, argv)
    for name, shape in SPRITES.items():
        cw.write_png("sprites/" + name + ".png", render_sprite(shape))
    for name, (make, peak) in SOUNDS.items():
        cw.write_wav("audio/" + name + ".wav", make(), RATE, amplitude=32767, normalise_to=peak)


if __name__ == "__main__":
    main()
