# Shared by the bench scripts (sourced, not run).
# BUILD: the build folder (default: build/ next to this folder). RUNS: repetitions.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$BENCH_DIR/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BENCH_PLAYER=$BUILD/bin/tessaly_bench_player
BENCH_DATA=$BUILD/bench-data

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

# Whole-process median wall time in milliseconds of one command line, by hyperfine
# (one warm-up run first, so every side reads the file from the page cache).
process_ms() {
    local json
    json=$(mktemp)
    hyperfine --shell=none --style none --warmup 1 --runs "$RUNS" --export-json "$json" "$1" >/dev/null
    python3 -c 'import json, sys; print(round(json.load(open(sys.argv[1]))["results"][0]["median"] * 1000, 1))' "$json"
    rm -f "$json"
}

# a / b with two decimals.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}
