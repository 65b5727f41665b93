#!/usr/bin/python3
"""Independent float32 model of the reverb engine (tone filter, eight damped
combs and four all-passes per channel, wet/dry mix), run over a few
scenarios. Prints the C++ table the reverb's reference test includes.

Regenerate: /usr/bin/python3 tests/reference/reverb_kernel.py \
    > tests/reference/reverb_kernel_table.inc
"""
import math
import numpy as np

f32 = np.float32
TINY = f32(1e-18)
COMBS = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617]
ALLPASSES = [556, 441, 341, 225]
SPREAD = 23


def guard(v):
    return (f32(v) + TINY) - TINY


def bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


class Channel:
    def __init__(self, spread, room, damping, mode, pole):
        self.comb_lines = [np.zeros(n + spread, dtype=np.float32) for n in COMBS]
        self.comb_idx = [0] * 8
        self.comb_store = [f32(0)] * 8
        self.ap_lines = [np.zeros(n + spread, dtype=np.float32) for n in ALLPASSES]
        self.ap_idx = [0] * 4
        self.feedback = f32(room) * f32(0.28) + f32(0.7)
        d = f32(0.4) * f32(damping)
        self.damp, self.comp = d, f32(1) - d
        p = f32(pole)
        if mode == 1:
            b0, b1 = (p + f32(1)) * f32(0.5), (p + f32(1)) * f32(-0.5)
        else:
            b0, b1 = f32(1) - p, f32(0)
        self.b0, self.b1, self.pole = guard(b0), guard(b1), guard(p)
        self.state = f32(0)

    def frame(self, x_in):
        x = f32(x_in) * f32(0.015)
        y = self.b0 * x + self.state
        self.state = guard(self.pole * y + self.b1 * x)
        acc = f32(0)
        for i in range(8):
            line = self.comb_lines[i]
            j = self.comb_idx[i]
            out = guard(line[j])
            self.comb_store[i] = guard(self.comb_store[i] * self.damp + out * self.comp)
            line[j] = self.comb_store[i] * self.feedback + y
            self.comb_idx[i] = (j + 1) % len(line)
            acc = acc + out
        for i in range(4):
            line = self.ap_lines[i]
            j = self.ap_idx[i]
            b = guard(line[j])
            line[j] = b * f32(0.5) + acc
            self.ap_idx[i] = (j + 1) % len(line)
            acc = b - acc
        return acc


def saw(i, a, b):
    return f32((i * a) % b - b // 2) / f32(b // 2)


def inputs(kind, frames):
    left = np.zeros(frames, dtype=np.float32)
    right = np.zeros(frames, dtype=np.float32)
    if kind == 0:    # impulse on the left
        left[0] = 1
    elif kind == 1:  # impulse on the right
        right[0] = 1
    else:            # two saw patterns, the left one in bursts
        for i in range(frames):
            left[i] = saw(i, 37, 101) * (f32(0.5) if (i // 700) % 2 == 0 else f32(0.01))
            right[i] = saw(i, 53, 89) * f32(0.25)
    return left, right


def tone_pole(n):
    # The plug-in's tone mapping in float64 with float32 rounding where the
    # mapping rounds: x in double, x * 0.5 to float, the exponent in float.
    if n >= 0.5:
        x, mode = (2.0 * (n - 0.5)) ** 5, 1
    else:
        x, mode = (2.0 * (float(f32(0.8)) * n + float(f32(0.1)))) ** 3, 0
    h = f32(x * 0.5)
    e = f32(f32(-6.2831855) * h)
    return mode, f32(math.exp(float(e)))


def fnv(values):
    h = 0xcbf29ce484222325
    for v in values:
        h ^= v
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def run(name, kind, frames, room, damping, mix, mode, pole):
    wet = f32(f32(mix * mix) * f32(2))
    dry = f32(1.0 - mix * mix)
    left_in, right_in = inputs(kind, frames)
    left = Channel(0, room, damping, mode, pole)
    right = Channel(SPREAD, room, damping, mode, pole)
    out = []
    for i in range(frames):
        al = left.frame(left_in[i])
        ar = right.frame(right_in[i])
        out.append(bits(left_in[i] * dry + al * wet))
        out.append(bits(right_in[i] * dry + ar * wet))
    checkpoints = [k for k in (0, 1115, 1116, 1117, 1138, 1139, 1140, 2000, frames - 1) if k < frames]
    cps = ", ".join("{ %d, 0x%08Xu, 0x%08Xu }" % (k, out[2 * k], out[2 * k + 1]) for k in checkpoints)
    print('{ "%s", %d, %d, { 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu }, %d, { %s }, 0x%016XULL },'
          % (name, kind, frames, bits(f32(room)), bits(f32(damping)), bits(f32(mix * mix)),
             mode, bits(pole), len(checkpoints), cps, fnv(out)))


print("// Printed by tests/reference/reverb_kernel.py; regenerate:")
print("// /usr/bin/python3 tests/reference/reverb_kernel.py > tests/reference/reverb_kernel_table.inc")
print("// name, input kind, frames, { room, damping, wet, mode, pole },")
print("// checkpoint count, { frame, out L, out R }, FNV-1a hash of all outputs.")
_, hp1 = tone_pole(0.5)
run("impulse_left", 0, 2600, 0.5, 0.5, 1.0, 1, hp1)
run("impulse_right", 1, 2600, 0.5, 0.5, 1.0, 1, hp1)
m, p = tone_pole(0.0)
run("saw_dark_large", 2, 5000, 1.0, 0.8, 0.75, m, p)
m, p = tone_pole(1.0)
run("saw_bright_small", 2, 5000, 0.0, 0.0, 0.5, m, p)
m, p = tone_pole(0.25)
run("saw_mid", 2, 4000, 0.3, 0.6, 1.0, m, p)
# Tone poles: normalised value, mode, float64 pole and float32 bits.
for n in (0.0, 0.25, 0.5, 1.0):
    m, p = tone_pole(n)
    print("// tone %.2f: mode %d pole %.9f" % (n, m, float(p)))
