#!/usr/bin/env bash
# Typed moment -> first rendered frame of that moment, 10 minutes into a 15-minute chunk:
# the viewer's path (chunk adapter + player, one open at 300 s before the end) against the
# mpv program started at the same moment and the decode limit of ffmpeg. Two chunks: the
# same recording coded progressive and interlaced.
# Usage: bench/first_frame.sh   (RUNS=5, BUILD=build by default; SCANS="progressive" for one)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-5}
SCANS=${SCANS:-progressive interlaced}
need ffmpeg ffprobe mpv hyperfine python3 awk
need_bench_player

DATA=$BENCH_DATA/first-frame
MOMENT=600
TO_END=300 # the chunk is 900 s long
FRAME=$((MOMENT * 25)) # the picture of the moment carries this frame number

for scan in $SCANS; do
    chunk=$DATA/00001.mpg
    [ "$scan" = progressive ] || chunk=$DATA/$scan/00001.mpg
    if [ ! -s "$chunk" ]; then
        echo "making a 15-minute 720x576 MPEG-2/MP2 $scan chunk in $(dirname "$chunk") (once, about 30 s) ..."
        mkdir -p "$(dirname "$chunk")"
        make_recording "$(dirname "$chunk")/tmp.mpg" 900 "$scan"
        mv "$(dirname "$chunk")/tmp.mpg" "$chunk"
    fi
done

q() { printf '%q ' "$@"; }
measure() {
    local CHUNK=$1 label=$2
    OURS=(
        "$BENCH_PLAYER" first-frame --to-end "$TO_END" --frame "$FRAME" "$CHUNK")
    MPV=(mpv --no-config --vo=null --ao=null --start="$MOMENT" --frames=1 "$CHUNK")
    FFMPEG=(ffmpeg -v error -ss "$MOMENT" -i "$CHUNK" -frames:v 1 -f null -)

    echo
    echo "=== $label chunk: $CHUNK ($(ffprobe -v error -select_streams v:0 -show_entries stream=field_order -of csv=p=0 "$CHUNK" | head -n1))"
    echo "runs: $RUNS each, medians, page cache warm; load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

    # In-process times: ours from its own clock, mpv from its log clock (--msg-time counts
    # from mpv's start, before its options and the file are read).
    "${OURS[@]}" >/dev/null # warm-up
    ours_open=() ours_main=() ours_opened=() ours_seek=() ours_frame=() ours_time=() ours_earlier=() ours_destroy=()
    for ((i = 0; i < RUNS; i++)); do
        out=$("${OURS[@]}")
        ours_open+=("$(value open_to_frame_ms <<<"$out")")
        ours_main+=("$(value main_to_frame_ms <<<"$out")")
        ours_opened+=("$(value open_to_opened_ms <<<"$out")")
        ours_seek+=("$(value opened_to_frame_ms <<<"$out")")
        ours_frame+=("$(value frame_number <<<"$out")")
        ours_time+=("$(value time_at_frame_s <<<"$out")")
        ours_earlier+=("$(value earlier_pictures <<<"$out"):$(value earlier_picture_numbers <<<"$out")")
        ours_destroy+=("$(value destroy_player_ms <<<"$out")")
    done
    # The mpv program as given, and with the engine options the viewer sets (they cost time
    # of their own: the deinterlacer, the exact seek on transport streams).
    VIEWER_OPTS=(--vf=yadif --hr-seek-demuxer-offset=1 --demuxer-lavf-analyzeduration=1)
    mpv_first=() mpv_at=() mpvv_first=()
    first_shown() { sed -n 's/^\[ *\([0-9.]*\)\].*first video frame after restart shown.*/\1/p' | awk '{ print $1 * 1000; exit }'; }
    for ((i = 0; i < RUNS; i++)); do
        log=$("${MPV[@]}" --msg-time --msg-level=all=no,cplayer=v 2>&1)
        mpv_first+=("$(first_shown <<<"$log")")
        mpv_at+=("$(sed -n 's/.*playback restart complete @ \([0-9.]*\).*/\1/p' <<<"$log" | head -n1)")
        log=$("${MPV[@]}" "${VIEWER_OPTS[@]}" --msg-time --msg-level=all=no,cplayer=v 2>&1)
        mpvv_first+=("$(first_shown <<<"$log")")
    done

    m() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 }'; }
    open_ms=$(m "${ours_open[@]}")
    main_ms=$(m "${ours_main[@]}")
    mpv_ms=$(m "${mpv_first[@]}")
    mpvv_ms=$(m "${mpvv_first[@]}")

    # Whole processes, start to exit, by hyperfine.
    ours_proc=$(process_ms 1 "$(q "${OURS[@]}")")
    mpv_proc=$(process_ms 1 "$(q "${MPV[@]}")")
    ffmpeg_proc=$(process_ms 1 "$(q "${FFMPEG[@]}")")

    printf '\n%-44s %10s\n' "measure" "ms"
    printf '%-44s %10s\n' "ours: OpenAt -> fileOpened" "$(m "${ours_opened[@]}")"
    printf '%-44s %10s\n' "ours: fileOpened -> frame of the moment" "$(m "${ours_seek[@]}")"
    printf '%-44s %10s\n' "ours: Open -> frame (the operator's wait)" "$open_ms"
    printf '%-44s %10s\n' "ours: main() -> frame (in-process)" "$main_ms"
    printf '%-44s %10s\n' "mpv: start -> first frame shown (its log)" "$mpv_ms"
    printf '%-44s %10s\n' "  same, with the viewer's engine options" "$mpvv_ms"
    printf '%-44s %10s\n' "ours: destroying the player after the frame" "$(m "${ours_destroy[@]}")"
    printf '%-44s %10s\n' "ours: whole process" "$ours_proc"
    printf '%-44s %10s\n' "mpv: whole process" "$mpv_proc"
    printf '%-44s %10s\n' "ffmpeg decode limit: whole process" "$ffmpeg_proc"
    echo
    uniq_list() { printf '%s\n' "$@" | sort -g | uniq | tr '\n' ' '; }
    echo "ours: the picture taken carries frame number(s) $(uniq_list "${ours_frame[@]}")(the moment: $FRAME);"
    echo "  the player's time read then (s): $(uniq_list "${ours_time[@]}")"
    echo "  pictures shown before the moment's, count:numbers per run: ${ours_earlier[*]}"
    echo "mpv: playback restarted at (s) $(uniq_list "${mpv_at[@]}")(its own report)"
    echo "the viewer's engine options: ${VIEWER_OPTS[*]}"
    echo "whole processes include each program's exit; mpv's includes draining its audio buffer"
    echo "(about 0.45 s with --ao=null), so the in-process ratio is the fair comparison."
    echo
    echo "ratios (goal: in-process ours/mpv <= 1.0x)"
    r() { printf '  %-62s %sx\n' "$1" "$(ratio "$2" "$3")"; }
    r "in-process: ours main->frame / mpv start->frame" "$main_ms" "$mpv_ms"
    r "in-process: ours Open->frame / mpv start->frame" "$open_ms" "$mpv_ms"
    r "in-process: ours main->frame / mpv with the viewer's options" "$main_ms" "$mpvv_ms"
    r "whole process: ours / mpv" "$ours_proc" "$mpv_proc"
    r "whole process: ours / ffmpeg" "$ours_proc" "$ffmpeg_proc"
    r "ours Open->frame / ffmpeg whole process" "$open_ms" "$ffmpeg_proc"
    outliers_note
}

for scan in $SCANS; do
    chunk=$DATA/00001.mpg
    [ "$scan" = progressive ] || chunk=$DATA/$scan/00001.mpg
    measure "$chunk" "$scan"
done
