#!/usr/bin/env bash
# Playback CPU of the main picture plus the picture-in-picture: the viewer's two players
# (each through its own chunk adapter, rendered in software at 720x576 and 200x150, as the
# window's two sessions play) against two mpv programs started together on the same two
# inputs, with the same deinterlacer, scaling to the same sizes and picture format, and the
# same level meter. CPU is user + system time of the processes (/usr/bin/time), paired runs.
# Usage: bench/pip_cpu.sh   (RUNS=3, SECONDS_=20, BUILD=build by default)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-3}
PLAY=${SECONDS_:-20}
need ffmpeg mpv awk /usr/bin/time
need_bench_player

DATA=$BENCH_DATA/pip
MAIN=$DATA/main/00001.mpg
PIP=$DATA/pip/00001.mpg
for f in "$MAIN" "$PIP"; do
    if [ ! -s "$f" ]; then
        echo "making a $((PLAY + 10))-second 720x576 MPEG-2/MP2 chunk $f (once) ..."
        mkdir -p "$(dirname "$f")"
        make_recording "$f.tmp" $((PLAY + 10))
        mv "$f.tmp" "$f"
    fi
done

METER='lavfi=[astats=metadata=1:reset=1:measure_perchannel=Peak_level+RMS_level]'
mpv_side() { # FILE WIDTH HEIGHT
    mpv --no-config --really-quiet --vo=null --ao=null --length="$PLAY" \
        --vf="yadif,scale=$2:$3,format=bgr0" --af="$METER" "$1"
}
# CPU seconds (user + system) of a command: cpu CMD...
cpu() {
    local out
    out=$(mktemp)
    /usr/bin/time -f '%U %S' -o "$out" "$@" >/dev/null 2>&1
    awk '{ printf "%.2f\n", $1 + $2 }' "$out"
    rm -f "$out"
}
export -f mpv_side cpu
export PLAY METER

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $PLAY s of play, $RUNS paired runs"
ours_all=() mpv_all=() ratios=()
for ((i = 0; i < RUNS; i++)); do
    ours=$(cpu "$BENCH_PLAYER" pip --seconds "$PLAY" --pip "$PIP" "$MAIN")
    # The two mpv programs run side by side, as the two players do.
    a_file=$(mktemp)
    b_file=$(mktemp)
    cpu bash -c 'mpv_side "$0" 720 576' "$MAIN" >"$a_file" &
    cpu bash -c 'mpv_side "$0" 200 150' "$PIP" >"$b_file" &
    wait
    theirs=$(awk '{ s += $1 } END { printf "%.2f", s }' "$a_file" "$b_file")
    rm -f "$a_file" "$b_file"
    r=$(ratio "$ours" "$theirs")
    ours_all+=("$ours") mpv_all+=("$theirs") ratios+=("$r")
    printf 'run %d: ours %s s CPU, two mpv %s s CPU, ratio %s\n' $((i + 1)) "$ours" "$theirs" "$r"
done
echo
printf 'median CPU for %s s of main + PIP: ours %s s, two mpv %s s; ratio (ours / mpv) %s\n' "$PLAY" \
    "$(printf '%s\n' "${ours_all[@]}" | median)" "$(printf '%s\n' "${mpv_all[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
echo "ours renders both pictures to images in software (what the panels paint); mpv converts"
echo "to the same sizes and format through its filter chain and shows nothing (--vo=null)."
