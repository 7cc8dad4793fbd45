#!/bin/bash
# Sets up everything (Debian packages included), builds, and runs all tests with ctest.
#   bash scripts/test.sh --sanitize   the unit and integration tests built with
#                                     -fsanitize=address,undefined in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_FUZZ=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
  fi
  cmake --build build-asan -j"$(nproc)"
  # Qt and the libraries it loads keep some memory until exit: leaks are not reported.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  ctest --test-dir build-asan --output-on-failure -j2 -L "unit|integration" "$@"
  exit
fi
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2 "$@"
