#!/bin/bash
# The soak run: the viewer from a build follows the recorder simulator (10-second chunks,
# so that two hours hold the chunk crossings of a day) on a virtual display of its own,
# with its database on a MariaDB server of its own, while a schedule of faults and
# operator actions runs on it from outside (command port, keys and clicks through the X
# server): the source stopped and started, the database server paused (SIGSTOP) and
# resumed, PIP on and off, swaps, snapshots, steps and following one minute behind.
# Every 10 s it samples memory, CPU, threads and open files, the burnt-in time of the
# picture against the clock label and the wall clock; it watches the picture for stalls,
# times each source return to the first new picture, matches the live requests against
# their T_Log rows and notes every window shown besides the main window. At the end it
# prints a table; the samples are kept as CSV.
#
#   bash scripts/soak.sh                  two hours (run it on a copy of the build, see README)
#   bash scripts/soak.sh --smoke          3 minutes, one fault of each kind
#   bash scripts/soak.sh --minutes 30 --source-faults 6 --db-pauses 1 --bin /tmp/soak-bin
# Other options: --dir (work folder, default /tmp/tessaly-soak-UID), --display :N,
# --port (command port), --chunk-seconds, --source-outage S, --db-pause S, --csv FILE.
# Exit status: 0 when the figures are met, 2 when the run ended but some are not (the
# table names them), 1 when the run itself could not be made. The smoke mode leaves the
# timing figures (stalls, return times, clock difference) to the table: three minutes on
# a busy machine cannot judge them.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 scripts/lib/soak.py "$@"
