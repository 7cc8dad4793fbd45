#!/bin/bash
# Sets up everything (Debian packages included), builds, makes the demo archive and
# database, and starts the viewer on it. Without a display it runs on a virtual one
# and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup-debian.sh
bash scripts/build.sh
bash scripts/make-demo.sh "$ROOT/demo/run"
if [ -n "${DISPLAY:-}" ]; then
  exec build/bin/TessalyViewer "$@"
fi
echo "No DISPLAY: starting the viewer on a virtual display (screenshot: demo/run/screenshot.png)."
exec xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/run-headless.sh "$ROOT/demo/run/screenshot.png" "$@"
