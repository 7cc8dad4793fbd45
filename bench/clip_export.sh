#!/usr/bin/env bash
# Export of a 60-minute clip from 60 one-minute chunks, stream copy: "tessaly clip" as a
# whole process (it locates the chunks, probes them, runs ffmpeg as a job and checks the
# output) against a direct "ffmpeg -c copy" of the same chunks joined by "concat:".
# Usage: bench/clip_export.sh   (RUNS=5, BUILD=build by default)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-5}
need hyperfine python3 ffmpeg ffprobe awk
TESSALY=$BUILD/bin/tessaly
[ -x "$TESSALY" ] || { echo "missing: $TESSALY (cmake --build $BUILD -j2 --target tessaly)" >&2; exit 2; }

DATA=$BENCH_DATA/clip
RUN_FOLDER=$DATA/channel/20240115/run-10-00 # a winter day: no summer-time shift
FROM="2024/01/15 10:00:00"
TO="2024/01/15 11:00:00"
OUT=$DATA/out
if [ "$(find "$RUN_FOLDER" -name '*.mpg' 2>/dev/null | wc -l)" != 60 ]; then
    echo "making 60 one-minute chunks in $RUN_FOLDER (once) ..."
    rm -rf "$DATA"
    mkdir -p "$RUN_FOLDER"
    # A low-resolution recording (320x240, 25 fps, MPEG-2 at 500 kbit/s, a key frame each
    # second, MP2) cut by the segment muxer at the minutes into MPEG-TS chunks named
    # *.mpg, as the recorder writes them (the archive lists only those).
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25" \
        -f lavfi -i "sine=frequency=1000:sample_rate=48000" -t 3600 \
        -c:v mpeg2video -b:v 500k -maxrate 500k -bufsize 500k -g 25 -c:a mp2 -b:a 64k \
        -f segment -segment_time 60 -segment_format mpegts "$RUN_FOLDER/%05d.mpg"
    # Last-write time of chunk k = its end, 10:00 + k minutes (local time, as the viewer reads it).
    python3 - "$RUN_FOLDER" <<'EOF'
import datetime, os, sys
folder = sys.argv[1]
start = datetime.datetime(2024, 1, 15, 10, 0).timestamp()
names = sorted(n for n in os.listdir(folder) if n.endswith(".mpg"))
for k, name in enumerate(names, 1):
    os.utime(os.path.join(folder, name), (start + k * 60, start + k * 60))
os.utime(folder, (start + 3600, start + 3600))
EOF
fi
mkdir -p "$OUT"

CHUNKS=$(find "$RUN_FOLDER" -name '*.mpg' | sort | paste -sd'|')
CLIP=("$TESSALY" clip --folder "$DATA/channel/#Date" --from "$FROM" --to "$TO" --format 0 -o "$OUT/tessaly.ts")
COPY=(ffmpeg -hide_banner -loglevel error -nostdin -y -i "concat:$CHUNKS" -c copy -f mpegts "$OUT/ffmpeg.ts")

q() { printf '%q ' "$@"; }
# Median wall time in ms of a command after a warm-up run, the output removed before each
# run (tessaly clip refuses an existing output): run_ms OUTPUT CMD...
run_ms() {
    local json output=$1
    shift
    json=$(mktemp)
    hyperfine --shell=none --style none --warmup 1 --runs "$RUNS" --prepare "rm -f $output" \
        --export-json "$json" "$(q "$@")" >/dev/null 2>>"$HF_WARNINGS"
    python3 -c 'import json, sys; print(round(json.load(open(sys.argv[1]))["results"][0]["median"] * 1000, 1))' "$json"
    rm -f "$json"
}
seconds() {
    ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"
}

echo "runs: $RUNS each, medians, after a warm-up run; load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "input: 60 chunks, $(du -sh "$RUN_FOLDER" | cut -f1)"
clip_ms=$(run_ms "$OUT/tessaly.ts" "${CLIP[@]}")
copy_ms=$(run_ms "$OUT/ffmpeg.ts" "${COPY[@]}")
clip_s=$(seconds "$OUT/tessaly.ts")
copy_s=$(seconds "$OUT/ffmpeg.ts")

printf '\n%-44s %10s %12s %10s\n' "measure" "ms" "output s" "output MB"
printf '%-44s %10s %12.2f %10.1f\n' "tessaly clip --format 0 (whole process)" "$clip_ms" "$clip_s" \
    "$(awk -v b="$(stat -c %s "$OUT/tessaly.ts")" 'BEGIN { print b / 1e6 }')"
printf '%-44s %10s %12.2f %10.1f\n' "ffmpeg -i concat:... -c copy (whole process)" "$copy_ms" "$copy_s" \
    "$(awk -v b="$(stat -c %s "$OUT/ffmpeg.ts")" 'BEGIN { print b / 1e6 }')"
echo
echo "ratio (goal >= 0.95: tessaly at least 95% as fast as ffmpeg)"
echo "  ffmpeg / tessaly clip: $(ratio "$copy_ms" "$clip_ms")"
if awk -v a="$clip_s" -v b="$copy_s" 'BEGIN { exit !(a - b > 1 || b - a > 1) }'; then
    echo "note: the outputs' lengths differ by more than 1 s; the two did not export the same range" >&2
fi
outliers_note
