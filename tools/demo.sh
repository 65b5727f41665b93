#!/bin/sh
# The plug-ins at work: sets the machine up, builds what the demo needs
# (the plug-ins and zentrice-host, natively optimised and for 64-bit
# Windows), installs both builds of the equaliser, the compressor, the gate
# and the reverb the way users do, and renders a generated test signal, and
# every WAV file given as an argument, through each of them at a few
# settings: natively, and through the Windows DLLs under Wine. Results go to
# demo-output/ as WAV files. Then it opens each plug-in's editor and keeps a
# picture of it in demo-output/editors/: the Windows DLLs' editors in real
# windows under Wine on a virtual X server (Xvfb), captured from the screen
# (<effect>.png), and the native builds' headless paintings
# (<effect>-headless.png). The test signal also goes through the 32-bit
# Pro Tools module under 32-bit Wine, driven by the stand-in render host
# (protools/tests/standin), at the same settings; the largest difference
# from the 64-bit VST 2 DLLs' renders is printed.
#
# usage: ./tools/demo.sh [FILE.wav ...]
# Environment: ZENTRICE_BUILD_ROOT (default build/) and ZENTRICE_DEMO_OUTPUT
# (default demo-output/) move the build trees and the results elsewhere.
set -eu

# The user's files by absolute path, before leaving the caller's folder.
n=$#
for file in "$@"; do
    [ -f "$file" ] || { echo "demo.sh: no file $file" >&2; exit 2; }
    set -- "$@" "$(cd "$(dirname "$file")" && pwd)/$(basename "$file")"
done
shift "$n"
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "$(id -u)" = 0 ]; then
    sh tools/setup.sh
else
    sudo sh tools/setup.sh
fi

build=${ZENTRICE_BUILD_ROOT:-$root/build}
out=${ZENTRICE_DEMO_OUTPUT:-$root/demo-output}
mkdir -p "$build" "$out"
build=$(cd "$build" && pwd)
out=$(cd "$out" && pwd)

echo "=== building (native-release, win64, win32)"
for preset in native-release win64; do
    cmake --preset "$preset" -B "$build/$preset" >/dev/null
    cmake --build "$build/$preset" --target ZentriceEQ64 ZentriceCompressor64 ZentriceGate64 ZentriceReverb64 zentrice-host
done
# The Pro Tools module and the stand-in render host, run by 32-bit Wine.
[ -x /usr/lib/wine/wine ] || { echo "demo.sh: 32-bit Wine (wine32:i386) is missing" >&2; exit 1; }
cmake --preset win32 -B "$build/win32" >/dev/null
cmake --build "$build/win32" --target StandInRender
native_host="$build/native-release/tools/zentrice-host"
wine_run="$build/win64/wine-run"
windows_host="$build/win64/tools/zentrice-host.exe"

echo "=== installing"
rm -rf "$out/native" "$out/win64" "$out/input"
rm -rf "$out/protools"
mkdir -p "$out/native" "$out/win64" "$out/input" "$out/protools"
"$build/win64/wine-start"
"$build/win32/wine-start"
trap '"$build/win64/wine-stop"; "$build/win32/wine-stop"' EXIT
rm -rf "$out/install-native" "$out/install-win64"
registry=$(sh tools/install.sh \
    "$build/native-release/effects/equaliser/ZentriceEQ64.so" \
    "$build/native-release/effects/compressor/ZentriceCompressor64.so" \
    "$build/native-release/effects/gate/ZentriceGate64.so" \
    "$build/native-release/effects/reverb/ZentriceReverb64.so" \
    "$out/install-native")
eval "$registry"
export ZENTRICE_REGISTRY
sh tools/install.sh --wine "$wine_run" \
    "$build/win64/effects/equaliser/Zentrice EQ 64.dll" \
    "$build/win64/effects/compressor/Zentrice Compressor 64.dll" \
    "$build/win64/effects/gate/Zentrice Gate 64.dll" \
    "$build/win64/effects/reverb/Zentrice Reverb 64.dll" \
    "$out/install-win64"

echo "=== rendering"
/usr/bin/python3 - "$root/tools" "$out" "$native_host" "$wine_run" "$windows_host" \
    "$build/win32/wine-run" "$build/win32/protools/road" "$@" <<'PY'
import os, sys, warnings
import numpy as np
from scipy.io import wavfile

tools, out, native_host, wine_run, windows_host, wine_run32, road = sys.argv[1:8]
user_files = sys.argv[8:]
sys.path.insert(0, tools)
from render_step import failure_text, run_step
warnings.simplefilter("ignore")  # WAV chunks scipy does not know are skipped

# Per plug-in: its installed library names (native, Windows) and settings as
# normalised positions of its parameters (the layout files' ranges).
PLUGINS = {
    "equaliser": ("ZentriceEQ64.so", "Zentrice EQ 64.dll", {
        "flat": [],
        "warm": ["4=0.625", "5=0.35", "14=0.375", "15=0.5"],          # low shelf +4.5 dB, high shelf -4.5 dB
        "presence": ["10=0.6667", "11=0.6", "12=0.2", "7=0.4"],         # +6 dB near 3.4 kHz, -3.6 dB near 270 Hz
        "band-pass": ["3=1", "5=0.5", "13=1", "15=0.3", "16=0.05"],    # high-pass 141 Hz, low-pass 2.5 kHz
        "off": ["0=0"],
    }),
    "compressor": ("ZentriceCompressor64.so", "Zentrice Compressor 64.dll", {
        "default": [],                                                  # 0 dB, 1.0:1: passes as is
        "gentle": ["3=0.667", "4=0.825"],                               # -20 dB, 2:1
        "hard": ["3=0.5", "4=1", "2=0.6"],                              # -30 dB, OO:1, +4.8 dB out
        "off": ["0=0"],
    }),
    "gate": ("ZentriceGate64.so", "Zentrice Gate 64.dll", {
        "default": [],                                                  # -7.7 dB, range -20 dB
        "tight": ["1=0.66", "3=0.2"],                                   # -11 dB, short hold
        "off": ["0=0"],
    }),
    "reverb": ("ZentriceReverb64.so", "Zentrice Reverb 64.dll", {
        "default": [],                                                  # mix 0.25, size 0.35
        "hall": ["1=0.5", "2=0.9"],                                     # mix 0.5, large room
        "dark": ["3=0.1", "4=0.3"],                                     # damped, tone below flat
        "off": ["0=0"],
    }),
}

def test_signal(rate=48000, seconds=4.0):
    t = np.arange(int(rate * seconds)) / rate
    rng = np.random.default_rng(1)
    # A logarithmic sweep 20 Hz .. 20 kHz on the left, pink-ish noise on the right.
    f0, f1 = 20.0, 20000.0
    sweep = np.sin(2 * np.pi * f0 * seconds / np.log(f1 / f0) * (np.exp(t / seconds * np.log(f1 / f0)) - 1))
    white = rng.standard_normal(t.size)
    pink = np.cumsum(white) * 0.02
    pink -= np.convolve(pink, np.ones(256) / 256, mode="same")
    stereo = np.stack([0.25 * sweep, 0.25 * pink / np.max(np.abs(pink))], axis=1)
    return rate, stereo.astype(np.float32)

def as_float(data):
    # As libsndfile reads PCM: full scale is 2^(bits-1); 8-bit WAV is unsigned.
    if data.dtype.kind == "f":
        x = data.astype(np.float32)
    elif data.dtype == np.uint8:
        x = ((data.astype(np.float64) - 128.0) / 128.0).astype(np.float32)
    else:
        x = (data / -float(np.iinfo(data.dtype).min)).astype(np.float32)
    return x if x.ndim == 2 else x[:, None]

sources = []
rate, x = test_signal()
path = os.path.join(out, "input", "test-signal.wav")
wavfile.write(path, rate, x)
sources.append(("test-signal", path, rate, x))
for f in user_files:
    r, data = wavfile.read(f)
    sources.append((os.path.splitext(os.path.basename(f))[0], f, r, as_float(data)))

def run(step, command, cwd=None):
    # A step that exits without a word runs once more; a failure names the
    # step and its exit status.
    result = run_step(step, command, cwd=cwd)
    if result.returncode != 0:
        sys.exit("render failed: " + failure_text(step, result))
    return result.stdout

def render_protools(step, effect, raw, raw_out, rate, values):
    # The stereo type of the effect in the Pro Tools module, through the
    # stand-in render host (its stand-in host libraries and install folder
    # lie in the road folder), which also renders the 32-bit VST 2 build of
    # the effect in its own process and reports the largest difference.
    report = run(step, [wine_run32, os.path.join(road, "StandInRender.exe"), "render",
                  "../module/Zentrice Plug-in Suite.dpm", "hook", "render-install", effect, str(rate), raw, raw_out]
                 + values, cwd=road)
    in_process = float("nan")
    for line in report.splitlines():
        if line.startswith("largest difference from the VST 2 build in this process:"):
            in_process = float(line.split(":")[1])
    y = np.fromfile(raw_out, dtype="<f4").reshape(-1, 2)
    os.remove(raw_out)
    return y, in_process

for name, path, rate, x in sources:
    stereo = x if x.shape[1] >= 2 else np.repeat(x, 2, axis=1)
    raw = os.path.join(out, "input", name + ".f32")
    np.ascontiguousarray(stereo[:, :2], dtype="<f4").tofile(raw)
    for effect, (native_name, windows_name, settings) in PLUGINS.items():
        native_plugin = os.path.join(out, "install-native", native_name)
        windows_plugin = os.path.join(out, "install-win64", windows_name)
        for setting, values in settings.items():
            sets = [a for v in values for a in ("--set", v)]
            stem = "%s-%s-%s" % (name, effect, setting)
            native_out = os.path.join(out, "native", stem + ".wav")
            step = "%s %s %s" % (name, effect, setting)
            run(step + " (native)", [native_host, "render", native_plugin, path, native_out] + sets)
            raw_out = os.path.join(out, "win64", stem + ".f32")
            run(step + " (win64, Wine)",
                [wine_run, windows_host, "render", windows_plugin, raw, raw_out, "--rate", str(rate)] + sets)
            y = np.fromfile(raw_out, dtype="<f4").reshape(-1, 2)
            os.remove(raw_out)
            wavfile.write(raw_out[:-4] + ".wav", rate, y)
            _, native = wavfile.read(native_out)
            native = as_float(native)
            difference = float(np.max(np.abs(native[:, :2] - y))) if native.shape == y.shape else float("nan")
            level = 20 * np.log10(max(float(np.sqrt(np.mean(y ** 2))), 1e-12))
            print("%-14s %-10s %-10s rms %6.1f dBFS   native vs win64 largest difference %.2g"
                  % (name, effect, setting, level, difference))
            if name == "test-signal":
                # The Pro Tools module against the win64 DLL's render above,
                # and against the 32-bit VST 2 build in the render program.
                # (The equaliser's first 512 frames also show the hosts'
                # order: zentrice-host opens the plug-in before it gives the
                # rate, so its first design glides over from the default
                # rate's; the module's instance has the rate first.)
                protools_out = os.path.join(out, "protools", stem + ".f32")
                p, in_process = render_protools(step + " (Pro Tools module, Wine)", effect, raw, protools_out, rate,
                                                values)
                wavfile.write(protools_out[:-4] + ".wav", rate, p)
                same = p.shape == y.shape
                overall = float(np.max(np.abs(p - y))) if same else float("nan")
                settled = float(np.max(np.abs(p[rate:] - y[rate:]))) if same else float("nan")
                print("%-14s %-10s %-10s Pro Tools module (32-bit, Wine): largest difference from win64 VST 2 "
                      "%.2g (%.2g after 1 s), from 32-bit VST 2 in the same process %.2g"
                      % (name, effect, setting, overall, settled, in_process))
    os.remove(raw)
PY
echo "=== editors"
rm -rf "$out/editors"
mkdir -p "$out/editors"
# The renders' wineserver saves the prefix's registry (InstallDir) and ends:
# each window session boots the prefix anew on an X server of its own.
"$build/win64/wine-stop"
for effect in equaliser compressor gate reverb; do
    case $effect in
    equaliser) native=ZentriceEQ64.so windows="Zentrice EQ 64.dll" ;;
    compressor) native=ZentriceCompressor64.so windows="Zentrice Compressor 64.dll" ;;
    gate) native=ZentriceGate64.so windows="Zentrice Gate 64.dll" ;;
    reverb) native=ZentriceReverb64.so windows="Zentrice Reverb 64.dll" ;;
    esac
    status=0
    "$native_host" editor "$out/install-native/$native" --png "$out/editors/$effect-headless.png" >/dev/null ||
        status=$?
    [ $status = 0 ] ||
        { echo "demo.sh: the $effect editor (native) did not paint: exit status $status" >&2; exit 1; }
    sh editor/win32/tests/xvfb-wine.sh "$build/win64/wineprefix" "$build/win64/wine-loader" \
        "$windows_host" editor "$out/install-win64/$windows" --png "$out/editors/$effect.png" >/dev/null ||
        status=$?
    [ $status = 0 ] ||
        { echo "demo.sh: the $effect editor did not open under Wine: exit status $status" >&2; exit 1; }
    echo "$effect: editors/$effect.png (Windows, under Wine), editors/$effect-headless.png (native)"
done

echo "=== results in $out (native/ and win64/ hold one WAV per input, plug-in and setting,"
echo "    protools/ the test signal through the Pro Tools module; editors/ a picture of each"
echo "    plug-in's editor)"
