#!/usr/bin/python3
"""Float32 model of the compressor's engine, written from its per-frame
algorithm alone (noise table, gain ramps, level detector, attack, release,
gain), to give the engine tests their expected values. Writes
tests/reference/compressor_model.inc.

Scenarios, all at 48 kHz with a fresh engine that receives its parameters in
the plug-in's order (input gain, output gain, threshold, ratio, attack,
release) before the first frame:
  * static curve: DC input on both channels at each level below, 4:1 at a
    -40 dBFS threshold, attack 10 ms, release 0.1 s, 0 dB gains; 48000 frames;
    the bits of the last left and right outputs, of S and of E, and the gain
    reduction in dB;
  * timing: the same settings, DC at -60 dBFS for 24000 frames, -20 dBFS for
    48000 frames, then -60 dBFS again for 48000 frames; the frames after each
    step until E has risen to 63.2 % of its level before the second step, and
    until it has fallen to 36.8 % of it.

Run with /usr/bin/python3 tests/reference/compressor_model.py
"""
import math
import os

import numpy as np

f32 = np.float32
i32 = np.int32
RATE = 48000.0
TWO31 = f32(2.0 ** 31)
TWO_M31 = f32(2.0 ** -31)
GUARD = f32(1e-18)


def as_float(value):
    """Parameter values reach the engine through a float."""
    return float(f32(value))


def params(in_db, out_db, threshold_db, ratio, attack_ms, release_s):
    r = 1.0 - 1.0 / ratio
    return {
        "gin": f32(10.0 ** (as_float(in_db) / 20.0)),
        "gout": f32(10.0 ** (as_float(out_db) / 20.0)),
        "T": f32(as_float(threshold_db) * 0.015625),
        "R": f32(as_float(r) * 0.5),
        "a": f32(-math.exp(-1.0 / (as_float(attack_ms) / 1000.0 * RATE))),
        "m": f32(math.exp(-1.0 / (as_float(release_s) * RATE))),
    }


def noise_table():
    b = 1
    bits = []
    for _ in range(4096):
        b = (b * 1234567 + 890123) & 0xFFFFFFFF
        bits.append((b & 0x9E7F0000) | 0x1E000000)
    return np.array(bits, dtype=np.uint32).view(np.float32)


def trunc_i32(x):
    """Truncation to int32; outside [-2^31, 2^31) and NaN give -2^31."""
    x64 = x.astype(np.float64)
    inside = (x64 >= -2.0 ** 31) & (x64 < 2.0 ** 31)
    safe = np.where(inside, x64, 0.0)
    return np.where(inside, np.trunc(safe), -2.0 ** 31).astype(np.int64)


def leading_zeros(c):
    """0 for c < 0, 31 for c = 0 and 1, else 31 - floor(log2 c)."""
    out = np.zeros(c.shape, dtype=np.int64)
    for idx, v in np.ndenumerate(c):
        v = int(v)
        out[idx] = 0 if v < 0 else (31 if v == 0 else 32 - v.bit_length())
    return out


def level(k):
    c_sq = k * k
    c = trunc_i32(c_sq * TWO31)
    e = leading_zeros(c)
    w = np.where(e == 31, -(2.0 ** 31), 2.0 ** e.astype(np.float64)).astype(f32)
    n = (w * c_sq) * f32(0.014945003) + (e.astype(f32) * f32(-0.015614955) - f32(0.013760858))
    return np.where(k < f32(1e-18), f32(-0.4978245), n).astype(f32)


def gain(env):
    q = trunc_i32(env * TWO31)
    h = (q >> 24) & 31  # int64 shift of a value inside int32: arithmetic
    t = (((q & 0xFFFFFF) << 7).astype(f32)) * TWO_M31
    pw = np.where(h == 31, -(2.0 ** 31), 2.0 ** h.astype(np.float64)).astype(f32)
    return ((f32(1.0) / pw) * ((t * f32(0.171573) - f32(0.671573)) * t + f32(1.0))).astype(f32)


class Ramp:
    """Glides from 0 to its target over 512 steps, then holds the target."""

    def __init__(self, target, lanes):
        self.current = np.zeros(lanes, dtype=f32)
        self.target = np.full(lanes, target, dtype=f32)
        self.increment = (self.target - self.current) / f32(512)
        self.remaining = 512

    def step(self):
        if self.remaining > 0:
            self.current = (self.current + self.increment).astype(f32)
            self.remaining -= 1
            return self.current
        return self.target


def run(p, inputs):
    """inputs: function frame -> (left, right) float32 arrays over lanes;
    yields per frame (outL, outR, S, E)."""
    table = noise_table()
    lanes = len(inputs(0)[0])
    rin = Ramp(p["gin"], lanes)
    rout = Ramp(p["gout"], lanes)
    s = np.zeros(lanes, dtype=f32)
    e = np.zeros(lanes, dtype=f32)
    comp = f32(p["a"] + f32(1.0))
    index = 0
    frame = 0
    while True:
        inl, inr = inputs(frame)
        left = inl + table[index]
        right = inr + table[index + 1]
        index = (index + 2) % 4096
        g_in = rin.step()
        xl = left * g_in
        xr = right * g_in
        al, ar = np.abs(xl), np.abs(xr)
        k = np.where(al > ar, al, ar)
        k = np.where(k > f32(1.0), f32(1.0), k).astype(f32)
        over = level(k) * f32(0.7525) * f32(4.0) - p["T"]
        over = np.where(over < f32(0.0), f32(0.0), over).astype(f32)
        s = ((p["R"] * f32(0.166)) * over) * comp - s * p["a"]
        s = (s + GUARD) - GUARD
        e = np.where(s > e, (s - e) * f32(0.2) + e, e * p["m"]).astype(f32)
        e = (e + GUARD) - GUARD
        g = gain(e)
        g_out = rout.step()
        yield xl * (g_out * g), xr * (g_out * g), s, e
        frame += 1


def bits(x):
    return int(np.array([x], dtype=f32).view(np.uint32)[0])


def main():
    p = params(0.0, 0.0, -40.0, 4.0, 10.0, 0.1)
    levels = [-60.0, -41.0, -40.0, -39.0, -30.0, -20.0, -10.0, 0.0, 6.0]
    dc = np.array([10.0 ** (db / 20.0) for db in levels], dtype=f32)
    frames = 48000
    last = None
    for i, state in enumerate(run(p, lambda _: (dc, dc))):
        if i == frames - 1:
            last = state
            break
    outl, outr, s, e = last
    g = gain(e)

    steps = [(0, f32(10.0 ** (-60 / 20))), (24000, f32(10.0 ** (-20 / 20))), (72000, f32(10.0 ** (-60 / 20)))]

    def step_input(frame):
        value = steps[0][1]
        for start, v in steps:
            if frame >= start:
                value = v
        return np.array([value], dtype=f32), np.array([value], dtype=f32)

    env = []
    for i, state in enumerate(run(p, step_input)):
        env.append(float(state[3][0]))
        if i == 120000 - 1:
            break
    held = env[72000 - 1]
    attack = next(f - 24000 for f in range(24000, 72000) if env[f] >= 0.632 * held)
    release = next(f - 72000 for f in range(72000, 120000) if env[f] <= 0.368 * held)

    lines = [
        "// Generated by tests/reference/compressor_model.py; do not edit. Regenerate with",
        "//   /usr/bin/python3 tests/reference/compressor_model.py",
        "// Engine values (bits): input gain, output gain, T, R, a, release multiplier.",
        "constexpr std::uint32_t kModelParams[6] = {0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X};"
        % tuple(bits(p[k]) for k in ("gin", "gout", "T", "R", "a", "m")),
        "constexpr int kModelCurveFrames = %d;" % frames,
        "// {input dBFS, DC input, last left output, last right output, S, E, gain reduction dB}",
        "constexpr ModelCurvePoint kModelCurve[] = {",
    ]
    for j, db in enumerate(levels):
        gr = 20.0 * math.log10(float(g[j]))
        lines.append(
            "    {%.1f, 0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X, %.4f},"
            % (db, bits(dc[j]), bits(outl[j]), bits(outr[j]), bits(s[j]), bits(e[j]), gr)
        )
    lines.append("};")
    lines.append("// Frames after the step up until E reaches 63.2 %, after the step down until 36.8 %.")
    lines.append("constexpr int kModelAttackFrames = %d;" % attack)
    lines.append("constexpr int kModelReleaseFrames = %d;" % release)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compressor_model.inc")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
