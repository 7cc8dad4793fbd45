#!/bin/bash
# Builds the Debian package tessaly-viewer_<version>_amd64.deb into dist/ (or $1).
# Install it with: apt install ./dist/tessaly-viewer_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-dist}")"
bash scripts/build.sh
mkdir -p "$out"
cpack --config build/CPackConfig.cmake -B "$out"
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/tessaly-viewer_*.deb
