"""Shared pieces of the demo media tools.

The demo archive looks like what a recorder leaves on disk: per channel a day folder
named by the channel's `Record` template, run folders inside it, and transport-stream
chunks "00001.mpg", "00002.mpg", ... whose last-write time is the moment their last
byte was recorded. The picture carries the wall-clock time of every frame, so what the
viewer shows can be checked against what it was asked for.

Python standard library and the ffmpeg program only.
"""

from __future__ import annotations
import sys

import configparser
import math
import os
import re
import sqlite3
import subprocess
import time
from dataclasses import dataclass
from datetime import date, datetime, timedelta
from pathlib import Path
from typing import Callable, Optional

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TS_PACKET = 188
PTS_WRAP = 1 << 33
PAT_PID = 0x0000
PMT_PID = 0x1000   # ffmpeg's mpegts muxer default
VIDEO_PID = 0x0100  # the first stream, which is always the picture here
RUN_PREFIX = "run-"
CHUNK_EXT = ".mpg"
PART_EXT = ".part"

# Band colours and tone pairs so that the channels look and sound different.
BAND_COLOURS = ["0x101010", "0x10204a", "0x0e3a1e", "0x4a1010", "0x3a2a08"]
TONES = [(800, 1200), (600, 900), (440, 660), (1000, 1500), (500, 750)]
# The demo's louder "commercial": seconds long, every seconds of the clock, gain.
COMMERCIAL_SECONDS = 30
COMMERCIAL_EVERY = 240
COMMERCIAL_GAIN = 2.5


def log(msg: str) -> None:
    print(f"{datetime.now():%H:%M:%S} {msg}", flush=True)


# --- channels, calendar, folders ---------------------------------------------------

@dataclass(frozen=True)
class Channel:
    id: int
    name: str
    record: str
    url: str


def load_channels(db_path: str, only: Optional[list[str]] = None) -> list[Channel]:
    """Channels with a `Record` template from the demo database, by ID. `only` keeps
    the channels whose ID or name is listed."""
    con = sqlite3.connect(Path(db_path).resolve().as_uri() + "?mode=ro", uri=True)
    try:
        rows = con.execute("SELECT ID, Name, Record, Url FROM channels ORDER BY ID").fetchall()
    finally:
        con.close()
    channels = [Channel(int(r[0]), r[1] or "", r[2] or "", r[3] or "") for r in rows]
    channels = [c for c in channels if c.record]
    if only:
        wanted = {w.casefold() for w in only}
        channels = [c for c in channels if str(c.id) in wanted or c.name.casefold() in wanted]
    return channels


def shamsi_from_config(config_path: Optional[str]) -> bool:
    """The viewer's calendar switch: `[Settings] Calendar` equal to "Hijri"."""
    if not config_path:
        return False
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.read(config_path, encoding="utf-8")
    value = parser.get("Settings", "Calendar", fallback="")
    return value.strip().casefold() == "hijri"


def default_tessaly() -> str:
    return str(Path(__file__).resolve().parents[2] / "build" / "bin" / "tessaly")


class Calendar:
    """Day-folder digits. Both placeholders get the same digits, in the calendar the
    viewer runs in; Solar Hijri dates come from the `tessaly` tool so that there is one
    calendar implementation."""

    def __init__(self, shamsi: bool, tessaly: Optional[str] = None):
        self.shamsi = shamsi
        self.tessaly = tessaly or default_tessaly()
        self._cache: dict[date, str] = {}

    def digits(self, day: date) -> str:
        if not self.shamsi:
            return day.strftime("%Y%m%d")
        if day not in self._cache:
            if not os.access(self.tessaly, os.X_OK):
                raise SystemExit(f"the Solar Hijri calendar needs the tessaly tool: {self.tessaly} "
                                 "(build it first, or pass --tessaly)")
            out = subprocess.run([self.tessaly, "date", "--to-shamsi", day.isoformat()],
                                 capture_output=True, text=True, check=True).stdout.strip()
            self._cache[day] = out.replace("/", "")
        return self._cache[day]

    def day_folder(self, template: str, day: date) -> Path:
        d = self.digits(day)
        return Path(template.replace("#ShamsiDate", d, 1).replace("#Date", d, 1))


# --- time helpers ------------------------------------------------------------------
# Chunk times are local wall-clock times kept as naive datetimes at whole seconds.

def local_epoch(t: datetime) -> float:
    return time.mktime(t.timetuple()) + t.microsecond / 1e6


def burn_epoch(t: datetime) -> float:
    """The epoch that, formatted as UTC by the drawtext filter, reads as local time t."""
    return (t - datetime(1970, 1, 1)).total_seconds()


def from_epoch(e: float) -> datetime:
    return datetime.fromtimestamp(e)


def midnight(t: datetime) -> datetime:
    return datetime.combine(t.date(), datetime.min.time())


def next_boundary(t: datetime, chunk_seconds: int) -> datetime:
    """The next chunk end after t: a multiple of the chunk length counted from local
    midnight, and never past the next midnight (a day's last chunk ends there)."""
    m = midnight(t)
    since = (t - m).total_seconds()
    b = m + timedelta(seconds=(math.floor(since / chunk_seconds + 1e-9) + 1) * chunk_seconds)
    return min(b, m + timedelta(days=1))


def floor_to_grid(t: datetime, chunk_seconds: int) -> datetime:
    m = midnight(t)
    since = int((t - m).total_seconds())
    return m + timedelta(seconds=since - since % chunk_seconds)


def set_mtime(path: Path, t: datetime) -> None:
    e = local_epoch(t)
    os.utime(path, (e, e))


def run_name(start: datetime, day_folder: Path) -> str:
    name = f"{RUN_PREFIX}{start:%H%M}"
    if (day_folder / name).exists():
        name = f"{RUN_PREFIX}{start:%H%M%S}"
    return name


# --- existing runs -----------------------------------------------------------------

@dataclass
class RunState:
    folder: Path
    start: Optional[datetime]   # from the folder name, when it has the run-HHMM[SS] form
    last_counter: int           # 0 when empty
    last_end: Optional[datetime]


def chunk_counter(path: Path) -> Optional[int]:
    stem = path.name[: -len(CHUNK_EXT)]
    return int(stem) if stem.isdigit() else None


def scan_runs(day_folder: Path, day: date, clean: bool = False) -> list[RunState]:
    """The run folders of a day folder with their last chunk. `clean` removes the
    leftovers of an interrupted generation (".part" files)."""
    runs: list[RunState] = []
    if not day_folder.is_dir():
        return runs
    for sub in sorted(day_folder.iterdir(), key=lambda p: p.name.casefold()):
        if not sub.is_dir():
            continue
        if clean:
            for part in sub.glob("*" + PART_EXT):
                part.unlink(missing_ok=True)
        chunks = sorted((p for p in sub.iterdir()
                         if p.is_file() and p.name.lower().endswith(CHUNK_EXT)
                         and chunk_counter(p) is not None),
                        key=lambda p: p.name.casefold())
        start = None
        m = re.fullmatch(RUN_PREFIX + r"(\d\d)(\d\d)(\d\d)?", sub.name)
        if m and int(m.group(1)) < 24 and int(m.group(2)) < 60 and int(m.group(3) or 0) < 60:
            start = datetime(day.year, day.month, day.day, int(m.group(1)), int(m.group(2)),
                             int(m.group(3) or 0))
        if chunks:
            last = chunks[-1]
            end = from_epoch(round(last.stat().st_mtime))
            runs.append(RunState(sub, start, chunk_counter(last) or 0, end))
        else:
            runs.append(RunState(sub, start, 0, None))
    return runs


# --- the test signal ---------------------------------------------------------------

def _escape(text: str, chars: str) -> str:
    return "".join("\\" + c if c in chars else c for c in text)


def _filter_value(text: str) -> str:
    """A filter option value as it must appear in a filter-graph description."""
    return _escape(_escape(text, "\\':"), "\\'[],;")


@dataclass(frozen=True)
class SignalFormat:
    width: int = 480
    height: int = 270
    fps: int = 25
    video_kbps: int = 400
    audio_kbps: int = 128

    @staticmethod
    def parse(size: str, **kw) -> "SignalFormat":
        w, h = (int(x) for x in size.lower().split("x"))
        return SignalFormat(w, h, **kw)


def _band(fmt: SignalFormat) -> tuple[int, int, int, int]:
    """Font sizes of the name and the clock, top of the clock line, height of the band
    behind both."""
    name_size = max(8, fmt.height // 13)
    clock_size = max(10, fmt.height // 10)
    return name_size, clock_size, name_size + 10, name_size + clock_size + 16


def clock_area(fmt: SignalFormat) -> tuple[int, int]:
    """Top and height of the strip of the picture that shows the clock."""
    _, _, clock_y, band = _band(fmt)
    return clock_y, band - clock_y


def signal_command(channel: Channel, index: int, start: datetime, fmt: SignalFormat,
                   duration: Optional[float], realtime: bool,
                   fixed_clock: Optional[str] = None,
                   faults: Optional[list[tuple[str, float, float]]] = None) -> list[str]:
    """ffmpeg writing channel's test signal from local time `start` on to its standard
    output as one transport stream: moving test picture, channel name, the wall-clock
    time of each frame, and a two-tone stereo signal whose level swells so that meters
    move. Time stamps count from local midnight so that consecutive runs join up.
    `fixed_clock` draws that text instead of the running clock (a reference picture).
    `faults`: (kind, from, to) in seconds from `start`, kind "black", "frozen" (the
    whole picture, clock included, stands still) or "silent"."""
    h = fmt.height
    name_size, clock_size, clock_y, band = _band(fmt)
    colour = BAND_COLOURS[index % len(BAND_COLOURS)]
    tone_l, tone_r = TONES[index % len(TONES)]
    clock = ("%{pts:gmtime:" + f"{burn_epoch(start):.3f}" + ":%Y-%m-%d %H\\:%M\\:%S}")
    if fixed_clock is not None:
        clock = _escape(fixed_clock, "\\%")
    name = _escape(channel.name, "\\%")
    video = (
        f"testsrc2=size={fmt.width}x{h}:rate={fmt.fps},"
        f"drawbox=x=0:y=0:w=iw:h={band}:color={colour}:t=fill,"
        f"drawtext=fontfile={_filter_value(FONT)}:fontsize={name_size}:fontcolor=white"
        f":x=8:y=5:text={_filter_value(name)},"
        f"drawtext=fontfile={_filter_value(FONT)}:fontsize={clock_size}:fontcolor=yellow"
        f":x=8:y={clock_y}:text={_filter_value(clock)}"
    )
    offset = (start - midnight(start)).total_seconds()
    # The programme sits at about -23 LUFS; a "commercial" 8 dB louder plays for the first
    # COMMERCIAL_SECONDS of every COMMERCIAL_EVERY seconds of the wall clock, so a day's
    # loudness plot shows something.
    loud = (f"if(lt(mod(t+{offset:.3f}\\,{COMMERCIAL_EVERY})\\,{COMMERCIAL_SECONDS})"
            f"\\,{COMMERCIAL_GAIN}\\,1)")
    audio = (
        f"sine=frequency={tone_l}:sample_rate=48000,"
        f"volume=volume='(0.6+0.17*sin(2*PI*t/4))*{loud}':eval=frame[l];"
        f"sine=frequency={tone_r}:sample_rate=48000,"
        f"volume=volume='(0.6+0.17*cos(2*PI*t/3))*{loud}':eval=frame[r];"
        "[l][r]join=inputs=2:channel_layout=stereo[out0]"
    )
    for kind, a, b in faults or []:
        if kind == "black":
            video += (f",drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill"
                      f":enable='between(t,{a:.3f},{b - 1 / fmt.fps:.3f})'")
        elif kind == "frozen":
            first, last = round(a * fmt.fps), round(b * fmt.fps) - 1
            video += (f",split[fa][fb];[fa][fb]freezeframes=first={first}:last={last}"
                      f":replace={first}")
        elif kind == "silent":
            audio = audio.replace("[out0]", f",volume=volume=0:enable='between(t,{a:.3f},{b:.3f})'[out0]")
    if "[" in video:
        video += "[out0]"
    re_flag = ["-re"] if realtime else []
    cmd = ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
           *re_flag, "-f", "lavfi", "-i", video,
           *re_flag, "-f", "lavfi", "-i", audio,
           "-map", "0:v", "-map", "1:a"]
    if duration is not None:
        cmd += ["-t", f"{duration:.3f}"]
    cmd += ["-c:v", "mpeg2video", "-b:v", f"{fmt.video_kbps}k", "-motion_est", "zero",
            # A key frame every second exactly, so cuts land on whole seconds.
            "-g", str(fmt.fps), "-sc_threshold", "1000000000",
            "-c:a", "mp2", "-b:a", f"{fmt.audio_kbps}k",
            "-output_ts_offset", f"{offset:.3f}",
            "-f", "mpegts"]
    if realtime:
        cmd += ["-flush_packets", "1"]
    cmd += ["pipe:1"]
    return cmd


# --- cutting a stream into chunks --------------------------------------------------

def _pes_pts(pkt: bytes) -> Optional[int]:
    afc = (pkt[3] >> 4) & 3
    off = 4
    if afc in (2, 3):
        off += 1 + pkt[4]
    if afc not in (1, 3) or off + 14 > TS_PACKET:
        return None
    h = pkt[off:off + 14]
    if h[0:3] != b"\x00\x00\x01" or not (h[7] & 0x80):
        return None
    return (((h[9] >> 1) & 7) << 30 | h[10] << 22 | (h[11] >> 1) << 15
            | h[12] << 7 | h[13] >> 1)


def _random_access(pkt: bytes) -> bool:
    afc = (pkt[3] >> 4) & 3
    return afc in (2, 3) and pkt[4] > 0 and bool(pkt[5] & 0x40)


def last_key_frame(block: bytes) -> Optional[int]:
    """Offset of the last packet in a block of whole packets that starts a picture key
    frame, if any."""
    found = None
    for i in range(0, len(block) - TS_PACKET + 1, TS_PACKET):
        b1 = block[i + 1]
        if b1 & 0x40 and ((b1 & 0x1F) << 8 | block[i + 2]) == VIDEO_PID \
                and _random_access(block[i:i + TS_PACKET]):
            found = i
    return found


class RunWriter:
    """Where chunks go: continues one run folder and opens a new run when a chunk
    starts on another day than the run's."""

    def __init__(self, channel: Channel, calendar: Calendar, folder: Optional[Path],
                 counter: int, day: date):
        self.channel = channel
        self.calendar = calendar
        self.folder = folder
        self.counter = counter
        self.day = day

    def next_chunk(self, start: datetime) -> Path:
        if self.folder is None or start.date() != self.day:
            day_folder = self.calendar.day_folder(self.channel.record, start.date())
            day_folder.mkdir(parents=True, exist_ok=True)
            self.folder = day_folder / run_name(start, day_folder)
            self.folder.mkdir(exist_ok=True)
            self.counter = 0
            self.day = start.date()
        self.counter += 1
        return self.folder / f"{self.counter:05d}{CHUNK_EXT}"


class ChunkCutter:
    """Cuts one continuous transport stream into chunk files as a recorder does: at the
    first picture key frame on or after each chunk boundary. Every chunk after the first
    begins with the latest PAT and PMT, so it also plays on its own. A chunk's
    last-write time becomes its end, and its run folder's the moment the chunk was
    started (what the file system records when a recorder creates it).

    growing=True writes each chunk under its final name as data arrives (the viewer can
    follow it); otherwise under a ".part" name renamed when complete."""

    def __init__(self, writer: RunWriter, start: datetime, chunk_seconds: int, fps: int,
                 growing: bool, on_data: Optional[Callable[[bytes], None]] = None):
        self.writer = writer
        self.start = start
        self.chunk_seconds = chunk_seconds
        self.frame = 1.0 / fps
        self.growing = growing
        self.on_data = on_data
        self.pending = bytearray()
        self.pat: Optional[bytes] = None
        self.pmt: Optional[bytes] = None
        self.pts0: Optional[int] = None
        self.last_t = 0.0
        self.file = None
        self.path: Optional[Path] = None
        self.chunk_start = start
        self.next_cut = next_boundary(start, chunk_seconds)
        self.done: list[tuple[Path, datetime, datetime]] = []

    def _open(self, chunk_start: datetime) -> None:
        final = self.writer.next_chunk(chunk_start)
        self.path = final if self.growing else final.with_name(final.name + PART_EXT)
        self.file = open(self.path, "wb")
        self.chunk_start = chunk_start
        self.next_cut = next_boundary(chunk_start, self.chunk_seconds)

    def _close(self, end: datetime) -> None:
        if self.file is None:
            return
        self.file.close()
        self.file = None
        assert self.path is not None
        final = self.path
        if not self.growing:
            final = self.path.with_name(self.path.name[: -len(PART_EXT)])
            os.replace(self.path, final)
        set_mtime(final, end)
        set_mtime(final.parent, self.chunk_start)
        self.done.append((final, self.chunk_start, end))

    def feed(self, data: bytes) -> None:
        self.pending += data
        usable = len(self.pending) - len(self.pending) % TS_PACKET
        if usable == 0:
            return
        block = bytes(self.pending[:usable])
        del self.pending[:usable]
        if block[0] != 0x47:
            raise RuntimeError("transport stream out of sync")
        if self.file is None:
            self._open(self.start)
        out_from = 0
        for i in range(0, usable, TS_PACKET):
            b1 = block[i + 1]
            pid = ((b1 & 0x1F) << 8) | block[i + 2]
            if pid == PAT_PID:
                self.pat = block[i:i + TS_PACKET]
            elif pid == PMT_PID:
                self.pmt = block[i:i + TS_PACKET]
            elif pid == VIDEO_PID and b1 & 0x40:
                pkt = block[i:i + TS_PACKET]
                pts = _pes_pts(pkt)
                if pts is None:
                    continue
                if self.pts0 is None:
                    self.pts0 = pts
                t = ((pts - self.pts0) % PTS_WRAP) / 90000.0
                self.last_t = t
                at = self.start + timedelta(seconds=round(t, 3))
                if at >= self.next_cut and _random_access(pkt):
                    self.file.write(block[out_from:i])
                    self._close(at)
                    self._open(at)
                    for psi in (self.pat, self.pmt):
                        if psi is not None:
                            self.file.write(psi)
                    out_from = i
        self.file.write(block[out_from:])
        if self.growing:
            self.file.flush()
        if self.on_data is not None:
            self.on_data(block)

    def finish(self, end: Optional[datetime] = None) -> None:
        """Closes the last chunk; its end is `end` when known (the planned length of a
        generation), else just after the last picture written."""
        if end is None:
            end = self.start + timedelta(seconds=round(self.last_t + self.frame, 3))
        if self.file is not None:
            self._close(end)


def generate(channel: Channel, index: int, writer: RunWriter,
             start: datetime, end: datetime, chunk_seconds: int, fmt: SignalFormat,
             faults: Optional[list[tuple[str, datetime, datetime]]] = None) -> list:
    """Writes the chunks from start to end (whole seconds) as fast as ffmpeg goes, with
    the faults (kind, from, to) that fall inside."""
    duration = (end - start).total_seconds()
    planted = [(k, (a - start).total_seconds(), (b - start).total_seconds())
               for k, a, b in faults or [] if a < end and b > start]
    cmd = signal_command(channel, index, start, fmt, duration, realtime=False, faults=planted)
    cutter = ChunkCutter(writer, start, chunk_seconds, fmt.fps, growing=False)
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        assert proc.stdout is not None
        fd = proc.stdout.fileno()
        while True:
            data = os.read(fd, 1 << 16)
            if not data:
                break
            cutter.feed(data)
        err = proc.stderr.read().decode(errors="replace") if proc.stderr else ""
        if proc.wait() != 0:
            if cutter.path is not None and cutter.file is not None:
                cutter.file.close()
                cutter.path.unlink(missing_ok=True)
            raise RuntimeError(f"ffmpeg failed for {channel.name}: {err.strip()}")
        cutter.finish(end)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return cutter.done


def common_setup(ap, args, prog):
    """Checks the shared options and loads what both tools need: (calendar, format,
    channels), or None after saying why on standard error."""
    if args.chunk_seconds <= 0 or 86400 % args.chunk_seconds:
        ap.error("--chunk-seconds must divide a day")
    shamsi = (args.calendar == "hijri") if args.calendar else shamsi_from_config(args.config)
    calendar = Calendar(shamsi, args.tessaly)
    fmt = SignalFormat.parse(args.size, fps=args.fps)
    channels = load_channels(args.db, args.channel)
    if not channels:
        print(prog + ": no channels with a Record template", file=sys.stderr)
        return None
    return calendar, fmt, channels
