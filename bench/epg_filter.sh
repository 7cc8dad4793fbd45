#!/usr/bin/env bash
# The EPG page over a big guide: 1,000,000 rows of T_EPG over 30 channels and 2 years in
# SQLite (indexed as db/schema/sqlite.sql says). For each filter the page can send, the
# time from the filter to its first screen of rows (statement, model over the query, 30
# rows painted) and per further page fetched while scrolling, against the sqlite3 shell
# running the same statement for the same first 256 rows (whole process, start included).
# Usage: bench/epg_filter.sh   (RUNS=10, BUILD=build, ROWS=1000000 by default)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-10}
ROWS=${ROWS:-1000000}
need hyperfine sqlite3 python3 awk
BENCH_EPG=$BUILD/bin/tessaly_bench_epg
[ -x "$BENCH_EPG" ] || { echo "missing: $BENCH_EPG (cmake --build $BUILD -j2 --target tessaly_bench_epg)" >&2; exit 2; }

DATA=$BENCH_DATA/epg
DB=$DATA/guide-$ROWS.sqlite
TODAY=$(date +%F)
FIRST=$(date -d "$TODAY - 365 days" +%F)
if [ ! -f "$DB" ] || [ "$(cat "$DB.first" 2>/dev/null)" != "$FIRST" ]; then
    echo "making $DB ($ROWS rows, once a day) ..."
    mkdir -p "$DATA"
    rm -f "$DB"
    sqlite3 "$DB" < "$ROOT/db/schema/sqlite.sql"
    "$BENCH_EPG" fill --sqlite "$DB" --rows "$ROWS" --channels 30 --days 730 --first "$FIRST"
    sqlite3 "$DB" 'analyze'
    echo "$FIRST" > "$DB.first"
fi
count=$(sqlite3 "$DB" 'select count(*) from T_EPG')
channels=$(sqlite3 "$DB" 'select count(distinct CName) from T_EPG')
span=$(sqlite3 "$DB" 'select min(EDate) || " to " || max(EDate) from T_EPG')

echo "T_EPG: $count rows, $channels channels, $span; runs: $RUNS each, medians;" \
     "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '\n%-44s %9s %9s %9s %9s %9s\n' "filter" "rows" "first ms" "page ms" "sqlite3" "ratio"
run_case() {
    local label=$1
    shift
    local out sql first page fetched shell_ms
    out=$("$BENCH_EPG" filter --sqlite "$DB" --runs "$RUNS" "$@")
    sql=$(sed -n 's/^sql //p' <<<"$out")
    first=$(value first_page_ms <<<"$out")
    page=$(value next_page_ms <<<"$out")
    fetched=$(value rows_fetched <<<"$out")
    shell_ms=$(process_ms 2 "sqlite3 $DB \"$sql limit 256\"")
    printf '%-44s %9s %9.2f %9.2f %9.2f %9s\n' "$label" "$fetched" "$first" "$page" "$shell_ms" \
        "$(ratio "$first" "$shell_ms")"
}
run_case "word + today (the page as shown)" --search Football --from "$TODAY" --to "$TODAY"
run_case "channel + word + a week" --channel "Channel 07" --search News \
    --from "$(date -d "$TODAY - 6 days" +%F)" --to "$TODAY"
run_case "word, no dates (2 years)" --search Football
run_case "channel-HD, no dates" --channel "Channel 12-HD"
run_case "no filter at all" 
run_case "word in no row, no dates (whole scan)" --search Nowhere
echo
echo "rows: rows fetched after 20 pages of scrolling (or all); first ms: filter to the first"
echo "screen of 30 rows; page ms: each further page of 256 rows; sqlite3: the shell running"
echo "the same statement for its first 256 rows (process start included); ratio: first / sqlite3."
echo "goal: first screen of a filter with a free-text word < 100 ms"
outliers_note
