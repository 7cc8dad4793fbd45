#!/usr/bin/env python3
"""Writes the demo archive: for every channel of the demo database, run folders of
transport-stream chunks for a window of yesterday and the last minutes of today.

Each chunk shows a test picture with the channel name and the wall-clock time of every
frame burnt in, with a two-tone sound; its last-write time is its end. Re-running fills
in only what is missing (an interrupted run is continued, today's window is extended up
to now).

Example:
  make_archive.py --db demo/run/demo.db --config build/bin/TConfig.ini
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import sys
import time
from dataclasses import dataclass
from datetime import datetime, timedelta
from pathlib import Path
from typing import Optional

sys.path.insert(0, str(Path(__file__).resolve().parent))
import demo_media as dm  # noqa: E402


@dataclass
class Job:
    channel: dm.Channel
    index: int
    writer: dm.RunWriter
    start: datetime
    end: datetime
    faults: Optional[list] = None


def demo_faults(spans: list[tuple[datetime, datetime]], chunk_seconds: int):
    """What the first channel's first window shows for the recording-health views: a
    black minute, a frozen minute and a silent minute, then a gap of one chunk between
    two runs. Returns the spans with the gap cut out and the faults."""
    if not spans:
        return spans, []
    a, b = spans[0]
    if (b - a).total_seconds() < 12 * 60:
        return spans, []
    minute = timedelta(minutes=1)
    faults = [("black", a + 3 * minute, a + 4 * minute),
              ("frozen", a + 6 * minute, a + 7 * minute),
              ("silent", a + 9 * minute, a + 10 * minute)]
    gap_from = a + 12 * minute
    gap_to = gap_from + timedelta(seconds=chunk_seconds)
    if gap_to >= b:
        return spans, faults
    return [(a, gap_from), (gap_to, b)] + spans[1:], faults


def parse_moment(text: str) -> datetime:
    return datetime.strptime(text.strip(), "%Y-%m-%d %H:%M:%S")


def split_at_midnight(start: datetime, end: datetime) -> list[tuple[datetime, datetime]]:
    pieces = []
    while start < end:
        stop = min(end, dm.midnight(start) + timedelta(days=1))
        pieces.append((start, stop))
        start = stop
    return pieces


def default_spans(now: datetime, yesterday: str, today_minutes: int,
                  chunk_seconds: int) -> list[tuple[datetime, datetime]]:
    spans = []
    if yesterday and yesterday.lower() != "none":
        first, last = yesterday.split("-")
        day = (now - timedelta(days=1)).date()
        a = datetime.combine(day, datetime.strptime(first, "%H:%M").time())
        b = datetime.combine(day, datetime.strptime(last, "%H:%M").time())
        spans.append((a, b))
    if today_minutes > 0:
        b = dm.floor_to_grid(now, chunk_seconds)
        a = max(dm.midnight(now), dm.floor_to_grid(now - timedelta(minutes=today_minutes),
                                                   chunk_seconds))
        if b > a:
            spans.append((a, b))
    return spans


def plan(channel: dm.Channel, index: int, calendar: dm.Calendar,
         spans: list[tuple[datetime, datetime]], faults: Optional[list] = None) -> list[Job]:
    """What is missing of each span: nothing when a run already covers it; else the rest
    of the run that ends inside the span (a run cut short, or today's run from an earlier
    demo), else a new run from the span's start."""
    jobs = []
    for span_start, span_end in spans:
        for a, b in split_at_midnight(span_start, span_end):
            day = a.date()
            day_folder = calendar.day_folder(channel.record, day)
            runs = dm.scan_runs(day_folder, day, clean=True)
            if any(r.start is not None and r.start <= a and r.last_end is not None
                   and r.last_end >= b for r in runs):
                continue
            inside = [r for r in runs if r.last_end is not None and a <= r.last_end < b]
            if inside:
                r = max(inside, key=lambda r: r.last_end)
                writer = dm.RunWriter(channel, calendar, r.folder, r.last_counter, day)
                jobs.append(Job(channel, index, writer, r.last_end, b, faults))
                continue
            empty = [r for r in runs if r.last_counter == 0 and r.start == a]
            folder = empty[0].folder if empty else None
            jobs.append(Job(channel, index, dm.RunWriter(channel, calendar, folder, 0, day), a, b,
                            faults))
    return jobs


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--db", required=True, help="demo SQLite database (channels table)")
    ap.add_argument("--config", help="TConfig.ini: its [Settings] Calendar picks the calendar")
    ap.add_argument("--calendar", choices=["gregorian", "hijri"],
                    help="day-folder calendar (overrides --config)")
    ap.add_argument("--tessaly", help="the tessaly tool (Solar Hijri dates)")
    ap.add_argument("--channel", action="append", help="only this channel (ID or name)")
    ap.add_argument("--chunk-seconds", type=int, default=120)
    ap.add_argument("--size", default="480x270")
    ap.add_argument("--fps", type=int, default=25)
    ap.add_argument("--yesterday", default="09:50-10:10",
                    help="window of yesterday, HH:MM-HH:MM, or none")
    ap.add_argument("--today-minutes", type=int, default=10,
                    help="minutes of today up to now (0: none)")
    ap.add_argument("--span", nargs=2, action="append", metavar=("START", "END"),
                    help="explicit window 'YYYY-MM-DD HH:MM:SS' 'YYYY-MM-DD HH:MM:SS' "
                         "(replaces the yesterday and today windows)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--no-faults", action="store_true",
                    help="leave out the gap and the black, frozen and silent minutes that the "
                         "first channel's first window gets (when it is 12 minutes or longer)")
    args = ap.parse_args(argv)

    setup = dm.common_setup(ap, args, "make_archive")
    if setup is None:
        return 1
    calendar, fmt, channels = setup
    if args.span:
        spans = [(parse_moment(a), parse_moment(b)) for a, b in args.span]
    else:
        spans = default_spans(datetime.now().replace(microsecond=0), args.yesterday,
                              args.today_minutes, args.chunk_seconds)

    jobs = []
    for index, channel in enumerate(channels):
        if index == 0 and not args.no_faults:
            faulty, faults = demo_faults(spans, args.chunk_seconds)
            jobs += plan(channel, index, calendar, faulty, faults)
        else:
            jobs += plan(channel, index, calendar, spans)
    if not jobs:
        dm.log("archive complete, nothing to add")
        return 0
    media = sum((j.end - j.start).total_seconds() for j in jobs)
    dm.log(f"writing {media / 60:.1f} min of media in {len(jobs)} runs "
           f"({fmt.width}x{fmt.height}, {args.chunk_seconds} s chunks, "
           f"{'Solar Hijri' if calendar.shamsi else 'Gregorian'} day folders)")
    began = time.monotonic()

    def run(job: Job):
        t0 = time.monotonic()
        done = dm.generate(job.channel, job.index, job.writer, job.start, job.end,
                           args.chunk_seconds, fmt, job.faults)
        folder = done[-1][0].parent if done else job.writer.folder
        dm.log(f"{job.channel.name}: {len(done)} chunks {job.start:%Y-%m-%d %H:%M:%S} - "
               f"{job.end:%H:%M:%S} in {folder} ({time.monotonic() - t0:.1f} s)")
        return len(done)

    failed = 0
    count = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for future in [pool.submit(run, j) for j in jobs]:
            try:
                count += future.result()
            except Exception as e:  # one channel's failure should not hide the others
                failed += 1
                print(f"make_archive: {e}", file=sys.stderr)
    dm.log(f"{count} chunks in {time.monotonic() - began:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
