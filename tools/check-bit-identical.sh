#!/usr/bin/env bash
# Checks that the working tree renders exactly what another revision renders: a refactor must leave
# the plug-in's output bit-identical, and this is how to show it did.
#
#   tools/check-bit-identical.sh BASE_REV
#
# Builds the Release offline renderer (cinderpeak-render) of the working tree, uncommitted changes
# included, into build/release, and that of BASE_REV in a detached git worktree of its own, then
# renders the demo phrase with each build as 32-bit float (so that neither rounding to 24 bits nor
# clipping can hide a difference):
#   - at each of the six oversampling variants (os_factor 0, 1, 2 times os_mode 0, 1), and
#   - at the default settings with a user cabinet file of 2 s in each slot (one mono at 48 kHz, one
#     stereo at 44.1 kHz, written by this script), set through a state file.
# Each pair of renders is compared byte for byte with cmp and the cases that differ are named.
#
# The base worktree and its build folder stay in ${TMPDIR:-/tmp}/cinderpeak-bit-identical-<key>
# (<key> names the repository) and are reused by the next run, whatever revision it asks for, so
# that only what changed is rebuilt. Remove it with `git worktree remove --force FOLDER/base`.
#
# BUILD_JOBS sets the build's parallel jobs (default: the number of cores).
# Exit status: 0 when every case renders the same, 1 when some differ, 2 when the check cannot run.

set -euo pipefail

fail() {
    echo "check-bit-identical: $*" >&2
    exit 2
}

[[ $# -eq 1 && $1 != -* ]] || fail "usage: tools/check-bit-identical.sh BASE_REV"
command -v python3 >/dev/null || fail "python3 is needed to write the cabinet and state files"

top=$(git rev-parse --show-toplevel) || fail "not inside a git checkout"
base_commit=$(git -C "$top" rev-parse --verify --quiet "$1^{commit}") || fail "no revision '$1'"
jobs=${BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}

key=$(printf '%s' "$top" | cksum | cut -d' ' -f1)
work=${TMPDIR:-/tmp}/cinderpeak-bit-identical-$key
mkdir -p "$work"
exec 9>"$work/lock"
flock 9 || fail "cannot lock $work"

base_tree=$work/base
renders=$work/renders
rm -rf "$renders"
mkdir -p "$renders/work" "$renders/base"

# The base worktree: made once, then moved to each requested revision. --force takes the folder back
# when it was deleted by hand and git still has it registered.
if [[ ! -e $base_tree/.git ]]; then
    rm -rf "$base_tree"
    git -C "$top" worktree add --force --detach --quiet "$base_tree" "$base_commit"
else
    git -C "$base_tree" checkout --detach --quiet --force "$base_commit"
    git -C "$base_tree" clean -fdq -e build
fi

build_renderer() {
    local source=$1 build=$1/build/release
    echo "Building cinderpeak-render in $build"
    if [[ ! -f $build/CMakeCache.txt ]]; then
        cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
            { cat "$work/configure.log" >&2; fail "configuring $build failed"; }
    fi
    cmake --build "$build" --parallel "$jobs" --target cinderpeak-render >"$work/build.log" 2>&1 ||
        { tail -n 40 "$work/build.log" >&2; fail "building $build failed"; }
}

build_renderer "$top"
build_renderer "$base_tree"

# Two cabinet responses of 2 s (decaying noise, well inside the loader's energy bound) as 32-bit float
# WAV files, and a state that holds their paths with every parameter at its default. The state's root
# tag is the one the working tree's plug-in saves.
"$top/build/release/tools/cinderpeak-render" "$renders/tag.wav" --quiet --no-tail \
    --save-state "$renders/default.state" >/dev/null 2>&1 || fail "cannot save a default state"
python3 - "$renders" <<'EOF'
import html, random, re, struct, sys
folder = sys.argv[1]

def write_cabinet(path, rate, channels, seed):
    generator = random.Random(seed)
    frames = 2 * rate
    samples = []
    for n in range(frames):
        decay = 0.5 * 0.02 ** (n / frames)
        samples.extend(decay * generator.uniform(-1.0, 1.0) for _ in range(channels))
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * 4 * channels, 4 * channels, 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(data)) + data)

write_cabinet(folder + "/cabinet-a.wav", 48000, 1, 1)
write_cabinet(folder + "/cabinet-b.wav", 44100, 2, 2)

saved = open(folder + "/default.state", "rb").read()
tag = re.search(rb"<([A-Za-z_][A-Za-z0-9_]*)[ />]", saved[8:]).group(1).decode()
xml = '<?xml version="1.0" encoding="UTF-8"?>\n<%s irAPath="%s" irBPath="%s"/>' % (
    tag, html.escape(folder + "/cabinet-a.wav"), html.escape(folder + "/cabinet-b.wav"))
text = xml.encode("utf-8")
with open(folder + "/user-cabinets.state", "wb") as out:
    out.write(struct.pack("<II", 0x21324356, len(text)) + text + b"\0")
EOF

variants=()
for factor in 0 1 2; do
    for mode in 0 1; do
        variants+=("os_factor=$factor,os_mode=$mode")
    done
done
user_cabinets="user-cabinets"

render_all() {
    local tree=$1 out=$renders/$2 renderer=$1/build/release/tools/cinderpeak-render variant
    for variant in "${variants[@]}"; do
        "$renderer" "$out/$variant.wav" --float --quiet --set "${variant%,*}" --set "${variant#*,}" ||
            fail "$renderer failed at $variant"
    done
    "$renderer" "$out/$user_cabinets.wav" --float --quiet --state "$renders/user-cabinets.state" ||
        fail "$renderer failed with the user cabinets"
}

echo "Rendering the demo phrase with both builds"
render_all "$top" work
render_all "$base_tree" base

# The user cabinets must have been played, not stood in for by the stock ones.
# At the default settings (os_factor 1, os_mode 0) they play the stock cabinets.
for side in work base; do
    if cmp -s "$renders/$side/$user_cabinets.wav" "$renders/$side/os_factor=1,os_mode=0.wav"; then
        fail "the $side build played the stock cabinets in place of the user files"
    fi
done

echo
echo "Working tree ($(git -C "$top" describe --always --dirty)) against $1 ($(git -C "$top" rev-parse --short "$base_commit")):"
differing=0
for name in "${variants[@]}" "$user_cabinets"; do
    if cmp -s "$renders/work/$name.wav" "$renders/base/$name.wav"; then
        echo "  identical  $name"
    else
        first=$(cmp "$renders/work/$name.wav" "$renders/base/$name.wav" 2>&1 | head -n 1 |
            sed -E 's/^.* differ: (byte [0-9]+).*/first difference at \1/; s/^cmp: //')
        echo "  DIFFERENT  $name  ($first)"
        differing=$((differing + 1))
    fi
done

echo
if ((differing > 0)); then
    echo "$differing of $((${#variants[@]} + 1)) renders differ (renders in $renders)"
    exit 1
fi
echo "All $((${#variants[@]} + 1)) renders are bit-identical"
