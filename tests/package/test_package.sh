#!/bin/bash
# Builds the package from the build tree, unpacks it into a throw-away root and runs the
# programs from there: what `apt install ./tessaly-viewer_*.deb` would put on a machine.
set -euo pipefail
build="$1"
work="${TESSALY_TEST_TMP:?}"
rm -rf "$work" && mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/tessaly-viewer_*_amd64.deb)
fail() { echo "FAIL: $*"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6widgets6 qt6-qpa-plugins libqt6sql6 libmpv2 libavformat59 libqt6sql6-odbc libqt6sql6-mysql tdsodbc ffmpeg; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done

root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/tessaly usr/bin/TessalyViewer usr/lib/tessaly-viewer/Styles/"Carbon Dark.qss" \
         usr/lib/tessaly-viewer/ExportTemplate.xls \
         usr/share/tessaly-viewer/schema/mysql.sql usr/share/applications/tessaly-viewer.desktop \
         usr/share/icons/hicolor/scalable/apps/tessaly-viewer.svg usr/share/icons/hicolor/48x48/apps/tessaly-viewer.png \
         usr/share/man/man1/tessaly.1.gz usr/share/man/man1/TessalyViewer.1.gz; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
[ -d "$root/usr/lib/tessaly-viewer/Images" ] || fail "missing the channel-logo folder"
grep -qx 'Exec=TessalyViewer' "$root/usr/share/applications/tessaly-viewer.desktop" || fail "desktop entry Exec"

"$root/usr/bin/tessaly" --version | grep -qx "tessaly [0-9.]*" || fail "tessaly --version"
[ "$("$root/usr/bin/tessaly" date --to-shamsi 2024-07-23)" = "1403/05/02" ] || fail "tessaly date"
# The media commands run in the tool's second half, found beside the first.
"$root/usr/bin/tessaly" info --help | grep -q "^Usage: tessaly info" || fail "tessaly info (tessaly-media)"
"$root/usr/bin/TessalyViewer" --version | grep -qx "TessalyViewer [0-9.]*" || fail "TessalyViewer --version"
# The man pages carry the programs' own help, the configuration order included.
man -l "$root/usr/share/man/man1/tessaly.1.gz" 2>/dev/null | grep -q "jobs" || fail "man tessaly"
man -l "$root/usr/share/man/man1/TessalyViewer.1.gz" 2>/dev/null | grep -q "/etc/tessaly" || fail "man TessalyViewer"
# The recording-health service runs the packaged tool's health command.
unit="$root/usr/lib/systemd/system/tessaly-health@.service"
[ -f "$unit" ] || fail "missing the recording-health unit"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "${exec_start%% *}" = /usr/bin/tessaly ] || fail "the unit's ExecStart: $exec_start"
"$root/usr/bin/tessaly" health --help | grep -q -- "--watch" || fail "tessaly health --watch"
echo "package $(basename "$deb") unpacks and runs"
