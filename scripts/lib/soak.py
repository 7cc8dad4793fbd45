#!/usr/bin/env python3
"""The soak run: the viewer from a build, on a virtual display of its own, follows the
recorder simulator (short chunks) with its database on a MariaDB server of the run's own,
while a schedule of faults and operator actions is played on it from outside (the command
port and keys sent to the X server). Every 10 s it samples the viewer's memory, CPU,
threads and open files, the burnt-in time of the picture against the clock label and the
wall clock; between samples it watches the picture for stalls. At the end it prints a
table and keeps every sample in CSV.

Started by scripts/soak.sh; see there for the options."""

from __future__ import annotations

import argparse
import csv
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import threading
import time
from dataclasses import asdict, dataclass, field
from datetime import datetime, timedelta
from pathlib import Path
from typing import Optional

ROOT = Path(__file__).resolve().parents[2]
CHANNEL = "Channel One"
SAMPLE_SECONDS = 10
BOX_GRACE = 8           # seconds a window nobody asked for stays before the run answers it
PREROLL = 75            # seconds of archive before the first step one minute back
GRAB_FPS = 5
# The demo signal's size: the grabbed picture is scaled back to it, so that the burnt-in
# clock is where the signal draws it.
SIGNAL_W, SIGNAL_H = 480, 270
sys.path.insert(0, str(ROOT / "demo" / "tools"))
import demo_media as dm  # noqa: E402

CLOCK_Y, CLOCK_H = dm.clock_area(dm.SignalFormat())


def log(msg: str) -> None:
    print(f"[soak {datetime.now():%H:%M:%S}] {msg}", flush=True)


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# --- the processes of the run ---------------------------------------------------------

class Run:
    """Everything the run started, stopped in reverse order at the end, by pid."""

    def __init__(self, args):
        self.args = args
        self.dir: Path = args.dir
        self.procs: list[tuple[str, subprocess.Popen]] = []
        self.mariadb_dir = self.dir / "mariadb"
        self.env = dict(os.environ)

    def start(self, name: str, cmd: list[str], **kw) -> subprocess.Popen:
        logf = open(self.dir / f"{name}.log", "ab")
        p = subprocess.Popen(cmd, stdout=logf, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             start_new_session=True, **kw)
        self.procs.append((name, p))
        return p

    def stop(self, p: subprocess.Popen, timeout: float = 10) -> None:
        if p.poll() is not None:
            return
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            p.wait(timeout)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait(5)

    def stop_all(self) -> None:
        for _, p in reversed(self.procs):
            self.stop(p)
        if (self.mariadb_dir / "mariadbd.pid").exists():
            # A paused server must run again to stop.
            self.db_signal(signal.SIGCONT)
            subprocess.run(["sh", str(ROOT / "tests/fixtures/mariadb.sh"), "stop", str(self.mariadb_dir)],
                           check=False)

    def db_pid(self) -> Optional[int]:
        try:
            return int((self.mariadb_dir / "mariadbd.pid").read_text().strip())
        except (OSError, ValueError):
            return None

    def db_signal(self, sig) -> None:
        pid = self.db_pid()
        if pid:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass


def read_env(path: Path) -> dict[str, str]:
    out = {}
    for line in path.read_text().splitlines():
        k, sep, v = line.partition("=")
        if sep:
            out[k] = v
    return out


class Database:
    """The run's MariaDB, reached with the command-line client (arguments, no shell)."""

    def __init__(self, env: dict[str, str]):
        self.env = env

    def sql(self, statement: str, timeout: float = 20) -> list[list[str]]:
        cmd = ["mariadb", "--no-defaults", "-N", "-B", "--default-character-set=utf8mb4",
               "-S", self.env["TESSALY_MARIADB_SOCKET"], "-uroot", self.env["TESSALY_MARIADB_DATABASE"],
               "-e", statement]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, check=True).stdout
        return [line.split("\t") for line in out.splitlines()]


def setup(run: Run, live_port: int, command_port: int) -> tuple[Database, Path, Path]:
    args = run.args
    d = run.dir
    archive = d / "archive"
    (d / "snapshots").mkdir(parents=True, exist_ok=True)
    archive.mkdir(parents=True, exist_ok=True)
    # The program runs from a copy beside the run: the configuration is written next to it
    # and the build folder may change meanwhile.
    bindir = d / "bin"
    if bindir.exists():
        shutil.rmtree(bindir)
    bindir.mkdir()
    src = Path(args.bin)
    for name in ("TessalyViewer", "tessaly"):
        shutil.copy2(src / name, bindir / name)
    for sub in ("Styles", "Images"):
        if (src / sub).is_dir():
            shutil.copytree(src / sub, bindir / sub)

    # The recorder simulator reads its channels from a SQLite copy of the demo data.
    simdb = d / "sim.db"
    simdb.unlink(missing_ok=True)
    seed = (ROOT / "db/demo/seed.sql").read_text().replace("@ARCHIVE@", str(archive))
    seed = seed.replace("http://127.0.0.1:18080/", f"http://127.0.0.1:{live_port}/")
    con = sqlite3.connect(simdb)
    con.executescript((ROOT / "db/schema/sqlite.sql").read_text())
    con.executescript(seed)
    con.commit()
    con.close()

    log("starting MariaDB")
    subprocess.run(["sh", str(ROOT / "tests/fixtures/mariadb.sh"), "start", str(run.mariadb_dir), str(ROOT)],
                   check=True, stdout=subprocess.DEVNULL)
    env = read_env(run.mariadb_dir / "mariadb.env")
    db = Database(env)
    for cid, url, record in con_rows(simdb, "select ID, Url, Record from channels"):
        db.sql(f"update channels set Url='{url}', Record='{record}' where ID={int(cid)}")

    ini = (f"[Settings]\nProvider Name=MySQL\nDBServer={env['TESSALY_MARIADB_HOST']}\n"
           f"Port={env['TESSALY_MARIADB_PORT']}\nDBName={env['TESSALY_MARIADB_DATABASE']}\n"
           f"UserName={env['TESSALY_MARIADB_USER']}\nPassword={env['TESSALY_MARIADB_PASSWORD']}\n"
           f"Calendar=Gregorian\nIranDST=Disable\nSnapshotPath={d / 'snapshots'}\n\n"
           f"[DozazIdir]\nPort={command_port}\nBind=127.0.0.1\n")
    (bindir / "TConfig.ini").write_text(ini)
    return db, bindir, simdb


def con_rows(path: Path, q: str):
    con = sqlite3.connect(path)
    try:
        return con.execute(q).fetchall()
    finally:
        con.close()


def start_xvfb(run: Run) -> str:
    if run.args.display:
        disp = run.args.display
        run.start("xvfb", ["Xvfb", disp, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"])
    else:
        r, w = os.pipe()
        p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24",
                              "-nolisten", "tcp"], pass_fds=(w,), start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        run.procs.append(("xvfb", p))
        with os.fdopen(r) as f:
            disp = ":" + f.readline().strip()
    for _ in range(100):
        if subprocess.run(["xdpyinfo", "-display", disp], capture_output=True).returncode == 0:
            return disp
        time.sleep(0.1)
    raise RuntimeError(f"Xvfb {disp} did not start")


class Simulator:
    """The recorder simulator of the run's channels; stopping and starting it is the
    source fault."""

    def __init__(self, run: Run, simdb: Path, bindir: Path):
        self.run, self.simdb, self.bindir = run, simdb, bindir
        self.proc: Optional[subprocess.Popen] = None
        self.ready = run.dir / "sim.ready"

    def start(self, wait: float = 120) -> float:
        """Starts it; returns the wall time when every channel was live."""
        self.ready.unlink(missing_ok=True)
        self.proc = self.run.start("recorder_sim", [
            sys.executable, str(ROOT / "demo/tools/recorder_sim.py"), "--db", str(self.simdb),
            "--config", str(self.bindir / "TConfig.ini"), "--tessaly", str(self.bindir / "tessaly"),
            "--channel", "1", "--channel", "2",
            "--chunk-seconds", str(self.run.args.chunk_seconds), "--ready-file", str(self.ready)])
        deadline = time.time() + wait
        while time.time() < deadline:
            if self.ready.exists():
                return time.time()
            if self.proc.poll() is not None:
                raise RuntimeError("the recorder simulator stopped; see recorder_sim.log")
            time.sleep(0.1)
        raise RuntimeError("the recorder simulator did not get ready")

    def stop(self) -> None:
        if self.proc is not None:
            self.run.stop(self.proc)
            self.run.procs = [(n, p) for n, p in self.run.procs if p is not self.proc]
            self.proc = None


class X:
    """The viewer's display, driven as an operator would: keys and clicks through the X
    server (xdotool), pictures read back from the screen."""

    def __init__(self, display: str):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)

    def run(self, *cmd: str, timeout: float = 20) -> str:
        return subprocess.run(list(cmd), env=self.env, capture_output=True, text=True,
                              timeout=timeout).stdout

    def windows(self) -> list[tuple[str, str, int, int, int, int]]:
        """The mapped top-level windows: id, title, x, y, width, height."""
        out = []
        tree = self.run("xwininfo", "-root", "-children")
        for line in tree.splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)):.*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if not m:
                continue
            wid = m.group(1)
            info = self.run("xwininfo", "-id", wid)
            if "IsViewable" not in info:
                continue
            w, h = int(m.group(3)), int(m.group(4))
            if w <= 1 or h <= 1:
                continue
            out.append((wid, m.group(2) or "", int(m.group(5)), int(m.group(6)), w, h))
        return out

    def main_window(self) -> Optional[tuple[str, str, int, int, int, int]]:
        # There is no window manager: the largest mapped top-level is the main window.
        wins = [w for w in self.windows() if w[4] > 400 and w[5] > 300]
        return max(wins, key=lambda w: w[4] * w[5]) if wins else None

    def key(self, window: str, keys: str) -> None:
        self.run("xdotool", "key", "--window", window, "--clearmodifiers", keys)

    def click(self, x: int, y: int, double: bool = False) -> None:
        self.run("xdotool", "mousemove", str(x), str(y), "click", *(["--repeat", "2", "--delay", "80"] if double else []), "1")

    def shot(self, path: Path, crop: Optional[tuple[int, int, int, int]] = None) -> None:
        cmd = ["import", "-window", "root"]
        if crop:
            cmd += ["-crop", f"{crop[2]}x{crop[3]}+{crop[0]}+{crop[1]}", "+repage"]
        self.run(*cmd, str(path), timeout=30)


def start_viewer(run: Run, x: X, bindir: Path, simdb: Path) -> subprocess.Popen:
    cfg = run.dir / "config"
    store = cfg / "Quarvik" / "TessalyViewerdemo.ini"
    store.parent.mkdir(parents=True, exist_ok=True)
    # The login accepts by itself and the viewer starts live on the demo user's first channel.
    subprocess.run([sys.executable, str(ROOT / "scripts/lib/seed_store.py"), "--db", str(simdb),
                    "--user", "demo", str(store)], check=True, stdout=subprocess.DEVNULL)
    # A runtime folder of its own: the viewer runs once per runtime folder, and other
    # viewers may run on this machine.
    runtime = run.dir / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env = dict(x.env, XDG_CONFIG_HOME=str(cfg), XDG_RUNTIME_DIR=str(runtime))
    env.pop("QT_QPA_PLATFORM", None)
    return run.start("viewer", [str(bindir / "TessalyViewer"), "demo", "demo"], env=env)


def read_ppm(path: Path) -> tuple[int, int, bytes]:
    data = path.read_bytes()
    # P6 header: magic, width, height, maxval, each followed by one white space.
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m:
        raise ValueError("not a PPM")
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def coloured(r: int, g: int, b: int) -> bool:
    return max(r, g, b) - min(r, g, b) > 100


def find_video(x: X, work: Path) -> Optional[tuple[int, int, int, int]]:
    """The main picture's rectangle on screen (x, y, w, h), from the test signal's colour
    bars: they reach the picture's left, right and bottom edges; the picture is 16:9."""
    win = x.main_window()
    if win is None:
        return None
    _, _, wx, wy, ww, wh = win
    ppm = work / "find.ppm"
    x.run("import", "-window", "root", "-crop", f"{ww}x{wh}+{wx}+{wy}", "+repage", "-depth", "8", f"ppm:{ppm}", timeout=30)
    try:
        w, h, px = read_ppm(ppm)
    except (OSError, IndexError, ValueError):
        return None

    def pixel(cx: int, cy: int) -> tuple[int, int, int]:
        i = (cy * w + cx) * 3
        return px[i], px[i + 1], px[i + 2]

    rows = [sum(coloured(*pixel(cx, cy)) for cx in range(0, w, 4)) * 4 / w >= 0.6 for cy in range(h)]
    best, start = (0, 0), None
    for cy, on in enumerate(rows + [False]):
        if on and start is None:
            start = cy
        elif not on and start is not None:
            if cy - start > best[1] - best[0]:
                best = (start, cy)
            start = None
    if best[1] - best[0] < 20:
        return None
    bottom = best[1] - 1
    # The left edge: where the rows' colour starts (the middle value: moving parts of the
    # signal pass the edge now and then).
    firsts = []
    for cy in range(best[0] + 2, bottom - 1, max(1, (bottom - best[0]) // 15)):
        firsts.append(next((cx for cx in range(w) if coloured(*pixel(cx, cy))), w))
    left = sorted(firsts)[len(firsts) // 2]
    # The top: above the bars the signal's band is dark but not black; the panel around
    # the picture is black.
    top = best[0]
    cols = [cx for cx in range(left + 3, min(w, left + 300), 30)]
    while top > 0 and any(sum(pixel(cx, top - 1)) > 12 for cx in cols):
        top -= 1
    vh = bottom + 1 - top
    vw = round(vh * 16 / 9)
    if vh < 60 or left + vw > w + 2:
        return None
    return wx + left, wy + top, vw, vh


def ocr(image: Path, psm: int = 7, digits: bool = True) -> str:
    only = ["-c", "tessedit_char_whitelist=0123456789-/: "] if digits else []
    out = subprocess.run(["tesseract", str(image), "-", "--psm", str(psm), *only],
                         capture_output=True, text=True, timeout=30).stdout
    return " ".join(out.split())


def parse_time(text: str) -> Optional[datetime]:
    m = re.search(r"(\d{4})[-/](\d{2})[-/](\d{2})\s*(\d{2}):(\d{2}):(\d{2})", text)
    if not m:
        return None
    try:
        return datetime(*map(int, m.groups()))
    except ValueError:
        return None


class Picture(threading.Thread):
    """Grabs the main picture from the screen GRAB_FPS times a second (scaled back to the
    signal's size, grey) and keeps when it last changed: a picture that does not change
    while playing is a stall."""

    def __init__(self, x: X, rect: tuple[int, int, int, int], work: Path):
        super().__init__(daemon=True)
        self.x, self.rect, self.work = x, rect, work
        self.lock = threading.Lock()
        self.frame: Optional[bytes] = None
        self.frame_time = 0.0
        self.changed = time.time()      # wall time of the last new picture
        self.stalls: list[tuple[float, float]] = []   # (start, length) of every stall over 1 s
        self.stop_event = threading.Event()
        self.proc: Optional[subprocess.Popen] = None

    def run(self) -> None:
        size = SIGNAL_W * SIGNAL_H
        while not self.stop_event.is_set():
            x0, y0, w, h = self.rect
            self.proc = subprocess.Popen(
                ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "x11grab",
                 "-draw_mouse", "0", "-framerate", str(GRAB_FPS), "-video_size", f"{w}x{h}",
                 "-i", f"{self.x.display}.0+{x0},{y0}",
                 "-vf", f"scale={SIGNAL_W}:{SIGNAL_H},format=gray", "-f", "rawvideo", "pipe:1"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.x.env)
            last = None
            same_until = time.time()
            while not self.stop_event.is_set():
                data = self.proc.stdout.read(size)
                if len(data) < size:
                    break
                now = time.time()
                digest = hashlib.md5(data).digest()
                with self.lock:
                    self.frame, self.frame_time = data, now
                    if digest != last:
                        # A stall is what was seen unchanged, first to last grab of the
                        # same picture: a grabber that got no time sees no stall.
                        if last is not None and same_until - self.changed > 1.0:
                            self.stalls.append((self.changed, same_until - self.changed))
                        self.changed = now
                        last = digest
                    same_until = now
            if self.proc.poll() is None:
                self.proc.terminate()
            self.proc.wait()
            time.sleep(0.5)

    def stop(self) -> None:
        self.stop_event.set()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()

    def burnt_in(self, shot: Optional[Path] = None, taken: float = 0.0) -> tuple[Optional[datetime], float, str]:
        """The burnt-in time of the picture on screen (or in shot, a screenshot of the
        root taken at taken), when it was taken, and the text read. Read at the screen's
        size: the scaled grab blurs the digits."""
        x0, y0, w, h = self.rect
        k = h / SIGNAL_H
        # The band's lower edge is left out: the reader takes it for part of the digits.
        crop = f"{int(w * 0.7)}x{int(CLOCK_H * k * 0.8)}+{x0}+{y0 + int(CLOCK_Y * k)}"
        png = self.work / "clock.png"
        if shot is None:
            shot = self.work / "clock-root.png"
            taken = time.time()
            self.x.run("import", "-window", "root", str(shot), timeout=30)
        # Yellow text on the dark band: black on white for the reader.
        subprocess.run(["convert", str(shot), "-crop", crop, "+repage", "-colorspace", "gray",
                        "-threshold", "45%", "-negate", "-bordercolor", "white", "-border", "10", str(png)],
                       timeout=30, check=False)
        text = ocr(png)
        when = parse_time(text)
        # A misread digit shows as a time far from now.
        if when is not None and abs(when.timestamp() - taken) > 600:
            when = None
        if when is None:
            shutil.copy(png, self.work / "clock-unread.png")
        return when, taken, text


def find_label(x: X, work: Path, video: tuple[int, int, int, int]) -> Optional[tuple[int, int, int, int]]:
    """Where the clock label is: the date and time text below the picture."""
    win = x.main_window()
    if win is None:
        return None
    _, _, wx, wy, ww, wh = win
    top = video[1] + video[3]
    png = work / "below.png"
    x.run("import", "-window", "root", "-crop", f"{ww}x{wy + wh - top}+{wx}+{top}", "+repage",
          "-resize", "300%", str(png), timeout=30)
    tsv = subprocess.run(["tesseract", str(png), "-", "--psm", "11", "tsv"], capture_output=True,
                         text=True, timeout=60).stdout
    for line in tsv.splitlines():
        f = line.split("\t")
        if len(f) == 12 and re.fullmatch(r"\d{2}:\d{2}:\d{2}", f[11].strip()):
            lx, ly, lw, lh = (int(v) // 3 for v in f[6:10])
            # The date stands above the time, centred on it.
            return wx + lx - lw // 2 - 4, top + ly - lh - 8, lw * 2 + 8, lh * 2 + 14
    return None


def read_label(shot: Path, work: Path, rect: tuple[int, int, int, int]) -> tuple[Optional[datetime], str]:
    png = work / "label.png"
    subprocess.run(["convert", str(shot), "-crop", f"{rect[2]}x{rect[3]}+{rect[0]}+{rect[1]}", "+repage",
                    "-resize", "300%", str(png)], timeout=30, check=False)
    text = ocr(png, psm=6)
    return parse_time(text), text


def send_command(port: int, name: str) -> bool:
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(name.encode() + b"\r\n")
        return True
    except OSError:
        return False


def proc_sample(pid: int) -> Optional[dict]:
    try:
        status = Path(f"/proc/{pid}/status").read_text()
        stat = Path(f"/proc/{pid}/stat").read_text()
        fds = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    fields = stat[stat.rindex(")") + 2:].split()
    ticks = int(fields[11]) + int(fields[12])
    return {"rss_kib": rss, "threads": threads, "fds": fds, "cpu_ticks": ticks}


@dataclass
class Event:
    at: float
    name: str
    done: bool = False


@dataclass
class State:
    planned: list[tuple[float, float, str]] = field(default_factory=list)   # still picture expected
    db_windows: list[tuple[float, float]] = field(default_factory=list)
    commands: list[tuple[float, str]] = field(default_factory=list)        # live requests sent
    returns: list[tuple[float, Optional[float]]] = field(default_factory=list)  # source back, picture after
    snapshots: int = 0
    boxes_closed: int = 0
    boxes: dict[str, tuple[float, str]] = field(default_factory=dict)
    mode: str = "live"


def build_schedule(length: float, smoke: bool, src_faults: int, db_pauses: int) -> list[Event]:
    """The operator's cycle, repeated; the source faults fall where the cycle follows
    live (so that the return is seen), the database pauses just after a live request,
    both spread evenly over the cycles."""
    events: list[Event] = []
    cycle = 150.0 if smoke else 300.0
    k = cycle / 300.0
    steps = [(0, "live"), (10, "snapshot"), (20, "behind"), (80, "steps"), (95, "live"),
             (110, "pip_on"), (130, "swap"), (145, "swap"), (160, "pip_off"), (200, "snapshot"),
             (235, "behind"), (275, "live")]
    starts = []
    start = 20.0
    while start + 60 < length:
        starts.append(start)
        for off, name in steps:
            if start + off * k < length - 15:
                events.append(Event(start + off * k, name))
        start += cycle

    def spread(offset: float, count: int, name: str) -> None:
        slots = [t + offset * k for t in starts if t + offset * k + 40 < length]
        for i in range(min(count, len(slots))):
            events.append(Event(slots[int(i * len(slots) / count)] if count <= len(slots) else slots[i], name))
    spread(165, src_faults, "source_stop")
    spread(100, db_pauses, "db_pause")
    return sorted(events, key=lambda e: e.at)


class Soak:
    def __init__(self, args):
        self.args = args
        self.run = Run(args)
        self.state = State()
        self.rows: list[dict] = []
        self.lock = threading.Lock()
        self.t0 = 0.0
        self.open_steps: Optional[float] = None
        self.db_paused = False
        self.ending = False
        self.closed: set[str] = set()

    # --- actions ----------------------------------------------------------------------

    def key(self, keys: str) -> None:
        win = self.x.main_window()
        if win:
            # Through the X server's input (XTEST) to the focused window, as typed.
            self.x.run("xdotool", "windowfocus", win[0], "key", "--clearmodifiers", keys)

    def live(self) -> None:
        t = time.time()
        if send_command(self.port, CHANNEL):
            with self.lock:
                self.state.commands.append((t, CHANNEL))
        if self.open_steps is not None:
            self.state.planned.append((self.open_steps, t + 3, "steps"))
            self.open_steps = None
        self.state.mode = "live"

    def do(self, name: str) -> None:
        log(name)
        if name == "live":
            self.live()
        elif name == "snapshot":
            self.key("ctrl+s")
            self.state.snapshots += 1
        elif name == "behind":
            self.key("alt+r")
            self.state.mode = "behind"
        elif name == "steps":
            self.open_steps = time.time()
            for k in ("ctrl+Left", "ctrl+Right", "ctrl+shift+Right", "ctrl+Right"):
                self.key(k)
                time.sleep(0.5)
            self.state.mode = "steps"
        elif name == "pip_on":
            self.key("alt+i")
        elif name == "pip_off":
            self.key("ctrl+alt+i")
        elif name == "swap":
            win = self.x.main_window()
            if win:
                # The floating panel's place in a fresh store: (33, 245), 200 x 150 in the
                # video area, which starts below the tool bar.
                self.x.click(win[2] + 33 + 100, self.area_top + 245 + 75, double=True)
        elif name == "source_stop":
            threading.Thread(target=self.source_fault, daemon=True).start()
        elif name == "db_pause":
            threading.Thread(target=self.db_fault, daemon=True).start()

    def source_fault(self) -> None:
        stop_t = time.time()
        self.sim.stop()
        time.sleep(self.args.source_outage)
        try:
            ready = self.sim.start()
        except RuntimeError as e:
            log(f"source did not come back: {e}")
            return
        back = None
        deadline = ready + 60
        while time.time() < deadline:
            burnt, grabbed, _ = self.picture.burnt_in()
            if burnt is not None and grabbed > ready and burnt.timestamp() >= ready - 5:
                back = grabbed
                break
            time.sleep(0.3)
        if back is None:
            self.x.shot(self.run.dir / f"no-return-{len(self.state.returns) + 1}.png")
        with self.lock:
            self.state.returns.append((ready, back))
            self.state.planned.append((stop_t, (back or deadline) + 2, "source"))
        log(f"source back, picture after {back - ready:.1f} s" if back else "source back, no picture in 60 s")

    def db_fault(self) -> None:
        t = time.time()
        self.run.db_signal(signal.SIGSTOP)
        self.db_paused = True
        try:
            time.sleep(5)
            self.live()            # a row to keep while the server does not answer
            time.sleep(5)
            self.key("ctrl+s")
            self.state.snapshots += 1
            time.sleep(max(0.0, self.args.db_pause - 10))
        finally:
            self.run.db_signal(signal.SIGCONT)
            self.db_paused = False
        with self.lock:
            self.state.db_windows.append((t, time.time()))
        log("database resumed")

    # --- measuring --------------------------------------------------------------------

    def boxes(self) -> None:
        main = self.x.main_window()
        for w in self.x.windows():
            if main and w[0] == main[0] or w[4] < 40 or w[5] < 30 or not w[1]:
                continue
            key = f"{w[0]} {w[1]}"
            if key not in self.state.boxes:
                shot = self.run.dir / f"box-{len(self.state.boxes) + 1}.png"
                self.x.shot(shot, (w[2], w[3], w[4], w[5]))
                text = ocr(shot, psm=6, digits=False)
                self.state.boxes[key] = (time.time(), f"{w[1]}: {text}")
                log(f"window shown: {w[1]!r} {text!r} ({shot.name})")
            elif key not in self.closed and time.time() - self.state.boxes[key][0] > BOX_GRACE:
                self.closed.add(key)
                # A modal box stops the operator's keys: noted, then answered as an
                # operator would, so that the run goes on.
                self.x.run("xdotool", "windowfocus", w[0], "key", "Return")
                self.state.boxes_closed += 1

    def sample(self, prev: Optional[dict]) -> dict:
        now = time.time()
        p = proc_sample(self.viewer.pid) or {}
        # One picture of the screen for both clocks, so that they are read at one moment.
        shot = self.run.dir / "sample.png"
        taken = time.time()
        self.x.run("import", "-window", "root", str(shot), timeout=30)
        burnt, grabbed, text = self.picture.burnt_in(shot, taken)
        label, ltext = read_label(shot, self.run.dir, self.label_rect) if self.label_rect else (None, "")
        with self.picture.lock:
            still = max(0.0, now - self.picture.changed)
        row = {
            "t_s": round(now - self.t0, 1),
            "wall": datetime.fromtimestamp(now).strftime("%H:%M:%S"),
            "mode": self.state.mode,
            "rss_kib": p.get("rss_kib", ""),
            "cpu_pct": "",
            "threads": p.get("threads", ""),
            "open_files": p.get("fds", ""),
            "burnt_in": burnt.strftime("%H:%M:%S") if burnt else "",
            "label": label.strftime("%H:%M:%S") if label else "",
            "label_minus_burnt_s": (label - burnt).total_seconds() if burnt and label else "",
            "grab_minus_burnt_s": round(grabbed - burnt.timestamp(), 1) if burnt else "",
            "picture_still_s": round(still, 1),
            "db_paused": int(self.db_paused),
        }
        if prev and p and prev.get("_ticks") is not None:
            row["cpu_pct"] = round(100.0 * (p["cpu_ticks"] - prev["_ticks"]) / os.sysconf("SC_CLK_TCK")
                                   / (now - prev["_time"]), 1)
        row["_ticks"], row["_time"] = p.get("cpu_ticks"), now
        return row

    def sampler(self) -> None:
        """Every SAMPLE_SECONDS, on its own thread: reading the clocks off the screen
        takes a while on a loaded machine, and the schedule must not wait for it."""
        prev = None
        next_sample = self.t0
        while not self.ending:
            if time.time() >= next_sample:
                try:
                    prev = self.sample(prev)
                    with self.lock:
                        self.rows.append(prev)
                    self.append_csv(prev)
                except (subprocess.SubprocessError, OSError) as e:
                    log(f"sample failed: {e}")
                next_sample += SAMPLE_SECONDS
                # A sample that overran skips the moments it missed.
                while next_sample < time.time():
                    next_sample += SAMPLE_SECONDS
            time.sleep(0.2)

    def append_csv(self, row: dict) -> None:
        """Each sample as it is taken: a run that ends early keeps what it saw."""
        path = self.run.dir / "soak-live.csv"
        fresh = not path.exists()
        with open(path, "a", newline="") as f:
            w = csv.DictWriter(f, fieldnames=[k for k in row if not k.startswith("_")], extrasaction="ignore")
            if fresh:
                w.writeheader()
            w.writerow(row)

    def box_watch(self) -> None:
        while not self.ending:
            try:
                self.boxes()
            except (subprocess.SubprocessError, OSError) as e:
                log(f"window check failed: {e}")
            time.sleep(2)

    # --- the run ----------------------------------------------------------------------

    def wait_picture(self, limit: float) -> tuple[int, int, int, int]:
        deadline = time.time() + limit
        work = self.run.dir
        while time.time() < deadline:
            if self.viewer.poll() is not None:
                raise RuntimeError("the viewer ended before it showed a picture; see viewer.log")
            rect = find_video(self.x, work)
            if rect:
                return rect
            time.sleep(2)
        self.x.shot(work / "no-picture.png")
        raise RuntimeError("no picture within the time allowed (see no-picture.png)")

    def main(self) -> int:
        args = self.args
        d = self.run.dir
        d.mkdir(parents=True, exist_ok=True)
        for old in [*d.glob("box-*.png"), d / "soak-live.csv"]:
            old.unlink(missing_ok=True)
        length = args.minutes * 60
        self.port = args.port or free_port()
        try:
            db, bindir, simdb = setup(self.run, free_port(), self.port)
            self.db = db
            self.x = X(start_xvfb(self.run))
            log(f"display {self.x.display}, command port {self.port}, folder {d}")
            self.sim = Simulator(self.run, simdb, bindir)
            self.sim_started = self.sim.start()
            self.viewer = start_viewer(self.run, self.x, bindir, simdb)
            rect = self.wait_picture(120)
            win = self.x.main_window()
            self.area_top = win[3] + 30
            self.label_rect = find_label(self.x, d, rect)
            log(f"picture at {rect}, clock label at {self.label_rect}")
            self.picture = Picture(self.x, rect, d)
            self.picture.start()
            # One minute back needs a minute of archive.
            while time.time() < self.sim_started + PREROLL:
                time.sleep(1)
            schedule = build_schedule(length, args.smoke, args.source_faults, args.db_pauses)
            self.t0 = time.time()
            login_time = self.t0
            sampler = threading.Thread(target=self.sampler, daemon=True)
            sampler.start()
            threading.Thread(target=self.box_watch, daemon=True).start()
            while True:
                now = time.time()
                if now - self.t0 >= length:
                    break
                if self.viewer.poll() is not None:
                    log(f"the viewer ended (status {self.viewer.returncode})")
                    break
                for ev in schedule:
                    if not ev.done and now - self.t0 >= ev.at:
                        ev.done = True
                        self.do(ev.name)
                time.sleep(0.2)
            self.ending = True
            sampler.join(60)
            # Rows of the last moments need a moment to reach the server.
            time.sleep(8)
            self.picture.stop()
            return self.report(login_time)
        finally:
            self.run.stop_all()

    def report(self, login_time: float) -> int:
        args, st = self.args, self.state
        d = self.run.dir
        # What the table is made of, for a second look.
        (d / "soak-state.json").write_text(json.dumps({
            "t0": self.t0, "state": asdict(st), "stalls": self.picture.stalls,
            "rows": [{k: v for k, v in r.items() if not k.startswith("_")} for r in self.rows]}, indent=1))
        rows = [{k: v for k, v in r.items() if not k.startswith("_")} for r in self.rows]
        csv_path = Path(args.csv) if args.csv else d / "soak.csv"
        with open(csv_path, "w", newline="") as f:
            if rows:
                w = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
                w.writeheader()
                w.writerows(rows)
        warm = 60.0 if args.smoke else 600.0
        after = [r for r in rows if r["t_s"] >= warm and r["rss_kib"] != ""]
        base = after[0] if after else None
        last = after[-1] if after else None
        def spread(key):
            vals = [r[key] for r in after if r[key] != ""]
            return (min(vals), max(vals)) if vals else ("", "")
        growth = (last["rss_kib"] - base["rss_kib"]) / 1024 if base else float("nan")
        # Has growth stopped: the RSS of the last third against the middle third.
        thirds = len(after) // 3
        trend = ""
        if thirds >= 2:
            mid = sum(r["rss_kib"] for r in after[thirds:2 * thirds]) / thirds / 1024
            end = sum(r["rss_kib"] for r in after[2 * thirds:]) / len(after[2 * thirds:]) / 1024
            trend = f"{end - mid:+.1f} MiB (mean of the last third against the middle third)"
        cpu = [r["cpu_pct"] for r in rows if r["cpu_pct"] != ""]
        lab = [abs(r["label_minus_burnt_s"]) for r in rows if r["label_minus_burnt_s"] != ""]
        live_lag = [r["grab_minus_burnt_s"] for r in rows if r["grab_minus_burnt_s"] != "" and r["mode"] == "live"]

        def planned(start: float, length: float) -> str:
            for a, b, why in st.planned:
                if start < b and start + length > a:
                    return why
            for a, b in st.db_windows:
                if start < b and start + length > a:
                    return "db-pause"
            return ""
        stalls = [(s, l, planned(s, l)) for s, l in self.picture.stalls]
        unplanned = [x for x in stalls if x[2] in ("", "db-pause")]
        longest = max((l for _, l, _ in unplanned), default=0.0)
        returns = [b - a for a, b in st.returns if b is not None]
        missing_returns = sum(1 for _, b in st.returns if b is None)

        # Every live request must have its row, stamped when it happened.
        try:
            stored = self.db.sql("select UNIX_TIMESTAMP(LogTime), Action from T_Log order by ID")
        except subprocess.SubprocessError as e:
            stored = []
            log(f"T_Log could not be read: {e}")
        live_rows = [float(t) for t, a in stored if a == "Live"]
        matched = 0
        pool = list(live_rows)
        for t, _ in st.commands:
            hit = next((x for x in pool if abs(x - t) <= 3), None)
            if hit is not None:
                pool.remove(hit)
                matched += 1
        in_pause = [t for t, _ in st.commands if any(a <= t <= b for a, b in st.db_windows)]
        snaps = len(list((d / "snapshots").rglob("*.*")))

        table = [
            ("length", f"{(rows[-1]['t_s'] if rows else 0) / 60:.1f} min, {len(rows)} samples"),
            ("load average (1/5/15 min) at the end", " ".join(f"{v:.2f}" for v in os.getloadavg())),
            ("RSS first / after warm-up / last", f"{rows[0]['rss_kib'] / 1024 if rows and rows[0]['rss_kib'] != '' else 0:.1f} / "
                                                 f"{base['rss_kib'] / 1024 if base else 0:.1f} / {last['rss_kib'] / 1024 if last else 0:.1f} MiB"),
            (f"RSS growth after {warm / 60:.0f} min (goal < 10 MiB)", f"{growth:.1f} MiB"),
            ("RSS trend", trend or "too short"),
            ("threads min/max after warm-up", "%s / %s" % spread("threads")),
            ("open files min/max after warm-up", "%s / %s" % spread("open_files")),
            ("CPU mean / max", f"{sum(cpu) / len(cpu):.1f} % / {max(cpu):.1f} %" if cpu else ""),
            ("clock label - burnt-in, max |diff| (samples read)", f"{max(lab):.0f} s ({len(lab)} of {len(rows)})" if lab else "none read"),
            ("live: wall - burnt-in, min/max", f"{min(live_lag):.1f} / {max(live_lag):.1f} s" if live_lag else ""),
            ("stalls > 1 s outside planned faults", f"{len(unplanned)} (longest {longest:.1f} s; "
                                                   f"{sum(1 for x in unplanned if x[2] == 'db-pause')} during database pauses)"),
            ("stalls in planned faults (source, steps)", str(len(stalls) - len(unplanned))),
            ("source returns: picture after (goal < 5 s)", (f"max {max(returns):.1f} s, mean {sum(returns) / len(returns):.1f} s, "
                                                          if returns else "") + f"{len(returns)} of {len(st.returns)} returned"
                                                         + (f", {missing_returns} without a picture in 60 s" if missing_returns else "")),
            ("database pauses", f"{len(st.db_windows)} x {args.db_pause:.0f} s"),
            ("T_Log Live rows at request time +-3 s", f"{matched} of {len(st.commands)} expected ({len(in_pause)} sent while the database was paused); {len(live_rows)} Live rows, {len(stored)} rows in all"),
            ("snapshots taken / files", f"{st.snapshots} / {snaps}"),
            ("windows shown besides the main window", f"{len(st.boxes)}, {st.boxes_closed} answered by the run after {BOX_GRACE} s; see box-N.png"),
        ]
        width = max(len(a) for a, _ in table)
        print()
        print("Soak run results")
        for a, b in table:
            print(f"  {a.ljust(width)}  {b}")
        for i, (t, title) in enumerate(st.boxes.values(), 1):
            print(f"    box-{i}.png at {t - self.t0:.0f} s: {title}")
        if unplanned:
            print("  stalls outside planned faults (start s, length s, during):")
            for s0, l, why in unplanned[:40]:
                print(f"    {s0 - self.t0:8.1f} {l:6.1f} {why}")
        print(f"  samples: {csv_path}")
        fails = []     # (what, a timing figure)
        if self.viewer.poll() is not None:
            fails.append(("the viewer ended before the run did", False))
        if args.minutes >= 30 and growth >= 10:
            fails.append((f"memory grew {growth:.1f} MiB after warm-up", True))
        if longest > 1.0:
            fails.append((f"picture stalled {longest:.1f} s outside the source and step faults", True))
        if missing_returns:
            fails.append((f"{missing_returns} source returns without a picture within 60 s", False))
        if any(r > 5 for r in returns):
            fails.append(("a source return took over 5 s to show a picture", True))
        if matched < len(st.commands):
            fails.append((f"{len(st.commands) - matched} live requests without their T_Log row at their time", False))
        if lab and max(lab) > 1:
            fails.append(("the clock label differed from the burnt-in time by more than a second", True))
        if len(st.boxes) > 0:
            fails.append((f"{len(st.boxes)} windows shown that nobody asked for", False))
        text = "met" if not fails else "NOT met: " + "; ".join(f for f, _ in fails)
        print("  figures: " + text)
        (d / "soak-table.txt").write_text("\n".join(f"{a.ljust(width)}  {b}" for a, b in table)
                                          + "\nfigures: " + text + "\n")
        # The smoke mode is a test: the machine's load decides timing figures over three
        # minutes, so there it fails only on what no load explains.
        if args.smoke:
            fails = [f for f in fails if not f[1]]
        return 2 if fails else 0


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description="Soak run of the viewer (see scripts/soak.sh).")
    ap.add_argument("--minutes", type=float, default=120)
    ap.add_argument("--smoke", action="store_true", help="3 minutes, one of each fault")
    ap.add_argument("--bin", default=str(ROOT / "build" / "bin"))
    ap.add_argument("--dir", type=Path, default=Path("/tmp") / f"tessaly-soak-{os.getuid()}")
    ap.add_argument("--display", help="X display to start (default: a free one)")
    ap.add_argument("--port", type=int, help="command port (default: a free one)")
    ap.add_argument("--chunk-seconds", type=int, default=10)
    ap.add_argument("--source-faults", type=int, help="source stops (default 24 per two hours)")
    ap.add_argument("--source-outage", type=float, default=15, help="seconds the source stays away")
    ap.add_argument("--db-pauses", type=int, help="database pauses (default 4 per two hours)")
    ap.add_argument("--db-pause", type=float, default=30, help="seconds the database is paused")
    ap.add_argument("--csv", help="where the samples go (default DIR/soak.csv)")
    args = ap.parse_args(argv)
    if args.smoke:
        args.minutes = 3
    scale = args.minutes / 120
    if args.source_faults is None:
        args.source_faults = max(1, round(24 * scale))
    if args.db_pauses is None:
        args.db_pauses = max(1, round(4 * scale))
    soak = Soak(args)

    def bye(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, bye)
    try:
        return soak.main()
    except KeyboardInterrupt:
        return 130
    except RuntimeError as e:
        print(f"soak: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
