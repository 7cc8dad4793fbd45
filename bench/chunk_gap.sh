#!/usr/bin/env bash
# Playback across chunk boundaries: the largest interval between two rendered frames around
# each boundary against the frame period, and whether the play time steps evenly.
# Two recordings of 15 s (720x576, 25 fps, MPEG-2 + MP2) cut into three chunks each:
#   segment - by ffmpeg's segment muxer at keyframes (whole packets, counters restart);
#   bytes   - the same stream cut at byte offsets that fall inside 188-byte packets.
# Each is played twice: as one "a|b|c|" list, and from the first chunk alone with the run
# followed (the chunks appended while reading, as the session plays on).
# Usage: bench/chunk_gap.sh   (RUNS=1, BUILD=build by default)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-1}
need ffmpeg ffprobe split awk
need_bench_player

DATA=$BENCH_DATA/chunk-gap
FPS=25
if [ ! -s "$DATA/bytes/00003.mpg" ]; then
    echo "making the test recording and its chunks in $DATA (once) ..."
    rm -rf "$DATA"
    mkdir -p "$DATA/segment" "$DATA/bytes"
    make_recording "$DATA/recording.ts" 15
    ffmpeg -v error -i "$DATA/recording.ts" -c copy -map 0 -f segment -segment_time 5 \
        -segment_format mpegts -segment_start_number 1 "$DATA/segment/%05d.mpg"
    (cd "$DATA/bytes" && split -n 3 --numeric-suffixes=1 -a 5 --additional-suffix=.mpg "$DATA/recording.ts" '')
fi

# Play time of each chunk's first video frame, from the start of the first chunk.
boundaries() {
    local dir=$1 first="" t f
    for f in "$dir"/0000[1-3].mpg; do
        t=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 \
            -read_intervals '%+#1' "$f" 2>/dev/null | head -n1)
        if [ -z "$first" ]; then
            first=$(ffprobe -v error -show_entries format=start_time -of csv=p=0 "$f")
        else
            awk -v t="$t" -v s="$first" 'BEGIN { printf "%.3f\n", t - s }'
        fi
    done | paste -sd, -
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
period=$(awk -v f=$FPS 'BEGIN { printf "%.1f", 1000 / f }')
printf '%-8s %-7s %9s %7s %11s %8s %12s %6s %8s %9s %5s %9s\n' cut open boundary frames "max gap ms" \
    periods "max step ms" jumps skipped repeated back appended
worst=0
control=0
jumps=0
skipped=0
for cut in segment bytes; do
    dir=$DATA/$cut
    b=$(boundaries "$dir")
    for open in list follow; do
        if [ $open = list ]; then
            source_="$dir/00001.mpg|$dir/00002.mpg|$dir/00003.mpg|"
        else
            source_="$dir/00001.mpg"
        fi
        for ((r = 0; r < RUNS; r++)); do
            out=$("$BENCH_PLAYER" gap --fps $FPS --boundaries "$b" "$source_")
            for k in 1 2; do
                v() { value "boundary${k}_$1" <<<"$out"; }
                periods=$(ratio "$(v max_interval_ms)" "$period")
                worst=$(awk -v a="$periods" -v b="$worst" 'BEGIN { print (a > b ? a : b) }')
                jumps=$((jumps + $(v time_jumps) + $(v pictures_back)))
                skipped=$((skipped + $(v skipped_pictures)))
                printf '%-8s %-7s %8.2fs %7s %11.1f %8s %12.1f %6s %8s %9s %5s %9s\n' $cut $open "$(v s)" \
                    "$(v frames)" "$(v max_interval_ms)" "$periods" "$(v max_time_step_ms)" \
                    "$(v time_jumps)" "$(v skipped_pictures)" "$(v repeated_pictures)" "$(v pictures_back)" \
                    "$(value appended_chunks <<<"$out")"
            done
            c=$(ratio "$(value control_max_interval_ms <<<"$out")" "$period")
            control=$(awk -v a="$c" -v b="$control" 'BEGIN { print (a > b ? a : b) }')
            printf '         whole play: %s frames, median interval %.1f ms; control, away from boundaries: largest %.1f ms, %s skipped\n' \
                "$(value frames <<<"$out")" "$(value median_interval_ms <<<"$out")" \
                "$(value control_max_interval_ms <<<"$out")" "$(value control_skipped_pictures <<<"$out")"
        done
    done
done
echo
echo "frame period: $period ms; window: 1 s of play time either side of each boundary"
echo "largest gap around a boundary: ${worst}x the frame period (goal <= 1.5x); away from"
echo "boundaries (the machine's own noise): ${control}x"
echo "pictures skipped around boundaries: $skipped; play-time jumps and pictures back: $jumps (goal 0)"
echo
echo "max step: the largest step of the player's time between two rendered frames; a step of"
echo "0 or 2 periods is the phase of the time event against the picture, not a jump. jumps:"
echo "steps back or beyond 2 periods. skipped / repeated / back: by the frame numbers the"
echo "pictures carry (a skipped picture was decoded but not rendered in time)."
