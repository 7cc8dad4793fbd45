#!/bin/sh
# The demo's recorder for timers: a VDR on loopback whose channels 1..4 are the demo
# channels, so that a live URL http://127.0.0.1:18080/N finds its recorder on the SVDRP
# port 18080 - 1000 = 17080 with channel N.
#   demo_vdr.sh start DIR [PORT]   start it (DIR/vdr.pid, DIR/vdr.log); exit 3 when vdr
#                                  is not installed
#   demo_vdr.sh stop DIR           stop the VDR this script started
set -eu
. "$(dirname "$0")/../../scripts/lib/peers.sh"

cmd=${1:-}
dir=${2:-}
port=${3:-17080}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR [PORT]" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pidfile=$dir/vdr.pid

stop_vdr() {
    stop_pidfile "$pidfile" vdr 100
}

case $cmd in
stop) stop_vdr; exit 0 ;;
start) ;;
*) echo "unknown command: $cmd" >&2; exit 2 ;;
esac

plugins=/usr/lib/vdr/plugins
if ! command -v vdr >/dev/null 2>&1 || ! ls "$plugins"/libvdr-xineliboutput.so.* >/dev/null 2>&1; then
    echo "vdr or vdr-plugin-xineliboutput is not installed: no recorder timers in the demo" >&2
    exit 3
fi
stop_vdr
if svdrp_greets "$port"; then
    echo "port $port already answers SVDRP; not starting another VDR" >&2
    exit 1
fi

mkdir -p "$dir/conf" "$dir/video" "$dir/cache"
[ -f /etc/vdr/sources.conf ] && cp /etc/vdr/sources.conf "$dir/conf/"
# One line per channel: the first is number 1. The names are the demo channels' names.
cat >"$dir/conf/channels.conf" <<'CONF'
Channel One;Tessaly:11000:H:S19.2E:27500:0:0:0:0:1001:1:1:2:0
News 24;Tessaly:11000:H:S19.2E:27500:0:0:0:0:1002:1:1:2:0
Radio Tessaly;Tessaly:11000:H:S19.2E:27500:0:0:0:0:1003:1:1:2:0
Sport HD;Tessaly:11000:H:S19.2E:27500:0:0:0:0:1004:1:1:2:0
CONF
# Without this every client is closed at once.
echo 127.0.0.1 >"$dir/conf/svdrphosts.conf"
[ -f "$dir/conf/setup.conf" ] || echo "SVDRPTimeout = 3600" >"$dir/conf/setup.conf"

vdr --no-kbd -D- -c "$dir/conf" -v "$dir/video" --cachedir="$dir/cache" -E- \
    -L "$plugins" -P 'xineliboutput --local=none --remote=none' -p "$port" \
    </dev/null >"$dir/vdr.log" 2>&1 &
pid=$!
echo "$pid" >"$pidfile"
i=0
while [ $i -lt 100 ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        rm -f "$pidfile"
        echo "vdr stopped at once; see $dir/vdr.log" >&2
        exit 1
    fi
    if svdrp_greets "$port"; then
        echo "VDR $pid: SVDRP on 127.0.0.1:$port, channels 1..4"
        exit 0
    fi
    sleep 0.1; i=$((i + 1))
done
stop_vdr
echo "vdr did not answer on port $port; see $dir/vdr.log" >&2
exit 1
