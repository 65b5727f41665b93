#!/bin/sh
# Sets up the machine, checks the sources' layout, builds the three
# configurations and runs every test: natively under the sanitizers, and the
# Windows builds under Wine; then the host's second-thread check on the four
# plug-ins under ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
    sh tools/setup.sh
else
    sudo sh tools/setup.sh
fi

failed=""
summary=""

echo "=== format"
if sh tools/check-format.sh; then
    summary="
format: every source laid out as .clang-format says"
else
    summary="
format: sources not laid out as .clang-format says"
    failed=" format"
fi

for preset in native win64 win32 native-tsan; do
    echo "=== $preset"
    if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
        log="build/$preset/ctest.log"
        if ctest --preset "$preset" 2>&1 | tee "$log"; then :; fi
        line=$(grep -E 'tests passed' "$log" || echo "no test summary")
        grep -qE '^100% tests passed' "$log" || failed="$failed $preset"
    else
        line="build failed"
        failed="$failed $preset"
    fi
    summary="$summary
$preset: $line"
done

echo "=== summary$summary"
if [ -n "$failed" ]; then
    echo "FAILED:$failed"
    exit 1
fi
