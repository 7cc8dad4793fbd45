#!/usr/bin/env bash
# The guide export over 10,000 and 100,000 rows of T_EPG in a SQLite file: the viewer's
# exporter (template, rows walked forward only, written as they come) against the sqlite3
# program printing the same columns of the same rows, and the exporter's peak memory at
# both sizes (constant memory: the two peaks about equal).
# Usage: bench/epg_export.sh   (RUNS=5, BUILD=build by default)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-5}
need hyperfine python3 sqlite3
HELPER=$BUILD/bin/tessaly_bench_export
[ -x "$HELPER" ] || { echo "missing: $HELPER (cmake --build $BUILD -j2 --target tessaly_bench_export)" >&2; exit 2; }
TEMPLATE=$ROOT/src/export/ExportTemplate.xls
DATA=$BENCH_DATA/epg
mkdir -p "$DATA"

make_db() { # make_db FILE ROWS
    [ -f "$1" ] && return
    echo "making $1 ($2 rows, once) ..."
    python3 - "$ROOT/db/schema/sqlite.sql" "$1.tmp" "$2" <<'PY'
import datetime, sqlite3, sys
schema, path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
db = sqlite3.connect(path)
db.executescript(open(schema).read())
channels = [(1, 1, c, name) for c, name in enumerate(
    ["Channel One", "News 24", "Radio Tessaly", "Sport HD", "Film Plus", "Kids"], 1)]
start = datetime.datetime(2026, 1, 1, 6, 0)
rows = []
for i in range(n):
    b, t, c, name = channels[i % len(channels)]
    at = start + datetime.timedelta(minutes=25 * (i // len(channels)))
    title = ("Programme %d & friends <live>" % i) if i % 7 == 0 else ("\u0628\u0631\u0646\u0627\u0645\u0647 %d" % i if i % 3 == 0 else "Programme %d" % i)
    rows.append((b, t, c, i, at.strftime("%Y/%m/%d"), at.strftime("%H:%M:%S"), "025:00", name, title,
                 "Description of programme %d: guests, music, reports and the weather of the day." % i, None, 0))
db.executemany("insert into T_EPG (BID,TID,CID,EID,EDate,ETime,EDuration,CName,Title,Description,KeyWords,UserID) values (?,?,?,?,?,?,?,?,?,?,?,?)", rows)
db.commit()
db.close()
PY
    mv "$1.tmp" "$1"
}

echo "runs: $RUNS each, medians, after a warm-up run; load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '\n%-8s %14s %14s %8s %16s %12s\n' rows "ours ms" "sqlite3 ms" ratio "ours peak KB" "file bytes"
declare -A PEAK
for n in 10000 100000; do
    db=$DATA/epg-$n.sqlite
    make_db "$db" "$n"
    out=$DATA/out-$n.xls
    first=$("$HELPER" "$db" "$TEMPLATE" "$out")
    [ "$(value rows <<<"$first")" = "$n" ] || { echo "the exporter wrote $(value rows <<<"$first") rows, not $n" >&2; exit 1; }
    [ "$(grep -c '<tr>' "$out")" = "$((n + 1))" ] || { echo "the file does not hold $n rows" >&2; exit 1; }
    ours_ms=$(process_ms 1 "$(printf '%q ' "$HELPER" "$db" "$TEMPLATE" "$out")")
    ref_ms=$(process_ms 1 "$(printf '%q ' sqlite3 -separator '|' "$db" "select Title,ETime,EDuration,EDate,Description from T_EPG order by EDate,ETime")")
    PEAK[$n]=$(value peak_rss_kb <<<"$first")
    printf '%-8s %14s %14s %8s %16s %12s\n' "$n" "$ours_ms" "$ref_ms" "$(ratio "$ours_ms" "$ref_ms")x" \
        "${PEAK[$n]}" "$(stat -c %s "$out")"
    [ "$n" = 100000 ] && OURS_100K=$ours_ms
done
echo
echo "ratios"
echo "  ours / sqlite3 printing the same rows: see the table (whole processes)"
echo "  peak memory 100,000 rows / 10,000 rows: $(ratio "${PEAK[100000]}" "${PEAK[10000]}")x (constant memory: ~1.0x)"
echo "  ours at 100,000 rows / 5 s goal        : $(ratio "$OURS_100K" 5000)x (< 1.0x meets it)"
outliers_note
