#!/bin/sh
# Checks that every C and C++ source of ours is laid out as .clang-format
# says (clang-format 14, Debian 12's). Lists the files that are not and
# fails; `clang-format-14 -i FILE` lays one out.
set -eu
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format-14 is not installed (tools/setup.sh installs it)" >&2
    exit 1
fi

# Outside a git checkout: the source folders.
files=$(git ls-files '*.c' '*.cpp' '*.h' 2>/dev/null ||
        find core vst effects platform tools tests -name '*.c' -o -name '*.cpp' -o -name '*.h')
bad=""
for file in $files; do
    if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        bad="$bad $file"
    fi
done
if [ -n "$bad" ]; then
    echo "check-format: not laid out as .clang-format says:" >&2
    for file in $bad; do
        echo "  $file" >&2
    done
    exit 1
fi
echo "check-format: every source laid out as .clang-format says"
