#!/usr/bin/python3
"""End-to-end check of the test gain plug-in through zentrice-host.

Renders a fixed stereo signal through the plug-in with both entry points, in
single and double precision, with an odd block size and a block larger than
the plug-in's initial block size (1024) or than the block size the host told
it, and after a state-chunk round trip,
and compares every output with the gain formula computed here in double
precision: out = in * 10^(dB / 20), dB = -24 + 48 * normalised gain (linear
law); with the power switch off the audio passes unchanged; the "Channel"
choice (when the plug-in has it: Both, Left, Right at normalised 0, 0.5, 1)
limits the gain to one side.

usage: vst_e2e.py --work DIR --plugin LIB [--wav] -- HOST-COMMAND...
(the host command may start with an emulator, e.g. the build's wine-run).
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import wave

import numpy as np

FRAMES = 10007  # not a multiple of any block size used below
RATE = 48000
# Output is float32: its rounding alone is 2^-24 relative; anything wrong in
# gain (0.01 dB is 1.2e-3), block handling or channel order is far larger.
RTOL = 1e-6
ATOL = 1e-7


def gain_of(normalised_gain, power_on=True, side="both"):
    """Per-channel factors [left, right]."""
    g = 10.0 ** ((-24.0 + 48.0 * normalised_gain) / 20.0) if power_on else 1.0
    return np.array([g if side in ("both", "left") else 1.0, g if side in ("both", "right") else 1.0])


def read_f32(path):
    data = np.fromfile(path, dtype="<f4")
    if data.size % 2:
        raise AssertionError(f"{path}: odd number of samples")
    return data.reshape(-1, 2).astype(np.float64)


def read_float_wav(path):
    """Channels, rate and samples of a 32-bit float WAV (our own reader)."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise AssertionError(f"{path}: not a RIFF/WAVE file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = body
        elif tag == b"data":
            data = body
        pos += 8 + size + (size & 1)
    tag, channels, rate = struct.unpack("<HHI", fmt[:8])
    bits = struct.unpack("<H", fmt[14:16])[0]
    if tag == 0xFFFE:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != 3 or bits != 32:
        raise AssertionError(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
    samples = np.frombuffer(data, dtype="<f4").reshape(-1, channels).astype(np.float64)
    return channels, rate, samples


class Runner:
    def __init__(self, host, plugin, work):
        self.host, self.plugin, self.work = host, plugin, work
        self.failures = 0
        self.passed = 0

    def run(self, args):
        result = subprocess.run(self.host + args, capture_output=True, text=True, timeout=240)
        if result.returncode != 0:
            raise AssertionError(f"exit {result.returncode}: {result.stderr.strip()}")
        return result.stdout

    def check(self, name, function):
        try:
            function()
            self.passed += 1
            print(f"ok      {name}")
        except AssertionError as error:
            self.failures += 1
            print(f"FAILED  {name}: {error}")


def compare(got, expected):
    if got.shape != expected.shape:
        raise AssertionError(f"shape {got.shape}, expected {expected.shape}")
    error = np.abs(got - expected)
    bound = ATOL + RTOL * np.abs(expected)
    if not np.all(error <= bound):
        worst = int(np.argmax(error - bound))
        frame, channel = divmod(worst, expected.shape[1])
        raise AssertionError(f"frame {frame} channel {channel} is {got.flat[worst]!r}, "
                             f"expected {expected.flat[worst]!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--wav", action="store_true", help="also check WAV input and output")
    parser.add_argument("host", nargs="+")
    options = parser.parse_args()

    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    runner = Runner(options.host, options.plugin, options.work)

    # Different noise on each side, so a swapped or duplicated channel shows.
    rng = np.random.default_rng(20261212)
    source = rng.uniform(-0.5, 0.5, size=(FRAMES, 2)).astype(np.float32)
    input_path = os.path.join(options.work, "in.f32")
    source.astype("<f4").tofile(input_path)
    source64 = source.astype(np.float64)

    # Parameter indices by name, from the plug-in's own description.
    index = {}

    def check_info():
        text = runner.run(["info", options.plugin])
        params = re.findall(r'^\s+(\d+) name="([^"]*)".*normalised=([0-9.]+)$', text, re.M)
        for number, name, value in params:
            index[name] = (int(number), float(value))
        if "Power" not in index or "Gain" not in index:
            raise AssertionError(f"no Power and Gain parameters in:\n{text}")
        # Defaults: power on, 0 dB in -24..+24 dB.
        if index["Power"][1] != 1.0 or index["Gain"][1] != 0.5:
            raise AssertionError(f"defaults {index}")
        if not re.search(r"^channels: 2 in, 2 out$", text, re.M):
            raise AssertionError(f"not stereo:\n{text}")

    runner.check("info lists Power and Gain with their defaults", check_info)
    if "Gain" not in index:
        print(f"{runner.passed} passed, {runner.failures} failed")
        return 1
    power, gain = index["Power"][0], index["Gain"][0]

    # name, host options, expected gain
    cases = [
        ("float, VSTPluginMain, odd block 257", ["--block", "257", "--set", f"{gain}=0.75"], gain_of(0.75)),
        ("double, main, odd block 257",
         ["--entry", "main", "--double", "--block", "257", "--set", f"{gain}=0.25"], gain_of(0.25)),
        ("float, main, block 4096 above the initial 1024",
         ["--entry", "main", "--block", "4096", "--set", f"{gain}=0.625"], gain_of(0.625)),
        # Blocks larger than the block size the plug-in was told.
        ("double, VSTPluginMain, block 3001 beyond the announced 256",
         ["--double", "--block", "3001", "--announce-block", "256", "--set", f"{gain}=0.75"], gain_of(0.75)),
        ("float, main, block 1531 beyond the announced 1000",
         ["--entry", "main", "--block", "1531", "--announce-block", "1000", "--set", f"{gain}=0.25"],
         gain_of(0.25)),
        # The round trip moves power off and gain to -24 dB before restoring.
        ("chunk round trip restores power on and +6 dB",
         ["--block", "333", "--chunk-roundtrip", "--set", f"{power}=1", "--set", f"{gain}=0.625"],
         gain_of(0.625)),
        ("double chunk round trip restores power off",
         ["--double", "--block", "1000", "--chunk-roundtrip", "--set", f"{power}=0", "--set", f"{gain}=0.25"],
         gain_of(0.25, power_on=False)),
        ("power off passes the input unchanged", ["--set", f"{power}=0", "--set", f"{gain}=0.75"],
         gain_of(0.75, power_on=False)),
    ]
    if "Channel" in index:
        channel = index["Channel"][0]
        cases += [
            ("float, gain on the left only", ["--block", "257", "--set", f"{gain}=0.75", "--set", f"{channel}=0.5"],
             gain_of(0.75, side="left")),
            # The round trip moves the choice to Both before restoring Right.
            ("double chunk round trip restores gain on the right only",
             ["--double", "--block", "4096", "--chunk-roundtrip", "--set", f"{gain}=0.25",
              "--set", f"{channel}=1"],
             gain_of(0.25, side="right")),
        ]
    for number, (name, args, factor) in enumerate(cases):
        output_path = os.path.join(options.work, f"out{number}.f32")

        def check_case(args=args, factor=factor, output_path=output_path):
            runner.run(["render", options.plugin, input_path, output_path] + args)
            compare(read_f32(output_path), source64 * factor)

        runner.check(name, check_case)

    if options.wav:
        def check_wav():
            # 16-bit mono input: each sample is k / 32768 exactly as float.
            mono = rng.integers(-16000, 16000, size=FRAMES, dtype=np.int16)
            wav_in = os.path.join(options.work, "mono.wav")
            with wave.open(wav_in, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(RATE)
                w.writeframes(mono.astype("<i2").tobytes())
            wav_out = os.path.join(options.work, "mono-out.wav")
            runner.run(["render", options.plugin, wav_in, wav_out, "--block", "129",
                        "--set", f"{gain}=0.25"])
            channels, rate, got = read_float_wav(wav_out)
            if channels != 2 or rate != RATE:
                raise AssertionError(f"{channels} channels at {rate} Hz")
            expected = (mono.astype(np.float64) / 32768.0)[:, None] * gain_of(0.25)
            compare(got, expected)

        runner.check("mono WAV feeds both inputs, float WAV out", check_wav)

    print(f"{runner.passed} passed, {runner.failures} failed")
    return 1 if runner.failures else 0


if __name__ == "__main__":
    sys.exit(main())
