#!/usr/bin/env bash
# Locate over a day of 1,440 one-minute chunks in two run folders: "tessaly locate" as a
# whole process against the least a walk of the same folders costs (ls -l, find -printf),
# and the viewer's in-process lookup (day list load + find, and find in the loaded list).
# Usage: bench/locate.sh   (RUNS=20, BUILD=build by default)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-20}
need hyperfine python3 find ls awk
need_bench_player
TESSALY=$BUILD/bin/tessaly
[ -x "$TESSALY" ] || { echo "missing: $TESSALY (cmake --build $BUILD -j2 --target tessaly)" >&2; exit 2; }

DATA=$BENCH_DATA/locate
DAY=2024/01/15 # a winter day: no summer-time shift in the end times
DAY_FOLDER=$DATA/channel/20240115
AT="$DAY 18:30:30"
if [ "$(find "$DAY_FOLDER" -name '*.mpg' 2>/dev/null | wc -l)" != 1440 ]; then
    echo "making the day folder $DAY_FOLDER (once) ..."
    rm -rf "$DATA"
    # Empty chunk files: chunk k of the day ends (last write) at k minutes minus 1 s; the
    # run folders' own times are the end of their last chunk, on the same day.
    python3 - "$DAY_FOLDER" <<'EOF'
import datetime, os, sys
day = sys.argv[1]
midnight = datetime.datetime(2024, 1, 15).timestamp()  # local time, as the viewer reads it
for run, first in (("run-00-00", 1), ("run-12-00", 721)):
    folder = os.path.join(day, run)
    os.makedirs(folder)
    for k in range(first, first + 720):
        path = os.path.join(folder, "%05d.mpg" % (k - first + 1))
        open(path, "wb").close()
        end = midnight + k * 60 - 1
        os.utime(path, (end, end))
    os.utime(folder, (end, end))
EOF
fi

q() { printf '%q ' "$@"; }
LOCATE=("$TESSALY" locate --folder "$DATA/channel/#Date" --at "$AT")
expected="$DAY_FOLDER/run-12-00/00391.mpg" # ends 18:30:59
out=$("${LOCATE[@]}")
if [ "$(head -n1 <<<"$out")" != "$expected" ] || [ "$(sed -n 2p <<<"$out")" != 29 ]; then
    echo "unexpected answer of tessaly locate: $out" >&2
    exit 1
fi

echo "runs: $RUNS each, medians, after warm-up runs; load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
locate_ms=$(process_ms 3 "$(q "${LOCATE[@]}")")
start_ms=$(process_ms 3 "$(q "$TESSALY" locate --help)")
ls_ms=$(process_ms 3 "$(q ls -l --full-time "$DAY_FOLDER/run-00-00" "$DAY_FOLDER/run-12-00")")
find_ms=$(process_ms 3 "$(q find "$DAY_FOLDER" -printf '%p;%TY/%Tm/%Td %TH:%TM:%TS\n')")
inproc=$("$BENCH_PLAYER" locate --folder "$DATA/channel/#Date" --at "$AT" --runs "$RUNS")
load_ms=$(value load_find_ms <<<"$inproc")
list_ms=$(value find_in_list_ms <<<"$inproc")

printf '\n%-52s %10s\n' "measure" "ms"
printf '%-52s %10s\n' "tessaly locate (whole process)" "$locate_ms"
printf '%-52s %10s\n' "tessaly locate --help (the tool's start and exit)" "$start_ms"
printf '%-52s %10s\n' "ls -l of the two run folders (whole process)" "$ls_ms"
printf '%-52s %10s\n' "find -printf over the day folder (whole process)" "$find_ms"
printf '%-52s %10.3f\n' "in-process: day list load + find" "$load_ms"
printf '%-52s %10.3f\n' "in-process: find in the loaded list (same day)" "$list_ms"
echo
echo "answer: $(head -n1 <<<"$out"), $(sed -n 2p <<<"$out") s to its end"
echo
echo "ratios (goal: in-process load + find < 20 ms warm)"
echo "  tessaly locate / ls -l               : $(ratio "$locate_ms" "$ls_ms")x"
echo "  tessaly locate / find -printf        : $(ratio "$locate_ms" "$find_ms")x"
echo "  (locate - its start) / find -printf  : $(ratio "$(awk -v a="$locate_ms" -v b="$start_ms" 'BEGIN { print a - b }')" "$find_ms")x"
echo "  in-process load + find / find -printf: $(ratio "$load_ms" "$find_ms")x"
echo "  in-process load + find / 20 ms goal  : $(ratio "$load_ms" 20)x"
outliers_note
