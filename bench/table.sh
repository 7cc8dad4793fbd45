#!/usr/bin/env bash
# Every row of the performance table, each against its reference measured in the same run:
# runs interleaved (ours, reference, ours, ...), medians, and the load average at each row,
# so that a later run compares like with like.
#
# Usage: bench/table.sh [ROW ...]   rows: first gap startup playback clip locate (all)
#   RUNS=5         paired runs per row (playback: PLAY_RUNS=3 of PLAY_SECONDS=60 each)
#   PLAY_ROUTES    the viewer's render routes the playback row measures (software opengl)
#   BUILD=build    the build measured (BUILD=/other/build for an A/B; test media are kept
#                  in BENCH_DATA, by default $BUILD/bench-data, and can be shared)
#   DISPLAY        the X display of the start-up and playback rows; without one, an Xvfb of
#                  its own is started
# The test media are made by the other scripts' recipes on first use (see README.md).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-5}
PLAY_RUNS=${PLAY_RUNS:-3}
PLAY_SECONDS=${PLAY_SECONDS:-60}
ROWS=${*:-first gap startup playback clip locate}
need ffmpeg ffprobe mpv python3 awk find
TESSALY=$BUILD/bin/tessaly
VIEWER=$BUILD/bin/TessalyViewer
BARE=${BARE:-$BUILD/bin/tessaly_bench_window}

load() { cut -d' ' -f1 /proc/loadavg; }
m() { printf '%s\n' "$@" | median; }
now_ms() { echo "${EPOCHREALTIME/./}" | awk '{ printf "%.3f", $1 / 1000 }'; }
# Wall milliseconds of one command, output dropped.
time_ms() {
    local t0 t1
    t0=$(now_ms)
    "$@" >/dev/null 2>&1 || true
    t1=$(now_ms)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}
# User + system CPU milliseconds of one whole process, output dropped.
cpu_ms() {
    /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -n1 | awk '{ printf "%.0f", ($1 + $2) * 1000 }'
}
ROW_FORMAT='%-50s %10s %10s %8s %8s %6s\n'
row() { # label ours reference ratio goal load
    printf "$ROW_FORMAT" "$@"
}
printf "$ROW_FORMAT" "figure" "ours" "reference" "ratio" "goal" "load"
echo "(build: $BUILD; $(nproc) cores; load is the 1-minute average when the row started)"

# ---- typed moment -> its first picture --------------------------------------------------
row_first() {
    need_bench_player
    local scan chunk ours=() ref=() l out log
    for scan in progressive interlaced; do
        chunk=$BENCH_DATA/first-frame/00001.mpg
        [ $scan = progressive ] || chunk=$BENCH_DATA/first-frame/$scan/00001.mpg
        if [ ! -s "$chunk" ]; then
            mkdir -p "$(dirname "$chunk")"
            make_recording "$(dirname "$chunk")/tmp.mpg" 900 $scan
            mv "$(dirname "$chunk")/tmp.mpg" "$chunk"
        fi
        l=$(load)
        ours=() ref=() ours_cpu=() ref_cpu=()
        "$BENCH_PLAYER" first-frame --to-end 300 --frame 15000 "$chunk" >/dev/null # warm-up
        for ((i = 0; i < RUNS; i++)); do
            out=$("$BENCH_PLAYER" first-frame --to-end 300 --frame 15000 "$chunk")
            ours+=("$(value main_to_frame_ms <<<"$out")")
            log=$(mpv --no-config --vo=null --ao=null --start=600 --frames=1 --msg-time \
                --msg-level=all=no,cplayer=v "$chunk" 2>&1)
            ref+=("$(sed -n 's/^\[ *\([0-9.]*\)\].*first video frame after restart shown.*/\1/p' <<<"$log" \
                | awk '{ print $1 * 1000; exit }')")
            # CPU time of the whole process: what a busy machine inflates least.
            ours_cpu+=("$(cpu_ms "$BENCH_PLAYER" first-frame --to-end 300 --frame 15000 "$chunk")")
            ref_cpu+=("$(cpu_ms mpv --no-config --vo=null --ao=null --start=600 --frames=1 "$chunk")")
        done
        local a b
        a=$(m "${ours[@]}") b=$(m "${ref[@]}")
        row "first picture at 600 s, $scan (ms, in-process)" "$a" "$b" "$(ratio "$a" "$b")x" "<=1.0x" "$l"
        a=$(m "${ours_cpu[@]}") b=$(m "${ref_cpu[@]}")
        row "  same, CPU of the whole process (ms)" "$a" "$b" "$(ratio "$a" "$b")x" "" "$l"
    done
    echo "  ours: main() -> the moment's picture through TChunkAdapter + TMpvPlayer; mpv: its own"
    echo "  start -> 'first video frame after restart shown' (--start=600 --frames=1, --vo=null)"
}

# ---- chunk boundaries ------------------------------------------------------------------
row_gap() {
    need_bench_player
    local dir=$BENCH_DATA/chunk-gap cut open src out k worst control l b
    if [ ! -s "$dir/bytes/00003.mpg" ]; then
        bash "$BENCH_DIR/chunk_gap.sh" >/dev/null # makes the media
    fi
    for open in follow list; do
        l=$(load)
        worst=0 control=0
        for cut in segment bytes; do
            b=$(for f in "$dir/$cut"/0000[2-3].mpg; do
                s=$(ffprobe -v error -show_entries format=start_time -of csv=p=0 "$dir/$cut/00001.mpg")
                t=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 \
                    -read_intervals '%+#1' "$f" 2>/dev/null | head -n1)
                awk -v t="$t" -v s="$s" 'BEGIN { printf "%.3f\n", t - s }'
            done | paste -sd, -)
            src="$dir/$cut/00001.mpg"
            [ $open = follow ] || src="$dir/$cut/00001.mpg|$dir/$cut/00002.mpg|$dir/$cut/00003.mpg|"
            for ((i = 0; i < ${GAP_RUNS:-1}; i++)); do
                out=$("$BENCH_PLAYER" gap --fps 25 --boundaries "$b" "$src")
                for k in 1 2; do
                    worst=$(awk -v a="$(value "boundary${k}_max_interval_ms" <<<"$out")" -v w="$worst" \
                        'BEGIN { a /= 40; print (a > w ? a : w) }')
                done
                control=$(awk -v a="$(value control_max_interval_ms <<<"$out")" -v w="$control" \
                    'BEGIN { a /= 40; print (a > w ? a : w) }')
            done
        done
        row "worst frame interval at a boundary, $open (periods)" "$(printf %.2f "$worst")" "1.00" \
            "$(printf %.2f "$worst")" "<=1.5" "$l"
        echo "  away from boundaries in the same runs (the machine's noise): $(printf %.2f "$control") periods"
    done
}

# ---- the viewer on a display: start-up and playback ------------------------------------
XVFB_PID=
ensure_display() {
    [ -n "${DISPLAY:-}" ] && return
    need Xvfb
    local n
    for n in $(seq 140 199); do
        [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    Xvfb ":$n" -screen 0 1600x1000x24 >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=:$n
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}
cleanup() {
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    [ -z "${VIEWER_HOME:-}" ] || rm -rf "$VIEWER_HOME"
}
trap 'cleanup; rm -f "$HF_WARNINGS"' EXIT

# The viewer beside a TConfig.ini of its own (SQLite: the demo's schema and seed), every
# channel's live address the progressive 15-minute chunk, in a home of its own.
VIEWER_HOME=
viewer_setup() {
    local app=$BENCH_DATA/viewer db=$BENCH_DATA/viewer/demo.db
    mkdir -p "$app"
    cp -f "$VIEWER" "$app/TessalyViewer"
    rm -rf "$app/Styles"
    cp -r "$BUILD/bin/Styles" "$app/Styles"
    rm -f "$db"
    { cat "$ROOT/db/schema/sqlite.sql"; sed "s|@ARCHIVE@|$app/archive|g" "$ROOT/db/demo/seed.sql"; } | sqlite3 "$db"
    sqlite3 "$db" "update channels set Url = '$BENCH_DATA/first-frame/00001.mpg'"
    printf '[Settings]\nProvider Name=SQLite\nDBServer=%s\nDBName=Dozazidir\nCalendar=Gregorian\n' "$db" \
        >"$app/TConfig.ini"
    VIEWER_HOME=$(mktemp -d)
    mkdir -m 0700 -p "$VIEWER_HOME/run"
}
viewer_env() {
    env XDG_CONFIG_HOME="$VIEWER_HOME/config" XDG_RUNTIME_DIR="$VIEWER_HOME/run" \
        XDG_STATE_HOME="$VIEWER_HOME/state" XDG_CACHE_HOME="$VIEWER_HOME/cache" "$@"
}

row_startup() {
    need sqlite3
    ensure_display
    [ -n "$VIEWER_HOME" ] || viewer_setup
    local ours=() mpvs=() bare=() l a b c
    l=$(load)
    rm -rf "$VIEWER_HOME/config"
    for ((i = 0; i <= RUNS; i++)); do # the first round warms the page cache
        a=$(viewer_env python3 "$BENCH_DIR/mapped.py" --accept '^Login' 'Viewer Version' "$BENCH_DATA/viewer/TessalyViewer" demo demo | value mapped_ms)
        b=$(python3 "$BENCH_DIR/mapped.py" 'mpv' mpv --no-config --idle --force-window --ao=null | value mapped_ms)
        c=nan
        [ ! -x "$BARE" ] || c=$(python3 "$BENCH_DIR/mapped.py" 'bare Qt window' "$BARE" | value mapped_ms)
        [ "$i" = 0 ] && continue
        ours+=("$a") mpvs+=("$b") bare+=("$c")
    done
    a=$(m "${ours[@]}") b=$(m "${mpvs[@]}") c=$(m "${bare[@]}")
    row "program start -> main window mapped (ms)" "$a" "$b" "$(ratio "$a" "$b")x" "<=1.0x" "$l"
    echo "  reference: mpv --idle --force-window; a bare Qt window: $c ms ($(ratio "$a" "$c")x)"
    echo "  ours: TessalyViewer demo demo (SQLite, command-line login; the filled-in login dialog"
    echo "  is accepted with Return the moment it maps), its main window mapped"
}

# CPU seconds (user + system, all threads) of a process over PLAY_SECONDS, and its peak
# resident memory in MiB: play_cost PID -> "cpu_s peak_mib"
play_cost() {
    local pid=$1 t0 t1 hz
    hz=$(getconf CLK_TCK)
    ticks() { awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }
    t0=$(ticks "$pid")
    sleep "$PLAY_SECONDS"
    t1=$(ticks "$pid")
    awk -v a="$t0" -v b="$t1" -v hz="$hz" -v kb="$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")" \
        'BEGIN { printf "%.2f %.1f\n", (b - a) / hz, kb / 1024 }'
}

# The viewer playing for PLAY_SECONDS with its pictures drawn by ROUTE ([Player] Render):
# play_viewer ROUTE -> "cpu_s peak_mib"; the render size is left in $VIEWER_HOME/viewer.err.
play_viewer() {
    local route=$1 pid out ini=$BENCH_DATA/viewer/TConfig.ini
    # Ours: logged in from the command line, the default channel plays "live" (the
    # chunk) at once.
    sed -i '/^\[Player\]/,$d' "$ini"
    printf '[Player]\nRender=%s\n' "$route" >>"$ini"
    rm -rf "$VIEWER_HOME/config"
    viewer_env python3 "$ROOT/scripts/lib/seed_store.py" --db "$BENCH_DATA/viewer/demo.db" --user demo \
        "$VIEWER_HOME/config/Quarvik/TessalyViewerdemo.ini" >/dev/null
    # env, not the function: $! must be the viewer itself.
    env XDG_CONFIG_HOME="$VIEWER_HOME/config" XDG_RUNTIME_DIR="$VIEWER_HOME/run" \
        XDG_STATE_HOME="$VIEWER_HOME/state" XDG_CACHE_HOME="$VIEWER_HOME/cache" \
        QT_LOGGING_RULES="tessaly.player.debug=true" \
        "$BENCH_DATA/viewer/TessalyViewer" demo demo --verbose >/dev/null 2>"$VIEWER_HOME/viewer.err" &
    pid=$!
    sleep 5 # start-up and the first picture
    out=$(play_cost "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    grep -q "pictures drawn by" "$VIEWER_HOME/viewer.err" ||
        echo "  (the viewer did not log its render route)" >&2
    echo "$out"
}

# PLAY_ROUTES: the viewer's render routes measured, each in every run beside mpv.
PLAY_ROUTES=${PLAY_ROUTES:-software opengl}
row_playback() {
    need sqlite3
    ensure_display
    [ -n "$VIEWER_HOME" ] || viewer_setup
    local ref_cpu=() ref_mem=() l pid size out a b route renderer
    declare -A cpu=() mem=()
    l=$(load)
    for ((i = 0; i < PLAY_RUNS; i++)); do
        for route in $PLAY_ROUTES; do
            out=$(play_viewer "$route")
            cpu[$route]+=" ${out% *}" mem[$route]+=" ${out#* }"
            # The software route's render size is in the player's log; the GL surface
            # fills the same panel.
            [ "$route" != software ] ||
                size=$(sed -n 's/.*render size \([0-9]*\) \([0-9]*\).*/\1x\2/p' "$VIEWER_HOME/viewer.err" | tail -n1)
            [ "$route" != opengl ] ||
                renderer=$(sed -n 's/.*OpenGL render context made on //p' "$VIEWER_HOME/viewer.err" | tail -n1)
        done
        # mpv with the engine options the viewer sets, its window the viewer's picture size.
        mpv --no-config --vo=x11 --ao=null --geometry="${size:-720x576}" --no-keepaspect-window \
            --vf=yadif=deint=interlaced --hr-seek-demuxer-offset=1 --demuxer-lavf-analyzeduration=1 \
            "--af=lavfi=[astats=metadata=1:reset=1:measure_perchannel=Peak_level+RMS_level:measure_overall=none]" \
            "$BENCH_DATA/first-frame/00001.mpg" >/dev/null 2>&1 &
        pid=$!
        sleep 5
        out=$(play_cost "$pid")
        kill "$pid"; wait "$pid" 2>/dev/null || true
        ref_cpu+=("${out% *}") ref_mem+=("${out#* }")
    done
    b=$(m "${ref_cpu[@]}")
    for route in $PLAY_ROUTES; do
        # shellcheck disable=SC2086 # the list of runs
        a=$(m ${cpu[$route]})
        row "playback, ${PLAY_SECONDS} s of the chunk, CPU (s), $route" "$a" "$b" "$(ratio "$a" "$b")x" "<=1.1x" "$l"
    done
    b=$(m "${ref_mem[@]}")
    for route in $PLAY_ROUTES; do
        # shellcheck disable=SC2086
        a=$(m ${mem[$route]})
        row "playback peak memory (MiB), $route" "$a" "$b" "$(ratio "$a" "$b")x" "<=1.2x" "$l"
    done
    echo "  ours: the viewer playing the chunk in its window, picture ${size:-?}, routes: $PLAY_ROUTES"
    echo "  ([Player] Render=); mpv --vo=x11 at that size"
    [ -z "${renderer:-}" ] || echo "  OpenGL route on: $renderer"
}

# ---- the command-line tool ---------------------------------------------------------------
row_clip() {
    local run=$BENCH_DATA/clip/channel/20240115/run-10-00 out=$BENCH_DATA/clip/out chunks ours=() ref=() l a b c d
    [ "$(find "$run" -name '*.mpg' 2>/dev/null | wc -l)" = 60 ] || bash "$BENCH_DIR/clip_export.sh" >/dev/null
    mkdir -p "$out"
    chunks=$(find "$run" -name '*.mpg' | sort | paste -sd'|')
    l=$(load)
    local ours_cpu=() ref_cpu=()
    local -a clip=("$TESSALY" clip --folder "$BENCH_DATA/clip/channel/#Date" --from "2024/01/15 10:00:00"
        --to "2024/01/15 11:00:00" --format 0 -o "$out/tessaly.ts")
    local -a copy=(ffmpeg -hide_banner -loglevel error -nostdin -y -i "concat:$chunks" -c copy -f mpegts "$out/ffmpeg.ts")
    for ((i = 0; i <= RUNS; i++)); do
        rm -f "$out/tessaly.ts" "$out/ffmpeg.ts"
        a=$(time_ms "${clip[@]}")
        b=$(time_ms "${copy[@]}")
        rm -f "$out/tessaly.ts" "$out/ffmpeg.ts"
        c=$(cpu_ms "${clip[@]}")
        d=$(cpu_ms "${copy[@]}")
        [ "$i" = 0 ] && continue
        ours+=("$a") ref+=("$b") ours_cpu+=("$c") ref_cpu+=("$d")
    done
    a=$(m "${ours[@]}") b=$(m "${ref[@]}")
    row "tessaly clip, 60-min stream copy (ms)" "$a" "$b" "$(ratio "$b" "$a")" ">=0.95" "$l"
    a=$(m "${ours_cpu[@]}") b=$(m "${ref_cpu[@]}")
    row "  same, CPU with its ffmpeg (ms)" "$a" "$b" "$(ratio "$b" "$a")" "" "$l"
    echo "  ratio: ffmpeg -c copy / tessaly clip (higher is better)"
}

row_locate() {
    local day=$BENCH_DATA/locate/channel/20240115 ours=() help=() ref=() ours_cpu=() ref_cpu=() l a b c d e
    [ "$(find "$day" -name '*.mpg' 2>/dev/null | wc -l)" = 1440 ] || bash "$BENCH_DIR/locate.sh" >/dev/null
    l=$(load)
    for ((i = 0; i <= RUNS * 2; i++)); do
        a=$(time_ms "$TESSALY" locate --folder "$BENCH_DATA/locate/channel/#Date" --at "2024/01/15 18:30:30")
        c=$(time_ms "$TESSALY" locate --help)
        b=$(time_ms find "$day" -printf '%p;%TY/%Tm/%Td %TH:%TM:%TS\n')
        d=$(cpu_ms "$TESSALY" locate --folder "$BENCH_DATA/locate/channel/#Date" --at "2024/01/15 18:30:30")
        e=$(cpu_ms find "$day" -printf '%p;%TY/%Tm/%Td %TH:%TM:%TS\n')
        [ "$i" = 0 ] && continue
        ours+=("$a") help+=("$c") ref+=("$b") ours_cpu+=("$d") ref_cpu+=("$e")
    done
    a=$(m "${ours[@]}") b=$(m "${ref[@]}") c=$(m "${help[@]}")
    row "tessaly locate, whole process (ms)" "$a" "$b" "$(ratio "$a" "$b")x" "<=1.5x" "$l"
    d=$(m "${ours_cpu[@]}") e=$(m "${ref_cpu[@]}")
    row "  same, CPU (ms; 10 ms steps)" "$d" "$e" "$(ratio "$d" "$e")x" "" "$l"
    echo "  reference: find -printf of the day folder; tessaly locate --help alone: $c ms"
}

for r in $ROWS; do
    "row_$r"
done
outliers_note
