#!/bin/bash
# Runs the viewer on the current (virtual) display, waits until its main window shows a
# playing picture (at most TESSALY_PLAY_TIMEOUT seconds, default 90), saves a screenshot
# of that window and says how to stop it; the viewer keeps running until it is closed or
# killed. Usage: run-headless.sh SCREENSHOT [viewer arguments]
set -uo pipefail
cd "$(dirname "$0")/.."
SHOT=$1; shift
LIMIT=${TESSALY_PLAY_TIMEOUT:-90}
build/bin/TessalyViewer "$@" &
PID=$!
TRY="$SHOT.try.png"
rm -f "$TRY"

# The largest window on screen: the main window once the login is over (there is no
# window manager, so the program's windows are the root's children).
largest_window() {
  xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
      /Width:/ {w = $2} /Height:/ {h = $2} /Map State: IsViewable/ {v = 1}
      END {if (v) print w * h, id}'
  done | sort -n | tail -1 | cut -d' ' -f2
}

# Share of a picture's pixels in strong colours. The demo's test signal is full of them;
# the window's own surfaces (any style) and a black video panel have next to none.
coloured_share() {
  convert "$1" -colorspace HCL -channel G -separate +channel -threshold 40% \
    -format '%[fx:mean]' info: 2>/dev/null || echo 0
}

echo "Waiting up to $LIMIT s for the main window to play a picture..."
playing=0
deadline=$((SECONDS + LIMIT))
while [ $SECONDS -lt "$deadline" ]; do
  if ! kill -0 "$PID" 2>/dev/null; then
    wait "$PID"; status=$?
    echo "The viewer ended (status $status) before a picture played; see its output above." >&2
    exit "$status"
  fi
  sleep 1
  window=$(largest_window)
  [ -n "$window" ] || continue
  import -window "$window" "$TRY" 2>/dev/null || continue
  # At least 3 % of the window: a few coloured controls stay far below that.
  if awk -v s="$(coloured_share "$TRY")" 'BEGIN {exit !(s >= 0.03)}'; then
    playing=1
    # A moment more, so that the picture has settled after the first key frame.
    sleep 2
    import -window "$window" "$TRY" 2>/dev/null
    break
  fi
done
if [ -f "$TRY" ]; then
  mv -f "$TRY" "$SHOT"
  echo "Screenshot: $SHOT"
else
  echo "No window appeared: no screenshot." >&2
fi
if [ $playing = 0 ]; then
  echo "No picture played within $LIMIT s; the screenshot shows the window as it was then." >&2
fi
echo "The viewer runs on the virtual display $DISPLAY as process $PID."
echo "Stop the demo with: kill $PID   (or Ctrl+C here; the recorder simulator and VDR stop with it)"
wait "$PID"
