#!/usr/bin/python3
"""Float32 model of the gate engine (look-ahead delay, four-frame level
average, open/closed state machine with hold, attack and release in dB,
key modes, smallest-gain record), written from the algorithm alone, with
the plug-in's parameter mapping, to give the gate tests their expected
values bit for bit.

Scenarios (48 kHz):
- "burst": threshold -40 dB (parameter minimum -80), attack 1 ms/10 dB,
  hold 10 ms, release 10 ms/10 dB, range -80 dB, mode 0; a 50 ms burst at
  half scale in a -60 dB floor. Left s(i) * a(i), right -0.5 times left,
  with s(i) = ((i * 37) % 101 - 50) / 50.
- "mode N" (N = 0..4 and 7): threshold -30, attack 0.5 ms, hold 2 ms,
  release 2 ms, range -60; the left channel bursts in frames 500..1499,
  the right channel in 2000..2999, both at a -60 dB floor otherwise.

Prints, per scenario: the engine values from the parameter mapping, the
state changes (frame, new state), checkpoint outputs, the smallest gain
of every 512-frame block (handed over at each block's end) and an FNV-1a
64 hash over all output bits (left, right per frame).

Regenerate with
    /usr/bin/python3 tests/reference/gate_engine.py > tests/reference/gate_engine_table.inc
"""
import sys

import numpy as np

sys.path.insert(0, __import__("os").path.dirname(__file__))
from gate_fastmath import fast_exp2, fast_log2  # noqa: E402

f32 = np.float32
DELAY = 10
BLOCK = 512


def bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


def trunc_int(x):
    """Float to int32 toward zero; NaN and values outside give -2**31."""
    x = float(x)
    if x != x or x < -2147483648.0 or x >= 2147483648.0:
        return -2147483648
    return int(x)


def round_nearest(x):
    x = f32(x)
    t = f32(np.trunc(x))
    d = x - t
    if d < f32(-0.5):
        return t - f32(1)
    if d > f32(0.5):
        return t + f32(1)
    return t


class Mapping:
    """The plug-in's parameter mapping at a given sample rate."""

    def __init__(self, rate, threshold, minimum, attack, hold, release, rng, n_mode):
        v = f32(threshold)
        close = v - f32(6)
        self.close = close if close > f32(minimum) else f32(minimum)
        self.open = v
        self.attack = f32(float(f32(10000) / f32(attack)) / rate)
        self.hold = f32(float(f32(hold)) * rate / 1000.0)
        self.release = f32(float(f32(10000) / f32(release)) / rate)
        self.range = f32(rng)
        self.mode = f32(np.floor(f32(n_mode) * f32(4) + f32(0.5)))


class Gate:
    def __init__(self, m):
        self.gain = f32(0)
        self.hold_counter = 0
        self.open_t = m.open
        self.close_t = m.close
        self.attack = m.attack
        self.release = m.release
        self.range = m.range
        self.hold_len = trunc_int(round_nearest(m.hold))
        self.hist = [f32(0)] * 4
        self.sum = f32(0)
        self.hidx = 0
        self.dl = [f32(0)] * DELAY
        self.dr = [f32(0)] * DELAY
        self.didx = 0
        self.closed = True
        self.mode = trunc_int(round_nearest(m.mode))
        self.smallest = f32(1)

    def gain_computer(self, key):
        d = fast_log2(key) * f32(192.6592)
        self.sum = (self.sum - self.hist[self.hidx]) + d
        self.hist[self.hidx] = d
        self.hidx = (self.hidx + 1) % 4
        level = self.sum * f32(0.25)
        if not self.closed:
            if self.close_t > level:
                if self.hold_counter != 0:
                    self.hold_counter -= 1
                else:
                    self.closed = True
            else:
                self.gain = min(self.gain + self.attack, f32(0))
                self.hold_counter = self.hold_len
        else:
            if level > self.open_t:
                self.closed = False
                self.hold_counter = self.hold_len
            else:
                self.gain = max(self.gain - self.release, self.range)
        return fast_exp2(self.gain * f32(0.0051905126))

    def frame(self, left, right):
        dl = self.dl[self.didx]
        self.dl[self.didx] = left
        dr = self.dr[self.didx]
        self.dr[self.didx] = right
        self.didx = (self.didx + 1) % DELAY
        mode = self.mode if 0 <= self.mode <= 4 else 3
        if mode == 0:
            key = max(abs(left), abs(right))
        elif mode in (1, 2):
            key = abs(left)
        else:
            key = abs(right)
        g = self.gain_computer(key)
        if mode == 0:
            out = (dl * g, dr * g)
        elif mode == 1:
            out = (dr * g, dr * g)
        elif mode == 2:
            out = (dl, dr * g)
        elif mode == 3:
            out = (dl * g, dl * g)
        else:
            out = (dl * g, dr)
        u = abs(dl * g / dl) if dl != 0 else None
        if u is not None and float(self.smallest) > float(u):
            self.smallest = u
        return out


def saw(i):
    return f32((i * 37) % 101 - 50) / f32(50)


def run(name, mapping, frames, left_amp, right_of_left):
    gate = Gate(mapping)
    changes = []
    checkpoints = []
    smallest = []
    h = 0xCBF29CE484222325
    was_closed = gate.closed
    for i in range(frames):
        s = saw(i)
        left = s * left_amp(i)
        right = right_of_left(i, s, left)
        out = gate.frame(left, right)
        if gate.closed != was_closed:
            changes.append((i, 1 if gate.closed else 0))
            was_closed = gate.closed
        if i % 97 == 0 or i in (DELAY - 1, DELAY, frames - 1):
            checkpoints.append((i, bits(out[0]), bits(out[1]), bits(gate.gain)))
        for v in out:
            for k in range(4):
                h ^= (bits(v) >> (8 * k)) & 0xFF
                h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
        if i % BLOCK == BLOCK - 1 or i == frames - 1:
            smallest.append(bits(gate.smallest))
            gate.smallest = f32(2)
    return changes, checkpoints, smallest, h


def emit(out, name, mapping, frames, result):
    changes, checkpoints, smallest, h = result
    out.write("{ \"%s\", %d,\n" % (name, frames))
    out.write("  { 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu },\n" % (
        bits(mapping.open), bits(mapping.close), bits(mapping.range), bits(mapping.attack),
        bits(mapping.hold), bits(mapping.release), bits(mapping.mode)))
    out.write("  %d, { %s },\n" % (len(changes), ", ".join("{ %d, %d }" % c for c in changes)))
    out.write("  %d, { %s },\n" % (len(checkpoints), ",\n    ".join(
        "{ %d, 0x%08Xu, 0x%08Xu, 0x%08Xu }" % c for c in checkpoints)))
    out.write("  %d, { %s },\n" % (len(smallest), ", ".join("0x%08Xu" % s for s in smallest)))
    out.write("  0x%016XULL },\n" % h)


def main():
    out = sys.stdout
    out.write("// Generated by tests/reference/gate_engine.py; do not edit. Regenerate with\n")
    out.write("//   /usr/bin/python3 tests/reference/gate_engine.py > tests/reference/gate_engine_table.inc\n")
    out.write("// {name, frames, engine values {open, close, range, attack, hold, release, mode},\n")
    out.write("//  count, state changes {frame, closed}, count, checkpoints {frame, out L, out R, gain dB},\n")
    out.write("//  count, smallest gain per 512-frame block, FNV-1a 64 of all outputs}\n")
    with np.errstate(all="ignore"):
        burst = Mapping(48000.0, -40, -80, 1, 10, 10, -80, 0.0)

        def burst_amp(i):
            return f32(0.5) if 2000 <= i < 4400 else f32(0.001)

        emit(out, "burst", burst, 12000,
             run("burst", burst, 12000, burst_amp, lambda i, s, left: left * f32(-0.5)))

        def left_amp(i):
            return f32(0.5) if 500 <= i < 1500 else f32(0.001)

        def right_signal(i, s, left):
            amp = f32(0.25) if 2000 <= i < 3000 else f32(0.001)
            return f32((i * 53) % 89 - 44) / f32(44) * amp

        for mode, n in ((0, 0.0), (1, 0.25), (2, 0.5), (3, 0.75), (4, 1.0), (7, 1.75)):
            m = Mapping(48000.0, -30, -80, 0.5, 2, 2, -60, n)
            emit(out, "mode %d" % mode, m, 3600, run("mode", m, 3600, left_amp, right_signal))


if __name__ == "__main__":
    main()
