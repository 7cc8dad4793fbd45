# shellcheck shell=bash
# Shared by the bench scripts (sourced, not run).
# BUILD: the build folder (default: build/ next to this folder). RUNS: repetitions.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$BENCH_DIR/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BENCH_PLAYER=$BUILD/bin/tessaly_bench_player
# shellcheck disable=SC2034 # for the scripts that source this file
# BENCH_DATA: where the test media are made and kept (another build's can be shared).
BENCH_DATA=${BENCH_DATA:-$BUILD/bench-data}

need() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "missing: $tool (Debian: apt-get install $tool)" >&2
            exit 2
        fi
    done
}

need_bench_player() {
    if [ ! -x "$BENCH_PLAYER" ]; then
        echo "missing: $BENCH_PLAYER; build it with" >&2
        echo "  cmake --build $BUILD -j2 --target tessaly_bench_player" >&2
        exit 2
    fi
}

# The median of the numbers on standard input, one a line.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The value of "key value" lines: value KEY < output.
value() {
    awk -v k="$1" '$1 == k { print $2; exit }'
}

# Whole-process median wall time in milliseconds of one command line, by hyperfine, after
# warm-up runs (so every side reads its files from the page cache): process_ms WARMUP CMD.
# Hyperfine's warnings (outliers on a busy machine) are kept for outliers_note.
HF_WARNINGS=$(mktemp)
trap 'rm -f "$HF_WARNINGS"' EXIT
process_ms() {
    local json
    json=$(mktemp)
    hyperfine --shell=none --style none --warmup "$1" --runs "$RUNS" --export-json "$json" "$2" \
        >/dev/null 2>>"$HF_WARNINGS"
    python3 -c 'import json, sys; print(round(json.load(open(sys.argv[1]))["results"][0]["median"] * 1000, 2))' "$json"
    rm -f "$json"
}

outliers_note() {
    if grep -q outliers "$HF_WARNINGS"; then
        echo "note: hyperfine saw statistical outliers (a busy machine); medians are less affected than means"
    fi
}

# A test recording like a recorder's: a moving test picture with its play time burnt in, a
# tone, and the frame number as 16 black/white 32x32 blocks along the bottom left (least
# significant bit first) that tessaly_bench_player reads back from the rendered picture.
# 720x576, 25 fps, MPEG-2 + MP2 in MPEG-TS: make_recording FILE SECONDS [interlaced].
# "interlaced" codes the pictures as top-field-first interlaced frames, as broadcast SD is.
# BENCH_MEDIA=light makes a flat grey picture instead of the moving one (with the same
# frame-number blocks, sizes and coding): about a tenth of the encoding work, for a machine
# too busy to make the 15-minute chunks; decoding it is cheaper for every side alike.
make_recording() {
    local font picture
    local -a scan=()
    if [ "${3:-}" = interlaced ]; then
        scan=(-flags +ilme+ildct -top 1 -alternate_scan 1)
    fi
    font=$(fc-match -f '%{file}' monospace 2>/dev/null || true)
    picture="[0:v]drawtext=fontfile=$font:fontsize=48:fontcolor=white:box=1:boxcolor=black:x=40:y=40:text='%{pts\:hms}'[t]"
    local source=testsrc2=size=720x576:rate=25
    if [ "${BENCH_MEDIA:-}" = light ]; then
        source=color=gray:size=720x576:rate=25
        picture="[0:v]null[t]"
    fi
    ffmpeg -v error -y -f lavfi -i "$source" \
        -f lavfi -i "color=black:size=512x32:rate=25,format=gray,geq=lum='255*mod(floor(N/pow(2\,floor(X/32)))\,2)'" \
        -f lavfi -i "sine=frequency=1000:sample_rate=48000" -t "$2" \
        -filter_complex "$picture;[t][1:v]overlay=x=0:y=544:shortest=1,format=yuv420p[v]" \
        -map "[v]" -map 2:a -c:v mpeg2video "${scan[@]}" -b:v 2500k -maxrate 2500k -bufsize 1835k -g 12 \
        -c:a mp2 -b:a 192k -f mpegts "$1"
}

# a / b with two decimals.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}
