#!/bin/sh
# Puts one demo channel on a network share: a Samba server on loopback (the tests' fixture,
# with a desktop session of its own), the channel's archive copied onto its share "test",
# the channel's Record template made the network path \\127.0.0.1\test\<folder>\#Date and
# the share listed in TConfig.ini ([Login] Path1 with its credentials, SharePort).
#   demo_share.sh start DEMO_DIR CHANNEL_FOLDER   after scripts/make-demo.sh DEMO_DIR;
#                                                 prints the session the viewer runs in
#   demo_share.sh stop DEMO_DIR                   stops the server and its session
set -eu
cd "$(dirname "$0")/../.."
cmd=${1:-}
demo=${2:-}
[ -n "$cmd" ] && [ -n "$demo" ] || { echo "usage: $0 start|stop DEMO_DIR [CHANNEL_FOLDER]" >&2; exit 2; }
samba=$demo/samba
case $cmd in
stop) exec sh tests/fixtures/samba.sh stop "$samba" ;;
start) ;;
*) echo "unknown command: $cmd" >&2; exit 2 ;;
esac
folder=${3:-channel1}
sh tests/fixtures/samba.sh start "$samba"
. "$samba/samba.env"
# The recorder's files as the server keeps them, with their last-write times.
cp -a "$demo/archive/$folder" "$samba/share/$folder"
template="\\\\127.0.0.1\\test\\$folder\\#Date"
sqlite3 "$demo/demo.db" "update channels set Record = '$template' where Record like '%/$folder/%'"
config=build/bin/TConfig.ini
sed -i '/^\[Login\]/,$d' "$config"
chmod 600 "$config"
printf '[Login]\nPath1=\\\\127.0.0.1\\test;%s;%s\nSharePort=%s\n' \
    "$TESSALY_SMB_USER" "$TESSALY_SMB_PASSWORD" "$TESSALY_SMB_PORT" >>"$config"
printf "Channel folder %s now at %s (share folder %s)\n" "$folder" "$template" "$samba/share"
echo "Run the viewer in the share's desktop session:"
echo "  DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' build/bin/TessalyViewer"
