#!/bin/bash
# Builds the demo: a SQLite database from the schema and seed, a TConfig.ini beside the
# program that points at them, and the archive of every channel (yesterday around 10:00
# and the last minutes of today; re-running adds only what is missing).
# Usage: make-demo.sh DEMO_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
DEMO=${1:-$(pwd)/demo/run}
mkdir -p "$DEMO/archive" "$DEMO/snapshots"
DB="$DEMO/demo.db"
rm -f "$DB"
{ cat db/schema/sqlite.sql; sed "s|@ARCHIVE@|$DEMO/archive|g" db/demo/seed.sql; } | sqlite3 "$DB"
sed -e "s|@DEMO@|$DEMO|g" demo/TConfig.ini.in > build/bin/TConfig.ini
echo "Demo database: $DB"
echo "Configuration: build/bin/TConfig.ini"
python3 demo/tools/make_archive.py --db "$DB" --config build/bin/TConfig.ini \
  --tessaly build/bin/tessaly
echo "Archive: $DEMO/archive"
