#!/usr/bin/env bash
# Loudness against the reference and against ffmpeg's ebur128 filter.
# Agreement: EBU Tech 3341-style tones cut into 6-second chunks (stereo 1 kHz at -23 and
# -33 dBFS, -20/-30/-20 dBFS steps, the gated case 5, the 5.1 case 6, a true peak between
# samples): our integrated loudness against the expected value and against
# `ffmpeg -af ebur128=peak=true` on the same chunks (within 0.1 LU), true peak (0.2 dB).
# Speed: a channel-hour of 720x576 MPEG-2 + MP2 chunks (twelve 5-minute chunks), ours
# (integrated, LRA and true peak, one thread) against `ffmpeg -vn -af ebur128 -f null -`
# (no true peak) and against the same with peak=true; goal: at most 1/200 of real time
# (18 s) and no slower than ffmpeg.
# Usage: bench/loudness.sh   (RUNS=3, BUILD=build, BENCH_MEDIA=light for a grey picture)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
RUNS=${RUNS:-3}
need ffmpeg awk taskset
TOOL=$BUILD/bin/tessaly_bench_loudness
if [ ! -x "$TOOL" ]; then
    echo "missing: $TOOL; build it with  cmake --build $BUILD -j2 --target tessaly_bench_loudness" >&2
    exit 2
fi
DATA=$BENCH_DATA/loudness
mkdir -p "$DATA"

amp() { awk -v d="$1" 'BEGIN { printf "%.10f", 10 ^ (d / 20) }'; }
tone() { echo "$(amp "$1")*sin(2*PI*1000*t)"; }

# make_case NAME SECONDS CODEC EXPR...
make_case() {
    local name=$1 seconds=$2 codec=$3 exprs layout=()
    shift 3
    exprs=$(IFS='|'; echo "$*")
    [ -s "$DATA/$name/chunk000.ts" ] && return 0
    rm -rf "${DATA:?}/$name"
    mkdir -p "$DATA/$name"
    [ $# -eq 6 ] && layout=(-channel_layout 5.1)
    local -a rate=(-b:a "$([ $# -eq 6 ] && echo 640k || echo 384k)")
    [ "$codec" = s302m ] && rate=(-strict -2)
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=$seconds" \
        -f lavfi -i "aevalsrc=exprs='$exprs':s=48000:d=$seconds" "${layout[@]}" \
        -c:v mpeg2video -g 25 -c:a "$codec" "${rate[@]}" -f mpegts "$DATA/$name/whole.tsx"
    ffmpeg -nostdin -v error -y -i "$DATA/$name/whole.tsx" -c copy -f segment -segment_time 6 \
        -segment_format mpegts "$DATA/$name/chunk%03d.ts"
    rm -f "$DATA/$name/whole.tsx"
}

steps="if(lt(t,10),$(amp -20),if(lt(t,20),$(amp -30),$(amp -20)))*sin(2*PI*1000*t)"
case5="if(lt(t,20),$(amp -26),if(lt(t,40.1),$(amp -20),$(amp -26)))*sin(2*PI*1000*t)"
# PCM in the transport stream (SMPTE 302M) for exact references; MP2 and AC-3 as recorded.
make_case tone23 20 s302m "$(tone -23)" "$(tone -23)"
make_case tone33 20 s302m "$(tone -33)" "$(tone -33)"
make_case steps 30 s302m "$steps" "$steps"
make_case case5 60.1 s302m "$case5" "$case5"
between="$(amp -6)*sin(2*PI*12000*t+PI/4)"
make_case truepeak 10 s302m "$between" "$between"
make_case mp2 20 mp2 "$(tone -23)" "$(tone -23)"
make_case surround 20 ac3 "$(tone -28)" "$(tone -28)" "$(tone -24)" 0 "$(tone -30)" "$(tone -30)"

concat_list() {
    local f
    for f in "$1"/chunk*.ts; do echo "file '$f'"; done > "$1/list.txt"
}

# ffmpeg's figures: integrated, range, true peak.
ffmpeg_figures() {
    ffmpeg -nostdin -hide_banner -nostats -f concat -safe 0 -i "$1/list.txt" -vn -af ebur128=peak=true -f null - 2>&1 |
        awk '/Summary:/ { s = 1 } s && $1 == "I:" { i = $2 } s && $1 == "LRA:" { l = $2 } s && $1 == "Peak:" { p = $2 }
             END { print i, l, p }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo
echo "Agreement (LUFS / LU / dBTP; result ok: integrated within 0.1 LU of the expected value and of ffmpeg,"
echo "true peak within 0.2 dB of the expected value; TP-ffTP: our true peak against ffmpeg's, ok within 0.2 dB."
echo "ffmpeg's true peak resamples with its own filter and reads 0.6 dB over the 12 kHz reference's -6.02 dBTP.)"
printf '%-10s %9s %8s %8s %7s %7s %8s %8s %9s %6s %8s\n' case expected ours ffmpeg "LRA" "ffLRA" "TP" "ffTP" "TP expect" result "TP-ffTP"
fail=0
# name expected-integrated expected-true-peak ("-": not checked)
while read -r name expected tp; do
    concat_list "$DATA/$name"
    ours=$("$TOOL" "$DATA/$name"/chunk*.ts </dev/null)
    oi=$(value integrated <<<"$ours"); ol=$(value range <<<"$ours"); op=$(value truepeak <<<"$ours")
    read -r fi fl fp < <(ffmpeg_figures "$DATA/$name")
    ok=$(awk -v o="$oi" -v e="$expected" -v f="$fi" -v op="$op" -v fp="$fp" -v tp="$tp" 'BEGIN {
        d = o - f; if (d < 0) d = -d; r = d <= 0.1
        if (e != "-") { d = o - e; if (d < 0) d = -d; r = r && d <= 0.1 }
        if (tp != "-") { d = op - tp; if (d < 0) d = -d; r = r && d <= 0.2 }
        d = op - fp; if (d < 0) d = -d; t = d <= 0.2 ? "ok" : sprintf("%+.1f", op - fp)
        print (r ? "ok" : "FAIL") " " t }')
    tpff=${ok#* }
    ok=${ok%% *}
    [ "$ok" = ok ] || fail=1
    printf '%-10s %9s %8s %8s %7s %7s %8s %8s %9s %6s %8s\n' "$name" "$expected" "$oi" "$fi" "$ol" "$fl" "$op" "$fp" "$tp" "$ok" "$tpff"
done <<'CASES'
tone23 -23.0 -23.0
tone33 -33.0 -33.0
steps -21.55 -20.0
case5 -23.0 -
truepeak - -6.0
mp2 -23.0 -
surround -23.0 -
CASES

echo
HOUR=$DATA/hour
if [ ! -s "$HOUR/chunk011.ts" ]; then
    echo "making a channel-hour of 720x576 chunks in $HOUR (once) ..."
    rm -rf "$HOUR"
    mkdir -p "$HOUR"
    make_recording "$HOUR/five.ts" 300
    for i in $(seq -w 0 11); do cp "$HOUR/five.ts" "$HOUR/chunk0$i.ts"; done
    rm -f "$HOUR/five.ts"
fi
concat_list "$HOUR"
size=$(du -sm "$HOUR" | cut -f1)
ours_ms=()
ff_ms=()
ffp_ms=()
for ((r = 0; r < RUNS; r++)); do
    out=$(taskset -c 0 "$TOOL" "$HOUR"/chunk*.ts </dev/null)
    ours_ms+=("$(value ms <<<"$out")")
    secs=$(value seconds <<<"$out")
    s=$(date +%s%N)
    taskset -c 0 ffmpeg -nostdin -v error -nostats -f concat -safe 0 -i "$HOUR/list.txt" -vn -af ebur128 -f null - 2>/dev/null
    ff_ms+=("$(( ($(date +%s%N) - s) / 1000000 ))")
    s=$(date +%s%N)
    taskset -c 0 ffmpeg -nostdin -v error -nostats -f concat -safe 0 -i "$HOUR/list.txt" -vn -af ebur128=peak=true -f null - 2>/dev/null
    ffp_ms+=("$(( ($(date +%s%N) - s) / 1000000 ))")
done
o=$(printf '%s\n' "${ours_ms[@]}" | median)
f=$(printf '%s\n' "${ff_ms[@]}" | median)
fp=$(printf '%s\n' "${ffp_ms[@]}" | median)
echo "Speed on one core: $secs s of audio in $size MB of chunks (median of $RUNS runs)"
awk -v o="$o" -v f="$f" -v fp="$fp" -v s="$secs" 'BEGIN {
    printf "  ours (I, LRA, true peak)          %8.0f ms  %6.4f of real time (goal <= 0.0050)  1/%.0f\n", o, o / 1000 / s, s * 1000 / o
    printf "  ffmpeg -vn -af ebur128             %8.0f ms  ratio ours/ffmpeg %.2f (goal <= 1)\n", f, o / f
    printf "  ffmpeg -vn -af ebur128=peak=true   %8.0f ms  ratio ours/ffmpeg %.2f\n", fp, o / fp }'
outliers_note
exit $fail
