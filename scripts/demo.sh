#!/bin/bash
# Sets up everything (Debian packages included), builds, makes the demo archive and
# database, starts the recorder simulator and then the viewer on it. Without a display
# it runs on a virtual one, logs in (as the demo user unless a user and password are
# given), plays the user's channel live and saves a screenshot of the playing window.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup-debian.sh
bash scripts/build.sh
RUN="$ROOT/demo/run"
bash scripts/make-demo.sh "$RUN"

# The recorder simulator keeps writing today's chunks and serves every channel live while
# the viewer runs; it has a process group of its own, stopped when the viewer ends.
SIMLOG="$RUN/recorder_sim.log"
READY="$RUN/recorder_sim.ready"
rm -f "$READY"
setsid python3 demo/tools/recorder_sim.py --db "$RUN/demo.db" --config build/bin/TConfig.ini \
  --tessaly build/bin/tessaly --ready-file "$READY" >"$SIMLOG" 2>&1 &
SIM=$!
VDRDIR="$RUN/vdr"
stop_sim() {
  kill -TERM -- "-$SIM" 2>/dev/null || true
  wait "$SIM" 2>/dev/null || true
  sh demo/tools/demo_vdr.sh stop "$VDRDIR" || true
}
trap stop_sim EXIT
trap 'exit 130' INT TERM HUP
echo "Recorder simulator: pid $SIM, log $SIMLOG"
for _ in $(seq 1 240); do
  [ -f "$READY" ] && break
  if ! kill -0 "$SIM" 2>/dev/null; then
    echo "The recorder simulator stopped; see $SIMLOG" >&2
    exit 1
  fi
  sleep 0.5
done

# The recorder of the live channels for "Server Timers" and the Extract dialog's Server
# page: a VDR answering SVDRP on the live port (18080 unless DEMO_LIVE_PORT) minus 1000, when installed.
sh demo/tools/demo_vdr.sh start "$VDRDIR" $(( ${DEMO_LIVE_PORT:-18080} - 1000 )) \
  || echo "No VDR in this demo: recorder timers are not available (see above)."

status=0
if [ -n "${DISPLAY:-}" ]; then
  build/bin/TessalyViewer "$@" || status=$?
else
  # Nobody can type on the virtual display: log in as the demo user from the command line
  # and let the login dialog accept by itself; the viewer then plays its default channel
  # live. The viewer keeps these choices in a store of the demo's own.
  [ $# -gt 0 ] || set -- demo demo
  export XDG_CONFIG_HOME="$RUN/config"
  python3 scripts/lib/seed_store.py --db "$RUN/demo.db" --user "$1" \
    "$XDG_CONFIG_HOME/Quarvik/TessalyViewer$1.ini"
  echo "No DISPLAY: starting the viewer on a virtual display (screenshot: demo/run/screenshot.png)."
  xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/run-headless.sh "$RUN/screenshot.png" "$@" \
    || status=$?
fi
exit $status
