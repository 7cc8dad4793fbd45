#!/usr/bin/env python3
"""The demo media tools: the archive generator, the recorder simulator and the face hits.

Run by CTest: test_demo_media.py --tessaly PATH (the tessaly tool, for Solar Hijri day
folders). Works in $TESSALY_TEST_TMP (or a temporary folder). Local time is Tehran's so
that local wall-clock time and UTC differ.
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
from datetime import datetime
from pathlib import Path

os.environ["TZ"] = "Asia/Tehran"
time.tzset()

TOOLS = Path(__file__).resolve().parents[2] / "demo" / "tools"
sys.path.insert(0, str(TOOLS))
import demo_media as dm  # noqa: E402

TESSALY = ""
FMT = dm.SignalFormat(320, 180)
CHUNK = 4
# Across midnight and the Solar Hijri new year: 1403/12/30 -> 1404/01/01.
SPAN = ("2025-03-20 23:59:50", "2025-03-21 00:00:06")
DAY1, DAY2 = datetime(2025, 3, 20), datetime(2025, 3, 21)


def at(day: datetime, hms: str) -> datetime:
    h, m, s = (int(x) for x in hms.split(":"))
    return day.replace(hour=h, minute=m, second=s)


def mtime(path: Path) -> datetime:
    return datetime.fromtimestamp(path.stat().st_mtime)


def probe(path: str, *args: str) -> str:
    return subprocess.run(["ffprobe", "-v", "error", *args, path], capture_output=True,
                          text=True, check=True, timeout=60).stdout


def streams(path, *args: str) -> list[dict]:
    return json.loads(probe(str(path), *args, "-of", "json"))["streams"]


def video_frames(path: Path) -> int:
    return int(streams(path, "-select_streams", "v:0", "-count_packets",
                       "-show_entries", "stream=nb_read_packets")[0]["nb_read_packets"])


def video_pts(path: Path) -> list[int]:
    out = probe(str(path), "-select_streams", "v:0", "-show_entries", "packet=pts",
                "-of", "json")
    return [int(p["pts"]) for p in json.loads(out)["packets"]]


def make_db(path: Path, channels: list[tuple[int, str, str, str]]) -> None:
    con = sqlite3.connect(path)
    con.execute("CREATE TABLE channels (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, "
                "EPGID TEXT, Url TEXT, Record TEXT)")
    con.executemany("INSERT INTO channels (ID, Name, Url, Record) VALUES (?, ?, ?, ?)",
                    channels)
    con.commit()
    con.close()


def snapshot(root: Path) -> dict[str, tuple[int, int]]:
    return {str(p.relative_to(root)): (p.stat().st_size, p.stat().st_mtime_ns)
            for p in root.rglob("*")}


def clock_strip(args: list[str], fmt: dm.SignalFormat) -> bytes:
    """The clock strip of the first picture ffmpeg reads with `args`, as 0/1 per pixel:
    the yellow text against the dark band."""
    y, h = dm.clock_area(fmt)
    cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", *args,
           "-vf", f"crop={fmt.width}:{h}:0:{y},format=gray",
           "-frames:v", "1", "-f", "rawvideo", "pipe:1"]
    data = subprocess.run(cmd, capture_output=True, check=True, timeout=60).stdout
    assert len(data) == fmt.width * h, len(data)
    return bytes(1 if v > 110 else 0 for v in data)


def agreement(shown: bytes, right: bytes, wrong: bytes) -> float:
    """Over the pixels where two reference pictures differ, the share where the shown
    picture looks like the first."""
    where = [i for i in range(len(right)) if right[i] != wrong[i]]
    return sum(shown[i] == right[i] for i in where) / len(where)


class Work:
    root: Path

    @classmethod
    def setup(cls) -> None:
        base = os.environ.get("TESSALY_TEST_TMP")
        if base:
            cls.root = Path(base)
            shutil.rmtree(cls.root, ignore_errors=True)
            cls.root.mkdir(parents=True)
        else:
            cls.root = Path(tempfile.mkdtemp(prefix="demo_media_"))


def generate(db: Path, *extra: str) -> subprocess.CompletedProcess:
    cmd = [sys.executable, str(TOOLS / "make_archive.py"), "--db", str(db),
           "--tessaly", TESSALY, "--chunk-seconds", str(CHUNK),
           "--size", f"{FMT.width}x{FMT.height}", *extra]
    return subprocess.run(cmd, capture_output=True, text=True, timeout=240)


class ArchiveTest(unittest.TestCase):
    """One generation per calendar of two channels, one per placeholder, over midnight."""

    @classmethod
    def setUpClass(cls) -> None:
        cls.dir = Work.root / "archive"
        cls.db = cls.dir / "demo.db"
        cls.dir.mkdir()
        make_db(cls.db, [(1, "Channel One", "", f"{cls.dir}/g/one/#Date"),
                         (2, "Radio", "", f"{cls.dir}/g/radio/#ShamsiDate")])
        cls.hijri_db = cls.dir / "hijri.db"
        make_db(cls.hijri_db, [(1, "Channel One", "", f"{cls.dir}/h/one/#Date"),
                               (2, "Radio", "", f"{cls.dir}/h/radio/#ShamsiDate")])
        cls.hijri_ini = cls.dir / "TConfig.ini"
        cls.hijri_ini.write_text("[Settings]\nProvider Name=SQLite\nCalendar=hijri\n")
        for db, extra in ((cls.db, ["--calendar", "gregorian"]),
                          (cls.hijri_db, ["--config", str(cls.hijri_ini)])):
            r = generate(db, "--span", *SPAN, *extra)
            assert r.returncode == 0, r.stdout + r.stderr

    # Chunks on the 4 s grid from midnight; the day's last chunk ends at midnight.
    EXPECTED = {
        "run1": [("00001.mpg", at(DAY1, "23:59:52")), ("00002.mpg", at(DAY1, "23:59:56")),
                 ("00003.mpg", at(DAY2, "00:00:00"))],
        "run2": [("00001.mpg", at(DAY2, "00:00:04")), ("00002.mpg", at(DAY2, "00:00:06"))],
    }

    def check_layout(self, top: Path, day1: str, day2: str) -> None:
        runs = {"run1": top / day1 / "run-2359", "run2": top / day2 / "run-0000"}
        files = sorted(str(p.relative_to(top)) for p in top.rglob("*") if p.is_file())
        expected = sorted(str((runs[r] / name).relative_to(top))
                          for r, chunks in self.EXPECTED.items() for name, _ in chunks)
        self.assertEqual(files, expected)
        for r, chunks in self.EXPECTED.items():
            for name, end in chunks:
                self.assertEqual(mtime(runs[r] / name), end, f"{r}/{name}")
            # A run folder changes when its last chunk is created, on the run's own day.
            last_start = chunks[-2][1] if len(chunks) > 1 else None
            self.assertEqual(mtime(runs[r]), last_start, r)

    def test_day_folders_follow_template_and_calendar(self) -> None:
        # Both placeholders take the calendar the viewer runs in.
        for channel in ("one", "radio"):
            with self.subTest(calendar="gregorian", channel=channel):
                self.check_layout(self.dir / "g" / channel, "20250320", "20250321")
            with self.subTest(calendar="hijri", channel=channel):
                self.check_layout(self.dir / "h" / channel, "14031230", "14040101")

    def test_chunks_are_ts_of_their_length_and_join_seamlessly(self) -> None:
        run1 = self.dir / "g" / "one" / "20250320" / "run-2359"
        run2 = self.dir / "g" / "one" / "20250321" / "run-0000"
        previous = at(DAY1, "23:59:50")
        for run in (run1, run2):
            for chunk in sorted(run.glob("*.mpg")):
                with self.subTest(chunk=str(chunk)):
                    info = json.loads(probe(str(chunk), "-show_entries",
                                            "stream=codec_name,width,height,channels"
                                            ":format=format_name", "-of", "json"))
                    self.assertEqual(info["format"]["format_name"], "mpegts")
                    found = [(x["codec_name"], x.get("width"), x.get("height"), x.get("channels"))
                             for x in info["streams"]]
                    self.assertEqual(found, [("mpeg2video", FMT.width, FMT.height, None),
                                             ("mp2", None, None, 2)])
                    end = mtime(chunk)
                    # a chunk covers the time from the previous chunk's end to its own
                    self.assertEqual(video_frames(chunk),
                                     round((end - previous).total_seconds() * FMT.fps))
                    previous = end
        # The chunks of a run, joined byte for byte, are one stream without a gap.
        joined = Work.root / "joined.ts"
        with open(joined, "wb") as out:
            for chunk in sorted(run1.glob("*.mpg")):
                out.write(chunk.read_bytes())
        pts = video_pts(joined)
        self.assertEqual(len(pts), 10 * FMT.fps)
        self.assertEqual({b - a for a, b in zip(pts, pts[1:])}, {90000 // FMT.fps})

    def test_burnt_in_clock_is_local_wall_clock(self) -> None:
        chunk = self.dir / "g" / "one" / "20250320" / "run-2359" / "00002.mpg"
        # Chunk 2 starts at 23:59:52 with a key frame; its picture 37 is at 23:59:53.48.
        frame = self.frame_of(chunk, 37)
        shown = clock_strip(["-f", "rawvideo", "-pix_fmt", "yuv420p",
                             "-video_size", f"{FMT.width}x{FMT.height}", "-i", str(frame)], FMT)
        channel = dm.Channel(1, "Channel One", "", "")

        def reference(text: str) -> bytes:
            # the same drawing, with the text given directly instead of the running clock
            cmd = dm.signal_command(channel, 0, at(DAY1, "00:00:00"), FMT, None, False,
                                    fixed_clock=text)
            graph = cmd[cmd.index("-i") + 1]
            return clock_strip(["-f", "lavfi", "-i", graph], FMT)

        right = reference("2025-03-20 23:59:53")
        # the seconds either side, and the same moment in UTC
        for wrong in ("2025-03-20 23:59:52", "2025-03-20 23:59:54", "2025-03-20 20:29:53"):
            with self.subTest(wrong=wrong):
                self.assertGreater(agreement(shown, right, reference(wrong)), 0.85)

    def frame_of(self, chunk: Path, n: int) -> Path:
        out = Work.root / f"{chunk.stem}-{n}.yuv"
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", str(chunk),
                        "-vf", f"select=eq(n\\,{n})", "-frames:v", "1", "-f", "rawvideo",
                        "-pix_fmt", "yuv420p", str(out)], check=True, timeout=60)
        return out

    def test_rerun_fills_only_what_is_missing(self) -> None:
        top = self.dir / "g"
        before = snapshot(top)
        r = generate(self.db, "--span", *SPAN, "--calendar", "gregorian")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(snapshot(top), before)

        lost = top / "radio" / "20250320" / "run-2359" / "00003.mpg"
        lost.unlink()
        (lost.parent / "00004.mpg.part").write_bytes(b"left by an interrupted run")
        r = generate(self.db, "--span", *SPAN, "--calendar", "gregorian")
        self.assertEqual(r.returncode, 0, r.stderr)
        after = snapshot(top)
        self.assertEqual(after.keys(), before.keys())
        changed = {k for k in before if before[k] != after[k]}
        # the chunk itself (size may differ: a new encoder run) and nothing else
        self.assertLessEqual(changed, {str(lost.relative_to(top))})
        self.assertEqual(mtime(lost), at(DAY2, "00:00:00"))
        self.assertEqual(video_frames(lost), CHUNK * FMT.fps)


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SimulatorTest(unittest.TestCase):
    """Continues today's run from the archive, writes chunks in real time, serves live."""

    def test_records_and_serves_live(self) -> None:
        work = Work.root / "sim"
        work.mkdir()
        day = datetime.now().date()
        port = free_port()
        db = work / "demo.db"
        make_db(db, [(7, "News 24", f"http://127.0.0.1:{port}/7", f"{work}/news/#Date")])
        r = generate(db, "--yesterday", "none", "--today-minutes", "1",
                     "--calendar", "gregorian")
        self.assertEqual(r.returncode, 0, r.stderr)

        ready = work / "ready"
        log = open(work / "sim.log", "w")
        sim = subprocess.Popen(
            [sys.executable, str(TOOLS / "recorder_sim.py"), "--db", str(db),
             "--calendar", "gregorian", "--chunk-seconds", str(CHUNK),
             "--size", f"{FMT.width}x{FMT.height}", "--ready-file", str(ready)],
            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            self._check_running(sim, ready, work, port)
        finally:
            if sim.poll() is None:
                sim.send_signal(signal.SIGTERM)
            try:
                rc = sim.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(sim.pid, signal.SIGKILL)
                sim.wait()
                rc = None
            log.close()
        self.assertEqual(rc, 0, (work / "sim.log").read_text())
        with self.assertRaises(ProcessLookupError):  # its ffmpeg processes ended with it
            os.killpg(sim.pid, 0)
        self.assertFalse(ready.exists())

        # One run, counters in order, each chunk covering the time since the previous one;
        # the chunks written before, while catching up and in real time join seamlessly.
        runs = list((work / "news").glob("*/run-*"))
        if datetime.now().date() != day:
            self.skipTest("the day changed while recording")
        self.assertEqual(len(runs), 1, runs)
        chunks = sorted(runs[0].glob("*.mpg"))
        self.assertEqual([c.name for c in chunks],
                         [f"{i:05d}.mpg" for i in range(1, len(chunks) + 1)])
        for previous, chunk in zip(chunks, chunks[1:]):
            with self.subTest(chunk=chunk.name):
                seconds = (mtime(chunk) - mtime(previous)).total_seconds()
                self.assertAlmostEqual(video_frames(chunk) / FMT.fps, seconds, delta=0.05)
        self.assertLessEqual(mtime(chunks[-1]), datetime.now())
        joined = work / "joined.ts"
        with open(joined, "wb") as out:
            for chunk in chunks:
                out.write(chunk.read_bytes())
        pts = video_pts(joined)
        self.assertEqual({b - a for a, b in zip(pts, pts[1:])}, {90000 // FMT.fps})

    def _check_running(self, sim: subprocess.Popen, ready: Path, work: Path, port: int) -> None:
        deadline = time.monotonic() + 90
        while not ready.exists():
            self.assertIsNone(sim.poll(), (work / "sim.log").read_text())
            self.assertLess(time.monotonic(), deadline, "simulator not ready")
            time.sleep(0.2)
        url = f"http://127.0.0.1:{port}/7"

        # A client that goes away mid-stream does not disturb the server.
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(b"GET /7 HTTP/1.0\r\n\r\n")
            self.assertIn(b"200", s.recv(4096))
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(b"GET /8 HTTP/1.0\r\n\r\n")
            self.assertIn(b"404", s.recv(4096))

        started = time.monotonic()
        live = streams(url, "-rw_timeout", "10000000", "-show_entries", "stream=codec_name")
        self.assertLess(time.monotonic() - started, 15)
        self.assertEqual([x["codec_name"] for x in live], ["mpeg2video", "mp2"])

        # The current chunk grows, and chunks complete in real time.
        run = next((work / "news").glob("*/run-*"))
        first = len(list(run.glob("*.mpg")))
        growing = sorted(run.glob("*.mpg"))[-1]
        size = growing.stat().st_size
        time.sleep(1.0)
        self.assertGreater(growing.stat().st_size, size)
        deadline = time.monotonic() + 3 * CHUNK + 10
        while len(list(run.glob("*.mpg"))) < first + 2:
            self.assertLess(time.monotonic(), deadline, "no chunk completed in real time")
            time.sleep(0.5)
        done = sorted(run.glob("*.mpg"))[-2]
        end = mtime(done)
        since_midnight = (end - end.replace(hour=0, minute=0, second=0, microsecond=0))
        self.assertEqual(since_midnight.total_seconds() % CHUNK, 0)
        self.assertLess(abs((datetime.now() - end).total_seconds()), CHUNK + 2)


class FacesTest(unittest.TestCase):
    """Face hits land on moments the default demo archive covers, with their pictures
    where [SnapShots] sends the recogniser's paths."""

    def test_hits_fall_on_archive_moments_with_pictures(self) -> None:
        import make_archive  # noqa: E402
        work = Work.root / "faces"
        work.mkdir()
        db = work / "demo.db"
        repo = TOOLS.parents[1]
        con = sqlite3.connect(db)
        con.executescript((repo / "db/schema/sqlite.sql").read_text()
                          + (repo / "db/demo/seed.sql").read_text())
        seeded = con.execute("select max(ID) from FaceRecognitionHistory").fetchone()[0]
        con.close()
        # Just after midnight: today's window is short, nothing may fall before it.
        for now in (datetime(2026, 12, 13, 17, 21, 40), datetime(2026, 12, 14, 0, 5, 0)):
            with self.subTest(now=now):
                pictures = work / f"pictures{now:%H%M}"
                r = subprocess.run([sys.executable, str(TOOLS / "make_faces.py"), "--db", str(db),
                                    "--pictures", str(pictures), "--local", "D:\\FaceRec",
                                    "--now", f"{now:%Y-%m-%d %H:%M:%S}"],
                                   capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                spans = make_archive.default_spans(now, "09:50-10:10", 10, 120)
                con = sqlite3.connect(db)
                hits = con.execute(
                    "select EPGID, startDateTime, endDateTime, Datetime, ImgAddress,"
                    " isRecordedTraffic from FaceRecognitionHistory where ID>? and ImgAddress"
                    " like ?", (seeded, "D:%")).fetchall()
                training = con.execute("select imgName from TrainingImages").fetchall()
                con.execute("delete from FaceRecognitionHistory where ID>?", (seeded,))
                con.commit()
                con.close()
                self.assertGreaterEqual(len(hits), 3 * 4)
                self.assertNotIn("1-1-3", {h[0] for h in hits})  # the radio
                for epg, start, end, when, address, recorded in hits:
                    t = datetime.strptime(start, "%Y-%m-%d %H:%M:%S")
                    self.assertTrue(any(a <= t < b for a, b in spans), f"{start} outside {spans}")
                    self.assertEqual(when, start)
                    self.assertGreater(datetime.strptime(end, "%Y-%m-%d %H:%M:%S"), t)
                    self.assertEqual(recorded, 1)
                for (address,) in [(h[4],) for h in hits] + training:
                    self.assertTrue(address.lower().startswith("d:"), address)
                    local = pictures / address[len("D:\\FaceRec") + 1:].replace("\\", "/")
                    self.assertEqual(local.read_bytes()[:2], b"\xff\xd8", address)


class HealthFaultsTest(unittest.TestCase):
    """The first channel's first window shows what the recording-health views draw: a
    black, a frozen and a silent minute, then a gap of one chunk between two runs; and
    `tessaly health --scan` finds each where it was planted."""

    def test_planted_faults_are_found(self) -> None:
        top = Work.root / "health"
        top.mkdir()
        db = top / "demo.db"
        make_db(db, [(1, "Channel One", "", f"{top}/one/#Date"), (2, "Radio", "", f"{top}/radio/#Date")])
        r = subprocess.run([sys.executable, str(TOOLS / "make_archive.py"), "--db", str(db),
                            "--tessaly", TESSALY, "--chunk-seconds", "60", "--size", "160x90",
                            "--calendar", "gregorian", "--channel", "1",
                            "--span", "2025-03-19 09:50:00", "2025-03-19 10:10:00"],
                           capture_output=True, text=True, timeout=240)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = subprocess.run([TESSALY, "health", "--scan", "--json", "--folder", f"{top}/one/#Date",
                            "--day", "2025/03/19"], capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        found = [(s["kind"], datetime.fromisoformat(s["from"]), datetime.fromisoformat(s["to"]))
                 for s in json.loads(r.stdout)["stretches"]]
        planted = [("black", "09:53:00", "09:54:00"), ("frozen", "09:56:00", "09:57:00"),
                   ("silent", "09:59:00", "10:00:00"), ("gap", "10:02:00", "10:03:00")]
        for kind, a, b in planted:
            with self.subTest(kind=kind):
                near = [(f, t) for k, f, t in found if k == kind
                        and abs((f - at(datetime(2025, 3, 19), a)).total_seconds()) <= 0.1
                        and abs((t - at(datetime(2025, 3, 19), b)).total_seconds()) <= 0.1]
                self.assertEqual(len(near), 1, found)
        faults = [k for k, _, _ in found if k != "recorded"]
        # Nothing else: the day before 09:50 and after 10:10 is not recorded, of course.
        self.assertEqual(sorted(faults), sorted(["black", "frozen", "silent", "gap", "gap", "stopped"]), found)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--tessaly", default=dm.default_tessaly())
    args, rest = ap.parse_known_args()
    TESSALY = args.tessaly
    Work.setup()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
