#!/usr/bin/env bash
# Recording-health figures:
#  - gaps of a day of 1,440 chunks (empty files, as locate.sh makes them), in process, warm;
#  - the day window over 16 such channels: shown, and every row read;
#  - content scan of a channel's two recorded hours (720x576 MPEG-2 + MP2, 60 s chunks, the
#    demo's black, frozen and silent minutes and a gap in the first hour) by
#    `tessaly health --scan` against `ffmpeg -vf blackdetect,freezedetect -af silencedetect
#    -f null -` on the same runs with the same thresholds, both on one core; and how far
#    apart the two put each stretch;
#  - hover pictures at 50 random moments of those hours: median and 95th percentile, cold
#    (the chunk dropped from the page cache) and warm.
# Usage: bench/health.sh   (RUNS=20, BUILD=build by default; the two hours of media are made
# once, a few minutes, and kept under build/bench-data/health)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-20}
need python3 ffmpeg sqlite3 taskset
export QT_QPA_PLATFORM=offscreen # the day window figure draws offscreen
TESSALY=$BUILD/bin/tessaly
BENCH_HEALTH=$BUILD/bin/tessaly_bench_health
for p in "$TESSALY" "$BENCH_HEALTH"; do
    [ -x "$p" ] || { echo "missing: $p (cmake --build $BUILD -j2 --target tessaly tessaly_bench_health)" >&2; exit 2; }
done
echo "load average: $(cut -d' ' -f1 /proc/loadavg)"

# 1. Gaps: a day of 1,440 one-minute chunks (empty files) in two run folders, as locate.sh.
GAPS=$BENCH_DATA/health-gaps/channel
if [ "$(find "$GAPS/20240115" -name '*.mpg' 2>/dev/null | wc -l)" != 1440 ]; then
    rm -rf "$GAPS"
    python3 - "$GAPS/20240115" <<'PY'
import datetime, os, sys
day = sys.argv[1]
midnight = datetime.datetime(2024, 1, 15).timestamp()
for run, first in (("run-00-00", 1), ("run-12-00", 721)):
    folder = os.path.join(day, run)
    os.makedirs(folder)
    for k in range(first, first + 720):
        path = os.path.join(folder, "%05d.mpg" % (k - first + 1))
        open(path, "wb").close()
        end = midnight + k * 60 - 1
        os.utime(path, (end, end))
    os.utime(folder, (end, end))
PY
fi
"$BENCH_HEALTH" gaps "$GAPS/#Date" 2024/01/15 "$RUNS" | sed 's/^/gaps: /'
whole=()
for _ in $(seq "$RUNS"); do
    a=$(date +%s%N)
    "$TESSALY" health --folder "$GAPS/#Date" --day 2024/01/15 >/dev/null
    whole+=($(( ($(date +%s%N) - a) / 1000 )))
done
"$BENCH_HEALTH" day "$GAPS/#Date" 2024/01/15 16 | sed 's/^/day window, 16 channels of 1,440 chunks: /'
echo "day window: goal 200 ms once analysed (these rows list the archive; an analysed day reads T_Health instead)"
echo "gaps: tessaly_health_process_ms_median $(printf '%s\n' "${whole[@]}" | median | awk '{print $1 / 1000}') (goal: in process under 20 ms)"

# 2. Two hours of 720x576 with the demo's faults, once.
DATA=$BENCH_DATA/health
DAY=2024/01/16
if [ "$(find "$DATA/archive" -name '*.mpg' 2>/dev/null | wc -l)" -lt 110 ]; then
    echo "making two hours of 720x576 chunks under $DATA (once; a few minutes) ..."
    rm -rf "$DATA" && mkdir -p "$DATA"
    sqlite3 "$DATA/bench.db" "CREATE TABLE channels (ID INTEGER, Name TEXT, Url TEXT, Record TEXT);
        INSERT INTO channels VALUES (1, 'Bench', '', '$DATA/archive/#Date');"
    python3 "$ROOT/demo/tools/make_archive.py" --db "$DATA/bench.db" --calendar gregorian \
        --size 720x576 --chunk-seconds 60 --span "2024-01-16 10:00:00" "2024-01-16 12:00:00" >/dev/null
fi
mapfile -t RUN_FOLDERS < <(find "$DATA/archive/20240116" -mindepth 1 -maxdepth 1 -type d | sort)
media=0
for run in "${RUN_FOLDERS[@]}"; do
    n=$(find "$run" -name '*.mpg' | wc -l); media=$((media + n * 60))
done
# The thresholds as the viewer's defaults (the health.sh run has no TConfig.ini).
read -r BLACK_D BLACK_PIC BLACK_PIX FREEZE_N FREEZE_D SIL_N SIL_D < <(echo 5 0.98 0.1 -40 10 -60 5)
ours_json=$DATA/ours.json
a=$(date +%s%N)
taskset -c 0 "$TESSALY" health --scan --json --folder "$DATA/archive/#Date" --day $DAY >"$ours_json"
ours_ms=$(( ($(date +%s%N) - a) / 1000000 ))
ref_log=$DATA/reference.log
: >"$ref_log"
a=$(date +%s%N)
for run in "${RUN_FOLDERS[@]}"; do
    list=$(find "$run" -name '*.mpg' | sort | paste -sd'|')
    echo "run $(basename "$run")" >>"$ref_log"
    taskset -c 0 ffmpeg -hide_banner -nostats -threads 1 -filter_threads 1 -i "concat:$list" \
        -vf "blackdetect=d=$BLACK_D:pic_th=$BLACK_PIC:pix_th=$BLACK_PIX,freezedetect=n=${FREEZE_N}dB:d=$FREEZE_D" \
        -af "silencedetect=n=${SIL_N}dB:d=$SIL_D" -f null - 2>&1 | grep -E "black_start|freeze_(start|end)|silence_(start|end)" >>"$ref_log" || true
done
ref_ms=$(( ($(date +%s%N) - a) / 1000000 ))
awk -v o="$ours_ms" -v r="$ref_ms" -v m="$media" 'BEGIN {
    printf "scan: media %d s; ours %.1f s (%.1f s per channel-hour, 1/%.0f of real time), ffmpeg %.1f s; ours/ffmpeg %.2f (goal: at most 1/30 of real time, ratio <= 1)\n",
        m, o / 1000, o / 1000 * 3600 / m, m * 1000 / o, r / 1000, o / r }'
python3 - "$ours_json" "$ref_log" <<'PY'
import json, re, sys
from datetime import datetime
ours = json.load(open(sys.argv[1]))
runs, current = {}, None
for line in open(sys.argv[2]):
    if line.startswith("run "):
        current = line.split()[1].strip(); runs[current] = []; continue
    for key, kind, edge in (("black_start:", "black", 0), ("black_end:", "black", 1),
                            ("freeze_start:", "frozen", 0), ("freeze_end:", "frozen", 1),
                            ("silence_start:", "silent", 0), ("silence_end:", "silent", 1)):
        m = re.search(re.escape(key) + r"\s*(-?[0-9.]+)", line)
        if m:
            runs[current].append((kind, edge, float(m.group(1))))
starts = {}
for s in ours["stretches"]:
    if s["kind"] == "recorded":
        starts[s["note"].split(" ")[0]] = datetime.fromisoformat(s["from"])
worst = {}
for s in ours["stretches"]:
    if s["kind"] not in ("black", "frozen", "silent"):
        continue
    run = s["note"].split(":")[0]
    t0 = starts.get(run)
    if t0 is None:
        continue
    ours_edges = ((datetime.fromisoformat(s["from"]) - t0).total_seconds(),
                  (datetime.fromisoformat(s["to"]) - t0).total_seconds())
    ref = [(e, v) for k, e, v in runs.get(run, []) if k == s["kind"]]
    for edge in (0, 1):
        cands = [v for e, v in ref if e == edge]
        if cands:
            d = min(abs(v - ours_edges[edge]) for v in cands)
            worst[s["kind"]] = max(worst.get(s["kind"], 0), d)
    print(f"scan: {s['kind']:7s} {s['from'][11:]} - {s['to'][11:]}  value {s['value']}")
for kind, d in sorted(worst.items()):
    print(f"scan: {kind} farthest from ffmpeg's edge: {d * 1000:.0f} ms (goal: 40 ms picture, 50 ms sound)")
PY

# 3. Hover pictures over the two hours.
mapfile -t CHUNKS < <(find "$DATA/archive/20240116" -name '*.mpg' | sort)
"$BENCH_HEALTH" thumbs 50 "${CHUNKS[@]}" | sed 's/^/thumbs: /'
echo "thumbs: goal 50 ms warm, 150 ms cold"
