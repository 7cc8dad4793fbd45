#!/bin/bash
# Runs the viewer on the current (virtual) display and saves a screenshot after a few
# seconds; the viewer keeps running until it is closed or killed.
set -uo pipefail
cd "$(dirname "$0")/.."
SHOT=$1; shift
build/bin/TessalyViewer "$@" &
PID=$!
sleep "${TESSALY_SHOT_DELAY:-5}"
import -window root "$SHOT" 2>/dev/null && echo "Screenshot: $SHOT"
wait $PID
