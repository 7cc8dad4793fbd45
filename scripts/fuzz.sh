#!/bin/bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one.
#   bash scripts/fuzz.sh                 each target for 60 s (FUZZ_SECONDS)
#   bash scripts/fuzz.sh --ci            each target for FUZZ_RUNS inputs (20000), seeds only kept
#   bash scripts/fuzz.sh TARGET [ARGS]   one target with libFuzzer's own options
# New inputs found go to build-fuzz/corpus/<target>/ (the seeds in fuzz/corpus/ stay
# untouched); a crash leaves build-fuzz/crash-* with the input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-fuzz
targets="fuzz_svdrp fuzz_config fuzz_multifile fuzz_jobfile fuzz_commandport"

if [ ! -f "$out/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  CC=clang-14 CXX=clang++-14 cmake -S fuzz/targets -B "$out" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$out" -j"$(nproc)"

# Leaks at exit are the static temp files' and Qt's; they are not findings.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_LOGGING_RULES="*.debug=false"
# Three targets write each input to temporary files: in memory that is several times faster.
scratch=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo /tmp)" tessaly-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

run() { # target, libFuzzer options...
  local t=$1; shift
  mkdir -p "$out/corpus/$t"
  echo "== $t"
  (cd "$out" && "$out/bin/$t" "$@" -artifact_prefix="$out/$t-" "$out/corpus/$t" "$root/fuzz/corpus/$t")
}

case "${1:-}" in
  --ci)
    # A fixed number of inputs grown from the seeds only (into a scratch folder, so that
    # the seeds stay as they are), so that the run is the same every time.
    for t in $targets; do
      rm -rf "$out/ci/$t" && mkdir -p "$out/ci/$t"
      echo "== $t"
      if ! (cd "$out" && "$out/bin/$t" -runs="${FUZZ_RUNS:-20000}" -seed=1 -max_len=4096 \
              -artifact_prefix="$out/$t-" "$out/ci/$t" "$root/fuzz/corpus/$t" >"$out/ci/$t.log" 2>&1); then
        cat "$out/ci/$t.log"
        echo "$t found a fault; the input is in $out/$t-*"
        exit 1
      fi
      grep -E '^Done|INITED' "$out/ci/$t.log" || true
    done
    ;;
  "")
    for t in $targets; do run "$t" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=16384 -print_final_stats=1; done
    ;;
  *)
    t=$1; shift
    run "$t" "$@"
    ;;
esac
