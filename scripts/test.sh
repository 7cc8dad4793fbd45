#!/bin/bash
# Sets up everything (Debian packages included), builds, and runs all tests with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2 "$@"
