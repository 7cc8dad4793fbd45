#!/bin/bash
# Builds the demo: a SQLite database from the schema and seed with a week of programme
# guide around today, a TConfig.ini beside the
# program that points at them, and the archive of every channel (yesterday around 10:00
# and the last minutes of today; re-running adds only what is missing).
# Usage: make-demo.sh DEMO_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
DEMO=${1:-$(pwd)/demo/run}
mkdir -p "$DEMO/archive" "$DEMO/snapshots"
DB="$DEMO/demo.db"
rm -f "$DB"
# The recorder simulator's live port (DEMO_LIVE_PORT, default 18080; its recorder answers
# on that port minus 1000), so that two demos can run side by side.
{ cat db/schema/sqlite.sql
  sed -e "s|@ARCHIVE@|$DEMO/archive|g" -e "s|127.0.0.1:18080/|127.0.0.1:${DEMO_LIVE_PORT:-18080}/|g" \
    db/demo/seed.sql; } | sqlite3 "$DB"
# The video-wall command port (DEMO_COMMAND_PORT, default 5500), on loopback.
sed -e "s|@DEMO@|$DEMO|g" -e "s|@PORT@|${DEMO_COMMAND_PORT:-5500}|g" demo/TConfig.ini.in > build/bin/TConfig.ini
python3 demo/tools/make_guide.py --db "$DB"
echo "Demo database: $DB"
echo "Configuration: build/bin/TConfig.ini"
# Today's window ends at the time the archive starts being written.
NOW=$(date '+%Y-%m-%d %H:%M:%S')
python3 demo/tools/make_archive.py --db "$DB" --config build/bin/TConfig.ini \
  --tessaly build/bin/tessaly
echo "Archive: $DEMO/archive"
# Face hits on the demo's moments, with pictures the recogniser "wrote" under D:\FaceRec,
# which [SnapShots] maps to $DEMO/faces.
python3 demo/tools/make_faces.py --db "$DB" --pictures "$DEMO/faces" --local 'D:\FaceRec' \
  --now "$NOW"
# Channel logos beside the program: Images/<channel name>.png.
mkdir -p build/bin/Images
i=0
sqlite3 "$DB" 'select Name from channels order by ID' | while IFS= read -r name; do
  colors=(steelblue darkred darkgreen darkorange purple teal)
  color=${colors[$((i % ${#colors[@]}))]}; i=$((i + 1))
  convert -size 60x44 "xc:$color" -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
    -fill white -gravity center -pointsize 20 \
    -annotate 0 "$(echo "$name" | awk '{print substr($1,1,1) substr($2,1,1)}')" \
    "build/bin/Images/$name.png"
done
echo "Logos: build/bin/Images"
