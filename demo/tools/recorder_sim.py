#!/usr/bin/env python3
"""Stands in for the recorders of the demo channels.

For every channel of the demo database one ffmpeg produces the channel's test signal in
real time as one transport stream, and this program
  - writes it into today's archive as a recorder does: the current chunk grows as it is
    recorded; at each chunk boundary (a multiple of the chunk length from midnight) the
    chunk gets its end as last-write time and the next counter starts in the same run
    folder; at midnight a new day folder and run begin;
  - serves it live at the channel's `Url` (http://127.0.0.1:PORT/N) to any number of
    clients.
On start it continues today's newest run when that ended not long ago, filling the gap
up to now first, else it starts a new run. SIGTERM or SIGINT stop it cleanly.

Example:
  recorder_sim.py --db demo/run/demo.db --config build/bin/TConfig.ini
"""

from __future__ import annotations

import argparse
import ipaddress
import math
import os
import queue
import signal
import socket
import subprocess
import sys
import threading
import time
from datetime import datetime, timedelta
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Optional
from urllib.parse import urlsplit

sys.path.insert(0, str(Path(__file__).resolve().parent))
import demo_media as dm  # noqa: E402

LEAD_SECONDS = 3            # how far ahead of now the gap is filled, to hand over to real time
CLIENT_BACKLOG = 8 << 20    # bytes a slow client may fall behind before it is dropped


class Broadcaster:
    """Fans one live transport stream out to the connected clients. A new client gets
    the latest PAT and PMT, then the stream from the latest picture key frame on, so
    that it can show a picture at once."""

    def __init__(self):
        self.lock = threading.Lock()
        self.clients: dict[queue.SimpleQueue, list[int]] = {}
        self.psi = b""
        self.gop: list[bytes] = []
        self.gop_bytes = 0

    def subscribe(self) -> queue.SimpleQueue:
        q: queue.SimpleQueue = queue.SimpleQueue()
        with self.lock:
            head = self.psi + b"".join(self.gop)
            if head:
                q.put(head)
            self.clients[q] = [len(head)]
        return q

    def unsubscribe(self, q: queue.SimpleQueue) -> None:
        with self.lock:
            self.clients.pop(q, None)

    def delivered(self, q: queue.SimpleQueue, size: int) -> None:
        with self.lock:
            if q in self.clients:
                self.clients[q][0] -= size

    def publish(self, block: bytes, psi: bytes) -> None:
        key = dm.last_key_frame(block)
        with self.lock:
            self.psi = psi
            if key is not None:
                self.gop = [block[key:]]
                self.gop_bytes = len(block) - key
            elif self.gop and self.gop_bytes < CLIENT_BACKLOG:
                self.gop.append(block)
                self.gop_bytes += len(block)
            for q, backlog in list(self.clients.items()):
                if backlog[0] > CLIENT_BACKLOG:
                    del self.clients[q]
                    q.put(None)  # too slow: let it go rather than hold the recorder up
                    continue
                backlog[0] += len(block)
                q.put(block)

    def close(self) -> None:
        with self.lock:
            for q in self.clients:
                q.put(None)
            self.clients.clear()


class ChannelRecorder(threading.Thread):
    def __init__(self, channel: dm.Channel, index: int, calendar: dm.Calendar,
                 fmt: dm.SignalFormat, chunk_seconds: int, max_gap: timedelta,
                 generate_slots: threading.Semaphore, stop: threading.Event,
                 started: threading.Event):
        super().__init__(name=f"rec-{channel.id}", daemon=True)
        self.channel = channel
        self.index = index
        self.calendar = calendar
        self.fmt = fmt
        self.chunk_seconds = chunk_seconds
        self.max_gap = max_gap
        self.generate_slots = generate_slots
        self.stop = stop
        self.started = started
        self.broadcaster = Broadcaster()
        self.proc: Optional[subprocess.Popen] = None
        self.proc_lock = threading.Lock()

    def log(self, msg: str) -> None:
        dm.log(f"{self.channel.name}: {msg}")

    def prepare(self) -> tuple[dm.RunWriter, datetime]:
        """The run to write into and the moment real-time recording starts there."""
        now = datetime.now()
        today = now.date()
        day_folder = self.calendar.day_folder(self.channel.record, today)
        runs = [r for r in dm.scan_runs(day_folder, today) if r.last_end is not None]
        latest = max(runs, key=lambda r: r.last_end, default=None)
        if latest is None or not (timedelta(0) <= now - latest.last_end <= self.max_gap):
            start = now.replace(microsecond=0) + timedelta(seconds=1)
            self.log(f"new run at {start:%H:%M:%S}")
            return dm.RunWriter(self.channel, self.calendar, None, 0, today), start
        writer = dm.RunWriter(self.channel, self.calendar, latest.folder, latest.last_counter,
                              today)
        end = latest.last_end
        self.log(f"continuing {latest.folder} from {end:%H:%M:%S}")
        # Fill the gap up to now: whole chunks first, then one piece that ends a little
        # ahead of now, long enough ahead to be written before now gets there.
        rate = 20.0  # media seconds written per second, a cautious first guess
        while not self.stop.is_set():
            now = datetime.now()
            gap = (now - end).total_seconds()
            if gap > self.chunk_seconds:
                target = dm.floor_to_grid(now, self.chunk_seconds)
            else:
                lead = max(LEAD_SECONDS, 1.5 * (gap + LEAD_SECONDS) / rate)
                target = now.replace(microsecond=0) + timedelta(seconds=math.ceil(lead) + 1)
            began = time.monotonic()
            with self.generate_slots:
                done = dm.generate(self.channel, self.index, writer, end, target,
                                   self.chunk_seconds, self.fmt)
            took = max(time.monotonic() - began, 0.1)
            rate = max(5.0, (target - end).total_seconds() / took)
            self.log(f"filled {end:%H:%M:%S} - {target:%H:%M:%S} ({len(done)} chunks)")
            end = target
            if datetime.now() + timedelta(seconds=0.3) < end:
                break
        return writer, end

    def run(self) -> None:
        while not self.stop.is_set():
            try:
                writer, start = self.prepare()
            except Exception as e:
                self.log(f"cannot prepare the archive: {e}")
                self.stop.wait(5)
                continue
            # ffmpeg takes a moment to emit its first picture; start it so that picture
            # leaves at the moment it shows.
            delay = dm.local_epoch(start) - time.time() - 0.4
            if delay > 0 and self.stop.wait(delay):
                break
            self.record(writer, start)
            if not self.stop.is_set():
                self.log("ffmpeg ended unexpectedly; restarting")
                self.stop.wait(1)

    def record(self, writer: dm.RunWriter, start: datetime) -> None:
        cutter: dm.ChunkCutter

        def publish(block: bytes) -> None:
            self.broadcaster.publish(block, (cutter.pat or b"") + (cutter.pmt or b""))

        cutter = dm.ChunkCutter(writer, start, self.chunk_seconds, self.fmt.fps, growing=True,
                                on_data=publish)
        cmd = dm.signal_command(self.channel, self.index, start, self.fmt, None, realtime=True)
        with self.proc_lock:
            if self.stop.is_set():
                return
            self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        proc = self.proc
        assert proc.stdout is not None
        fd = proc.stdout.fileno()
        try:
            while True:
                data = os.read(fd, 1 << 16)
                if not data:
                    break
                cutter.feed(data)
                if not self.started.is_set() and cutter.path is not None:
                    self.log(f"recording {cutter.path}")
                    self.started.set()
        finally:
            proc.wait()
            cutter.finish()
            with self.proc_lock:
                self.proc = None

    def halt(self, grace: float = 0.0) -> None:
        """Stops ffmpeg, after `grace` seconds in which it may end by itself (when the
        whole process group was signalled, a second signal would cut it short)."""
        with self.proc_lock:
            proc = self.proc
        if proc is None:
            return
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.terminate()


class LiveHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "RecorderSim/1"

    def _route(self) -> Optional[ChannelRecorder]:
        return self.server.routes.get(urlsplit(self.path).path)  # type: ignore[attr-defined]

    def _headers(self) -> Optional[ChannelRecorder]:
        rec = self._route()
        if rec is None:
            self.send_error(404, "no such channel")
            return None
        self.send_response(200)
        self.send_header("Content-Type", "video/mp2t")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.end_headers()
        return rec

    def do_HEAD(self) -> None:
        self._headers()

    def do_GET(self) -> None:
        rec = self._headers()
        if rec is None:
            return
        q = rec.broadcaster.subscribe()
        dm.log(f"{rec.channel.name}: live client {self.client_address[0]}:{self.client_address[1]}")
        try:
            while True:
                try:
                    block = q.get(timeout=1.0)
                except queue.Empty:
                    if self.server.stopping.is_set():  # type: ignore[attr-defined]
                        break
                    continue
                if block is None:
                    break
                self.wfile.write(block)
                rec.broadcaster.delivered(q, len(block))
        except OSError:
            pass  # the client went away
        finally:
            rec.broadcaster.unsubscribe(q)
            dm.log(f"{rec.channel.name}: live client {self.client_address[1]} left")

    def log_message(self, format: str, *args) -> None:
        pass  # connections are logged above; errors go through log_error

    def log_error(self, format: str, *args) -> None:
        dm.log("http: " + format % args)


class LiveServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def loopback_address(host: str) -> Optional[str]:
    try:
        addr = socket.gethostbyname(host)
    except OSError:
        return None
    return addr if ipaddress.ip_address(addr).is_loopback else None


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--db", required=True, help="demo SQLite database (channels table)")
    ap.add_argument("--config", help="TConfig.ini: its [Settings] Calendar picks the calendar")
    ap.add_argument("--calendar", choices=["gregorian", "hijri"])
    ap.add_argument("--tessaly", help="the tessaly tool (Solar Hijri dates)")
    ap.add_argument("--channel", action="append", help="only this channel (ID or name)")
    ap.add_argument("--chunk-seconds", type=int, default=120)
    ap.add_argument("--size", default="480x270")
    ap.add_argument("--fps", type=int, default=25)
    ap.add_argument("--max-gap-minutes", type=float, default=15,
                    help="continue today's newest run when it ended at most this long ago")
    ap.add_argument("--ready-file", help="created once every channel is live; removed on exit")
    args = ap.parse_args(argv)
    setup = dm.common_setup(ap, args, "recorder_sim")
    if setup is None:
        return 1
    calendar, fmt, channels = setup

    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda *_: stop.set())

    slots = threading.Semaphore(max(1, os.cpu_count() or 1))
    recorders = []
    started = []
    servers: dict[tuple[str, int], LiveServer] = {}
    for index, channel in enumerate(channels):
        ev = threading.Event()
        rec = ChannelRecorder(channel, index, calendar, fmt, args.chunk_seconds,
                              timedelta(minutes=args.max_gap_minutes), slots, stop, ev)
        recorders.append(rec)
        started.append(ev)
        url = urlsplit(channel.url) if channel.url else None
        if url is None or url.scheme != "http" or not url.hostname or not url.port:
            dm.log(f"{channel.name}: no http Url, archive only")
            continue
        host = loopback_address(url.hostname)
        if host is None:
            dm.log(f"{channel.name}: {channel.url} is not on this machine's loopback; archive only")
            continue
        key = (host, url.port)
        if key not in servers:
            try:
                srv = LiveServer(key, LiveHandler)
            except OSError as e:
                print(f"recorder_sim: cannot listen on {host}:{url.port}: {e}", file=sys.stderr)
                return 1
            srv.routes = {}  # type: ignore[attr-defined]
            srv.stopping = stop  # type: ignore[attr-defined]
            servers[key] = srv
        servers[key].routes[url.path or "/"] = rec  # type: ignore[attr-defined]
        dm.log(f"{channel.name}: live at {channel.url}")

    threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.5},
                                daemon=True) for s in servers.values()]
    for t in threads:
        t.start()
    for rec in recorders:
        rec.start()

    ready_written = False
    while not stop.wait(0.5):
        if not ready_written and all(ev.is_set() for ev in started):
            ready_written = True
            dm.log("all channels live")
            if args.ready_file:
                Path(args.ready_file).write_text(f"{os.getpid()}\n")

    dm.log("stopping")
    deadline = time.monotonic() + 1.0
    for rec in recorders:
        rec.halt(max(0.0, deadline - time.monotonic()))
    for rec in recorders:
        rec.join(timeout=10)
        rec.halt()  # a recorder that was still filling its gap may have started ffmpeg since
        rec.join(timeout=5)
        rec.broadcaster.close()
    for srv in servers.values():
        srv.shutdown()
        srv.server_close()
    if ready_written and args.ready_file:
        Path(args.ready_file).unlink(missing_ok=True)
    dm.log("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
