#!/bin/sh
# Installs every Debian package the build, the demo and the tests need.
set -e
PKGS="build-essential cmake ninja-build ccache pkg-config
 qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-odbc
 libgl1-mesa-dev libxkbcommon-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
 tdsodbc unixodbc mariadb-server mariadb-client sqlite3 vdr vdr-plugin-xineliboutput
 xvfb xauth x11-apps x11-utils imagemagick fonts-dejavu-core
 libmpv-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg python3
 help2man dpkg-dev fakeroot man-db
 libavfilter-dev
 clang-14 libclang-rt-14-dev
 libglib2.0-bin gvfs-backends gvfs-fuse fuse3 dbus-daemon dbus-bin samba
 qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus
 libebur128-dev libswresample-dev
 xdotool tesseract-ocr tesseract-ocr-eng"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
